// The main window on a real Wayland compositor (tests/wayland/run-in-sway), with no X11 beside
// it, against a private JACK server and the stand-in instrument. The mouse is a pointer device
// of the compositor's own (tests/wayland/virtual_pointer) and the keys come from wtype, so
// every event takes the path a user's would: compositor, Wayland protocol, Qt's Wayland
// platform, the window. A drag steps and sends byte for byte, the pointer stays in sight and
// where the user left it, and keys step the field.
#include "support/JackWindowFixture.h"

#include <QCheckBox>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QProcess>
#include <QScreen>
#include <QWindow>

namespace {

using namespace std::chrono_literals;

// The pointer events the window's platform window gets, in the window's coordinates.
class PointerLog : public QObject {
public:
    explicit PointerLog(QWindow* window) : window_(window) {
        QCoreApplication::instance()->installEventFilter(this);
    }
    ~PointerLog() override { QCoreApplication::instance()->removeEventFilter(this); }

    QPoint last;             // where the last event was
    Qt::MouseButtons held;   // the buttons held after it
    QEvent::Type lastType{}; // its kind

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == window_ &&
            (event->type() == QEvent::MouseMove || event->type() == QEvent::MouseButtonPress ||
             event->type() == QEvent::MouseButtonRelease)) {
            const auto* mouse = static_cast<QMouseEvent*>(event);
            last = mouse->position().toPoint();
            held = mouse->buttons();
            lastType = event->type();
        }
        return false;
    }

private:
    QWindow* window_;
};

// The compositor's pointer device, driven through tests/wayland/virtual_pointer: each command
// returns once the compositor has handled it.
class PointerDevice {
public:
    ~PointerDevice() {
        process_.closeWriteChannel();
        if (!process_.waitForFinished(2000))
            process_.kill();
    }

    void Start() {
        process_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process_.start(QStringLiteral(MORVISH_VIRTUAL_POINTER), {});
        ASSERT_EQ(answer(), "ready");
    }

    // "to X Y" (on the screen), "by DX DY", "press", "release".
    void Do(const QString& command) {
        process_.write(command.toLatin1() + '\n');
        ASSERT_EQ(answer(), "ok") << command.toStdString();
    }
    void To(QPoint at) { Do(QStringLiteral("to %1 %2").arg(at.x()).arg(at.y())); }
    void By(int dx, int dy) { Do(QStringLiteral("by %1 %2").arg(dx).arg(dy)); }

private:
    std::string answer() {
        // The window's events run meanwhile, as they would for a user.
        if (!HandleEventsUntil([this] { return process_.canReadLine(); }, 10s))
            return "no answer from the pointer device: " + process_.errorString().toStdString();
        return process_.readLine().trimmed().toStdString();
    }

    QProcess process_;
};

class OnWayland : public ConnectedJackWindowTest {
protected:
    void SetUp() override {
        ASSERT_EQ(QGuiApplication::platformName(), "wayland")
            << "run under tests/wayland/run-in-sway";
        ConnectedJackWindowTest::SetUp();
        if (HasFatalFailure())
            return;
        instrument->ClearReceived();
        log = std::make_unique<PointerLog>(form->windowHandle());
        pointer.Start();
        if (HasFatalFailure())
            return;
        findWindow();
    }
    void TearDown() override {
        EXPECT_TRUE(errors.isEmpty()) << errors.join('|').toStdString();
        log.reset();
        ConnectedJackWindowTest::TearDown();
    }

    // A Wayland window does not know where it is on the screen: the pointer is put on the
    // screen's middle, which the compositor's one window covers, until the window sees it
    // there. The pointer reaches the window only once Qt has taken up the new device, so the
    // first moves may go unseen; a second move then confirms the window's place, in case the
    // move seen was an earlier one that came late.
    void findWindow() {
        const QPoint middle = QGuiApplication::primaryScreen()->geometry().center();
        const auto deadline = std::chrono::steady_clock::now() + 10s;
        for (int nudge = 0; std::chrono::steady_clock::now() < deadline; nudge ^= 1) {
            const QPoint at = middle + QPoint(nudge, 0);
            const QPoint before = log->last;
            pointer.To(at);
            ASSERT_FALSE(HasFatalFailure());
            if (!HandleEventsUntil([&] { return log->last != before; }, 300ms))
                continue;
            windowOrigin = at - log->last;
            const QPoint check = middle + QPoint(5, 5);
            pointer.To(check);
            ASSERT_FALSE(HasFatalFailure());
            if (HandleEventsUntil([&] { return log->last == check - windowOrigin; }, 1s))
                return;
        }
        FAIL() << "the window never saw the pointer";
    }

