#include "PluginEditor.h"

#include "EmbeddedAccessibility.h"

#include "TApplication.h"
#include "Unit1.h"
#include "session/EditorPipe.h"

#include <QAbstractNativeEventFilter>
#include <QEvent>
#include <QGuiApplication>
#include <QSocketNotifier>
#include <QTimer>
#include <QWindow>

#include <csignal>
#include <cstdlib>
#include <functional>
#include <utility>

#ifdef Q_OS_LINUX
#include <fcntl.h>
#include <sys/prctl.h>
#include <unistd.h>
#endif
#ifdef MORVISH_XCB
#include <xcb/xcb.h>
#endif

namespace {

using EditorLink::Kind;

#ifdef Q_OS_LINUX
// SIGTERM (the parent's death among others), SIGINT and SIGHUP end the editor as "quit" does:
// the handler only writes a byte that the event loop reads.
int signalPipe[2] = {-1, -1};

extern "C" void onEndSignal(int) {
    const char byte = 1;
    [[maybe_unused]] const ssize_t n = ::write(signalPipe[1], &byte, 1);
}

void catchEndSignals(QObject* owner, const std::function<void()>& end) {
    if (::pipe2(signalPipe, O_CLOEXEC | O_NONBLOCK) != 0)
        return;
    auto* notifier = new QSocketNotifier(signalPipe[0], QSocketNotifier::Read, owner);
    QObject::connect(notifier, &QSocketNotifier::activated, owner, [end] {
        char bytes[16];
        while (::read(signalPipe[0], bytes, sizeof bytes) > 0) {
        }
        end();
    });
    struct sigaction action {};
    action.sa_handler = onEndSignal;
    sigemptyset(&action.sa_mask);
    for (const int s : {SIGTERM, SIGINT, SIGHUP})
        ::sigaction(s, &action, nullptr);
}
#endif

} // namespace

// Follows the host's window the editor sits in: its size, which the editor fills, and its
// end, which ends the editor. A press into the editor gives it the keyboard: a host's window
// that is no XEmbed embedder never hands it on. On X11 only (XWayland included); elsewhere it
// does nothing.
class PluginEditor::ParentWatch : public QObject, public QAbstractNativeEventFilter {
public:
    ParentWatch(unsigned long long parent, QWindow* own, std::function<void(QSize)> resized,
                std::function<void()> destroyed)
        : parent_(parent), own_(own), resized_(std::move(resized)),
          destroyed_(std::move(destroyed)) {
        own_->installEventFilter(this);
#ifdef MORVISH_XCB
        const auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
        connection_ = x11 ? x11->connection() : nullptr;
        if (!connection_)
            return;
        // Each client has its own event mask on a window: this one adds to the host's.
        const uint32_t mask = XCB_EVENT_MASK_STRUCTURE_NOTIFY;
        xcb_change_window_attributes(connection_, xcb_window_t(parent_), XCB_CW_EVENT_MASK, &mask);
        const auto cookie = xcb_get_geometry(connection_, xcb_window_t(parent_));
        if (xcb_get_geometry_reply_t* g = xcb_get_geometry_reply(connection_, cookie, nullptr)) {
            size_ = QSize(g->width, g->height);
            std::free(g);
        }
        qGuiApp->installNativeEventFilter(this);
#endif
    }
    ~ParentWatch() override {
#ifdef MORVISH_XCB
        if (connection_)
            qGuiApp->removeNativeEventFilter(this);
#endif
    }
    // The host's window's size when the editor was placed in it; empty when not known.
    QSize Size() const {
        return size_;
    }

    bool eventFilter(QObject* watched, QEvent* event) override {
#ifdef MORVISH_XCB
        // Qt may take its window for the focused one while the X server gives the keys to the
        // host's: asked of the server, not of Qt.
        if (watched == own_ && event->type() == QEvent::MouseButtonPress && connection_) {
            const xcb_window_t own = xcb_window_t(own_->winId());
            xcb_get_input_focus_reply_t* focus =
                xcb_get_input_focus_reply(connection_, xcb_get_input_focus(connection_), nullptr);
            if (!focus || focus->focus != own) {
                xcb_set_input_focus(connection_, XCB_INPUT_FOCUS_PARENT, own, XCB_CURRENT_TIME);
                xcb_flush(connection_);
            }
            std::free(focus);
        }
#else
        (void)watched;
        (void)event;
#endif
        return false;
    }

