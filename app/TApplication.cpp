#include "TApplication.h"

#include "app/KeyRouter.h"
#include "core/HandlerErrors.h"
#include "midi/TMIDIappUtil.h"

#include <QMessageBox>

#include <exception>

namespace {
TApplication::ErrorSink& errorSink() {
    static TApplication::ErrorSink sink;
    return sink;
}

} // namespace

TApplication::TApplication(int& argc, char** argv) : QApplication(argc, argv) {
    setApplicationName(QString::fromLatin1(Title));
    setApplicationDisplayName(QString::fromLatin1(Title));
    TMIDIappUtil::SetAskUserFunction(&TApplication::AskUserBox);
    HandlerErrors::SetSink(
        [](const std::exception& error) { ShowException(QString::fromUtf8(error.what())); });
}

bool TApplication::notify(QObject* receiver, QEvent* event) {
    const KeyRouter::Delivery delivery(receiver, event);
    // The last resort: handlers catch their own errors where the toolkit entered them.
    try {
        return QApplication::notify(receiver, event);
    } catch (const std::exception& e) {
        ShowException(QString::fromUtf8(e.what()));
    } catch (...) {
        ShowException(QStringLiteral("Unknown error"));
    }
    return true;
}

QString TApplication::WithFullStop(const QString& message) {
    if (!message.isEmpty() && message.back().unicode() > u'.')
        return message + QLatin1Char('.');
    return message;
}

void TApplication::ShowException(const QString& message) {
    const QString text = WithFullStop(message);
    if (auto& sink = errorSink()) {
        sink(text);
        return;
    }
    QMessageBox box(QMessageBox::Critical, QString::fromLatin1(Title), text, QMessageBox::Ok,
                    activeWindow());
    box.exec();
}

void TApplication::SetErrorSink(ErrorSink sink) {
    errorSink() = std::move(sink);
}

bool TApplication::AskUserBox(const QString& text, int kind) {
    if (kind == 1) {
        return QMessageBox::warning(activeWindow(), QStringLiteral("Warning"), text,
                                    QMessageBox::Yes | QMessageBox::No,
                                    QMessageBox::No) == QMessageBox::Yes;
    }
    return QMessageBox::information(activeWindow(), QStringLiteral("Information"), text,
                                    QMessageBox::Ok) == QMessageBox::Ok;
}