    // The point of `field` at `local` in the window and on the screen.
    QPoint inWindow(const QWidget* field, QPoint local) const {
        return field->mapTo(form.get(), local);
    }
    QPoint onScreen(const QWidget* field, QPoint local) const {
        return windowOrigin + inWindow(field, local);
    }

    // Waits until the window has had a pointer event of `type` at `at` (window coordinates).
    void waitForPointer(QEvent::Type type, QPoint at) {
        ASSERT_TRUE(HandleEventsUntil([&] { return log->lastType == type && log->last == at; }, 5s))
            << "the window's last pointer event is at " << log->last.x() << ", " << log->last.y()
            << ", not at " << at.x() << ", " << at.y();
    }

    std::unique_ptr<PointerLog> log;
    PointerDevice pointer;
    QPoint windowOrigin; // where the window's top left is on the screen
};

TEST_F(OnWayland, DragStepsAndSendsWithThePointerInSightAndLeftWhereReleased) {
    ASSERT_TRUE(form->contfire->isChecked());
    TDragTweak* cutoff = field("DragTweak9"); // EA-1 Part 1 "cutoff", (3, 8), starts at 100
    ASSERT_EQ(cutoff->Position(), 100);
    const QPoint pressAt{5, 6};
    pointer.To(onScreen(cutoff, pressAt));
    waitForPointer(QEvent::MouseMove, inWindow(cutoff, pressAt));
    pointer.Do("press");
    waitForPointer(QEvent::MouseButtonPress, inWindow(cutoff, pressAt));
    EXPECT_TRUE(cutoff->hasFocus());

    // Three moves to the right with the button held, each a step; the pointer stays in sight.
    QPoint at = pressAt;
    for (int i = 1; i <= 3; ++i) {
        pointer.By(10, 0);
        at += QPoint(10, 0);
        waitForPointer(QEvent::MouseMove, inWindow(cutoff, at));
        EXPECT_EQ(log->held, Qt::LeftButton);
        EXPECT_EQ(cutoff->Position(), 100 + i);
        EXPECT_NE(cutoff->cursor().shape(), Qt::BlankCursor) << "the pointer was hidden";
    }
    pointer.Do("release");
    waitForPointer(QEvent::MouseButtonRelease, inWindow(cutoff, at));
    EXPECT_NE(cutoff->cursor().shape(), Qt::BlankCursor);

    // The pointer is where it was released: a move from there arrives there, not at the press.
    pointer.By(0, 1);
    waitForPointer(QEvent::MouseMove, inWindow(cutoff, at + QPoint(0, 1)));
    EXPECT_EQ(cutoff->Position(), 103);

    // Each move sends the value before its own step, the release sends the last.
    const auto expected = nrpnSequence(0xB0, 3, {{8, 100}, {8, 101}, {8, 102}, {8, 103}});
    EXPECT_EQ(receivedByInstrument(expected.size()), expected);
}

TEST_F(OnWayland, KeysFromTheCompositorStepTheFieldAndSend) {
    TDragTweak* cutoff = field("DragTweak9");
    ASSERT_EQ(cutoff->Position(), 100);
    // A click gives the field the focus and sends its value.
    pointer.To(onScreen(cutoff, {5, 6}));
    waitForPointer(QEvent::MouseMove, inWindow(cutoff, {5, 6}));
    pointer.Do("press");
    pointer.Do("release");
    waitForPointer(QEvent::MouseButtonRelease, inWindow(cutoff, {5, 6}));
    ASSERT_TRUE(cutoff->hasFocus());

    // wtype's keyboard is new to the compositor: the pause lets Qt take it up before the keys.
    QProcess wtype;
    wtype.setProcessChannelMode(QProcess::ForwardedChannels);
    wtype.start("wtype", {"-s", "300", "-k", "Up", "-k", "Page_Up"});
    ASSERT_TRUE(HandleEventsUntil([&] { return wtype.state() == QProcess::NotRunning; }, 10s));
    ASSERT_EQ(wtype.exitStatus(), QProcess::NormalExit);
    ASSERT_EQ(wtype.exitCode(), 0);
    EXPECT_TRUE(HandleEventsUntil([&] { return cutoff->Position() == 111; }, 5s))
        << cutoff->Position();

    const auto expected = nrpnSequence(0xB0, 3, {{8, 100}, {8, 101}, {8, 111}});
    EXPECT_EQ(receivedByInstrument(expected.size()), expected);
}

} // namespace
