#include "TApplication.h"

#include "core/HandlerErrors.h"
#include "midi/TMIDIappUtil.h"

#include <QMessageBox>

#include <exception>
#include <vector>

namespace {
TApplication::ErrorSink& errorSink() {
    static TApplication::ErrorSink sink;
    return sink;
}

// The key events being delivered, innermost last, each with the object it was sent to. An
// event loop run by a handler (an error box) delivers its own keys on top and they are gone
// again when it returns.
struct KeyDelivery {
    const QEvent* event;
    QObject* receiver;
    bool toWidget; // read when sent: the receiver may be gone by the time it is looked up
};
std::vector<KeyDelivery>& keyDeliveries() {
    static std::vector<KeyDelivery> deliveries;
    return deliveries;
}

class KeyDeliveryScope {
public:
    KeyDeliveryScope(QObject* receiver, QEvent* event)
        : active_(event->type() == QEvent::KeyPress || event->type() == QEvent::KeyRelease) {
        if (active_)
            keyDeliveries().push_back({event, receiver, receiver->isWidgetType()});
    }
    ~KeyDeliveryScope() {
        if (active_)
            keyDeliveries().pop_back();
    }
    KeyDeliveryScope(const KeyDeliveryScope&) = delete;
    KeyDeliveryScope& operator=(const KeyDeliveryScope&) = delete;

private:
    bool active_;
};
} // namespace

TApplication::TApplication(int& argc, char** argv) : QApplication(argc, argv) {
    setApplicationName(QString::fromLatin1(Title));
    setApplicationDisplayName(QString::fromLatin1(Title));
    TMIDIappUtil::SetAskUserFunction(&TApplication::AskUserBox);
    HandlerErrors::SetSink(
        [](const std::exception& error) { ShowException(QString::fromUtf8(error.what())); });
}

bool TApplication::notify(QObject* receiver, QEvent* event) {
    const KeyDeliveryScope delivery(receiver, event);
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

QObject* TApplication::KeyReceiver(const QEvent* event) {
    // The outermost widget that got this very event: a window hands a key to its focus widget
    // first, and a popup menu hands the keys it does not use on to its menu bar.
    for (const KeyDelivery& delivery : keyDeliveries())
        if (delivery.event == event && delivery.toWidget)
            return delivery.receiver;
    return nullptr;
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