    bool nativeEventFilter(const QByteArray& type, void* message, qintptr*) override {
#ifdef MORVISH_XCB
        if (type != "xcb_generic_event_t")
            return false;
        const auto* event = static_cast<const xcb_generic_event_t*>(message);
        switch (event->response_type & 0x7f) {
        case XCB_CONFIGURE_NOTIFY: {
            const auto* c = reinterpret_cast<const xcb_configure_notify_event_t*>(event);
            if (c->window == parent_ && QSize(c->width, c->height) != size_) {
                size_ = QSize(c->width, c->height);
                resized_(size_);
            }
            break;
        }
        case XCB_DESTROY_NOTIFY:
            if (reinterpret_cast<const xcb_destroy_notify_event_t*>(event)->window == parent_)
                destroyed_();
            break;
        default:
            break;
        }
#else
        (void)type;
        (void)message;
#endif
        return false;
    }

private:
#ifdef MORVISH_XCB
    xcb_connection_t* connection_ = nullptr;
#endif
    unsigned long long parent_;
    QWindow* own_;
    QSize size_;
    std::function<void(QSize)> resized_;
    std::function<void()> destroyed_;
};

// Tells the plugin the window's own size whenever it changes (a zoom), and keeps an embedded
// window at the top left corner of the host's.
class PluginEditor::SizeWatch : public QObject {
public:
    SizeWatch(QWidget& window, EditorPipe& pipe, bool embedded)
        : QObject(&window), window_(window), pipe_(pipe), embedded_(embedded) {
        window.installEventFilter(this);
    }
    void Tell() {
        const QSize size = window_.size();
        if (size == told_)
            return;
        told_ = size;
        EditorLink::Message m;
        m.kind = Kind::Size;
        m.value = size.width();
        m.height = size.height();
        pipe_.Send(m);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == &window_) {
            if (event->type() == QEvent::Resize)
                Tell();
            else if (event->type() == QEvent::Move && embedded_ && window_.pos() != QPoint())
                QTimer::singleShot(0, &window_, [this] { window_.move(0, 0); });
        }
        return false;
    }

private:
    QWidget& window_;
    EditorPipe& pipe_;
    bool embedded_;
    QSize told_;
};

PluginEditor::PluginEditor(TForm1& form, const CommandLine::PluginEditor& options, QObject* parent)
    : QObject(parent), form_(form), options_(options),
      pipe_(std::make_unique<EditorPipe>(options.fromPlugin, options.toPlugin)) {
    PluginBinding& binding =
        form_.BindToPlugin([this](const EditorLink::Message& m) { pipe_->Send(m); });
    connect(pipe_.get(), &EditorPipe::received, &binding, &PluginBinding::Take);
    connect(pipe_.get(), &EditorPipe::closed, this, &PluginEditor::End);
    connect(&binding, &PluginBinding::quitAsked, this, &PluginEditor::End);
}

PluginEditor::~PluginEditor() {
    // What waits goes before the link does (an edit's end, a state); the window may outlive
    // the link and sends nothing more.
    if (PluginBinding* binding = form_.Plugin()) {
        binding->Finish();
        binding->Unlink();
    }
    pipe_->Drain(500);
}

void PluginEditor::Show() {
    form_.adjustSize();
    const bool embedded = options_.parentWindow != 0;
    // The window's own size before it shows, for the plugin to size the host's window by.
    auto* sizes = new SizeWatch(form_, *pipe_, embedded);
    sizes->Tell();
    if (embedded) {
        form_.SitInsideHost();
        EmbeddedAccessibility::Expose(&form_);
        form_.winId(); // the native window, to place inside the host's
        form_.windowHandle()->setParent(QWindow::fromWinId(WId(options_.parentWindow)));
        form_.move(0, 0);
        if (QGuiApplication::platformName() == QLatin1String("xcb")) {
            parentWatch_ = std::make_unique<ParentWatch>(
                options_.parentWindow, form_.windowHandle(),
                [this](QSize size) { form_.resize(size); }, [this] { End(); });
            if (!parentWatch_->Size().isEmpty())
                form_.resize(parentWatch_->Size());
        }
    }
    form_.show();
    if (!embedded) {
        form_.raise();
        form_.activateWindow();
    }
    EditorLink::Message ready;
    ready.kind = Kind::Ready;
    pipe_->Send(ready);
}

void PluginEditor::End() {
    if (std::exchange(ending_, true))
        return;
    if (PluginBinding* binding = form_.Plugin())
        binding->Finish();
    pipe_->Drain(500);
    emit ended();
}

int RunPluginEditor(TApplication& application, const CommandLine::PluginEditor& options) {
#ifdef Q_OS_LINUX
    // Ends with the process that started it (the host), whatever becomes of the pipes.
    ::prctl(PR_SET_PDEATHSIG, SIGTERM);
    std::signal(SIGPIPE, SIG_IGN); // a write to a closed pipe fails as EPIPE instead
#endif
    TForm1 form(nullptr, {}, &application.Boxes());
    PluginEditor editor(form, options);
    QObject::connect(&editor, &PluginEditor::ended, &application, [] { QApplication::exit(0); });
#ifdef Q_OS_LINUX
    catchEndSignals(&application, [&editor] { editor.End(); });
#endif
    editor.Show();
    return application.exec();
}
