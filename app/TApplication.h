#pragma once

#include "core/ProgramName.h"

#include <QApplication>

#include <functional>

// The application object. An error that leaves any event handler ends up here and is shown
// in the program's error box; the program then carries on with the next event.
class TApplication : public QApplication {
    Q_OBJECT
public:
    static constexpr const char* Title = ProgramName;

    TApplication(int& argc, char** argv);
    bool notify(QObject* receiver, QEvent* event) override;

    // Shows the error box for an error text (with the full stop rule applied).
    static void ShowException(const QString& message);
    // Replaces the error box, for tests.
    using ErrorSink = std::function<void(const QString& shownText)>;
    static void SetErrorSink(ErrorSink sink);

    // The question box behind the MIDI helper's AskUser: kind 1 is a warning with Yes and No
    // (true for Yes), any other kind an information box with OK.
    static bool AskUserBox(const QString& text, int kind);

    // The text as the error box shows it: a full stop is added when the last character's
    // code is above that of the full stop.
    static QString WithFullStop(const QString& message);
};
