#pragma once

#include "core/CommandLine.h"

#include <QObject>

#include <memory>

class EditorPipe;
class TApplication;
class TForm1;

// The window as a plugin's editor: its session bound to the plugin through the editor link's
// pipes, the window inside the host's when it is given one. Ends (`ended`) when the plugin
// says "quit", when the pipe from it ends, and when the host's window is destroyed.
class PluginEditor : public QObject {
    Q_OBJECT
public:
    // Binds `form`, not yet shown; takes the pipes' descriptors.
    PluginEditor(TForm1& form, const CommandLine::PluginEditor& options, QObject* parent = nullptr);
    ~PluginEditor() override;

    // Tells the plugin the window's own size, places it in the host's window, shows it and
    // says "ready".
    void Show();
    // Ends as "quit" does (a signal that ends the process, among them its parent's death).
    void End();

signals:
    void ended();

private:
    class ParentWatch;
    class SizeWatch;

    TForm1& form_;
    CommandLine::PluginEditor options_;
    std::unique_ptr<EditorPipe> pipe_;
    std::unique_ptr<ParentWatch> parentWatch_;
    bool ending_ = false;
};

// The process the plugin starts: runs the editor until it ends, or the process that started
// it dies; returns the exit code.
int RunPluginEditor(TApplication& application, const CommandLine::PluginEditor& options);
