#pragma once

#include "session/EditorLink.h"

#include <QObject>

#include <deque>
#include <string>

class QSocketNotifier;

// The editor window's end of the editor link: lines read from one pipe as the event loop sees
// them come, lines written to the other without ever blocking. While the plugin does not take
// them (the pipe full, the host busy) they wait, a parameter's value set again replacing the
// one still waiting, so the window never stops for the host and the host hears the latest.
class EditorPipe : public QObject {
    Q_OBJECT
public:
    // Takes both descriptors (each is closed with the pipe) and makes them non-blocking.
    EditorPipe(int fromPlugin, int toPlugin, QObject* parent = nullptr);
    ~EditorPipe() override;

    void Send(const EditorLink::Message& message);
    // Writes what waits, waiting at most `ms` for the plugin to take it: before the window
    // ends. Whether all of it went.
    bool Drain(int ms);
    // Lines waiting to be written, the one begun included.
    std::size_t Waiting() const { return queue_.size() + (current_.empty() ? 0 : 1); }

signals:
    void received(const EditorLink::Message& message);
    // End of file, or an error, on the pipe from the plugin: the plugin is gone.
    void closed();

private:
    void readable();
    void writeSome();
    void close();

    int from_;
    int to_;
    QSocketNotifier* reading_ = nullptr;
    QSocketNotifier* writing_ = nullptr;
    EditorLink::LineReader reader_;
    std::deque<EditorLink::Message> queue_;
    std::string current_; // the rest of the line being written
    bool closed_ = false;
};
