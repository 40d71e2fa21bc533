#pragma once

#include "controls/BoxPrompts.h"
#include "core/ProgramName.h"

#include <QApplication>

// The application object. It notes each key it delivers for the key router, and an error that
// leaves an event handler unguarded ends up here and is shown in the program's error box; the
// program then carries on with the next event.
class TApplication : public QApplication {
    Q_OBJECT
public:
    static constexpr const char* Title = ProgramName;

    TApplication(int& argc, char** argv);
    bool notify(QObject* receiver, QEvent* event) override;

    // The program's boxes, which the window shows its errors and questions in.
    Prompts& Boxes() { return boxes_; }

private:
    BoxPrompts boxes_;
};
