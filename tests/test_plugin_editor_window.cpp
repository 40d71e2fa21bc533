// The main window as a plugin's editor, in this process: bound to the plugin through two real
// pipes, whose other ends the test holds as the plugin would.
#include "support/EventWaits.h"
#include "support/Mouse.h"
#include "support/WindowFixture.h"

#include "app/PluginEditor.h"
#include "controls/DeviceBoxes.h"
#include "controls/EditHistory.h"

#include <QAction>
#include <QComboBox>

#include <chrono>
#include <string>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

namespace {

using Lines = std::vector<std::string>;
using namespace std::chrono_literals;

class PluginEditorWindow : public ::testing::Test, public WindowFixture {
protected:
    static constexpr QPoint PressAt{5, 6};

    void SetUp() override {
        setUpWindowFixture();
        int toWindow[2], fromWindow[2];
        ASSERT_EQ(::pipe(toWindow), 0);
        ASSERT_EQ(::pipe(fromWindow), 0);
        toWindow_ = toWindow[1];
        fromWindow_ = fromWindow[0];
        ::fcntl(fromWindow_, F_SETFL, O_NONBLOCK);
        form = std::make_unique<TForm1>(nullptr, dir.path(), &prompts);
        editor = std::make_unique<PluginEditor>(
            *form, CommandLine::PluginEditor{toWindow[0], fromWindow[1], 0});
        QObject::connect(editor.get(), &PluginEditor::ended, [this] { ++ended; });
        editor->Show();
        ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
        const Lines first = take();
        ASSERT_EQ(first.size(), 2u);
        EXPECT_EQ(first[0].rfind("size ", 0), 0u) << first[0];
        EXPECT_EQ(first[1], "ready");
    }

    void TearDown() override {
        editor.reset();
        tearDownWindowFixture();
        if (toWindow_ >= 0)
            ::close(toWindow_);
        ::close(fromWindow_);
    }

    void say(const std::string& line) {
        const std::string text = line + '\n';
        ASSERT_EQ(::write(toWindow_, text.data(), text.size()), ssize_t(text.size()));
    }
    void closeToWindow() {
        ::close(toWindow_);
        toWindow_ = -1;
    }

    // What the window said to the plugin since the last look, once its events have run.
    Lines take() {
        HandleEventsFor(50ms);
        char buffer[4096];
        ssize_t n;
        while ((n = ::read(fromWindow_, buffer, sizeof buffer)) > 0)
            reader_.Feed(buffer, std::size_t(n));
        Lines lines;
        while (const auto line = reader_.Next())
            lines.push_back(*line);
        return lines;
    }

    int fieldIndex(const char* name) const { return field(name)->BoundField(); }

    std::unique_ptr<PluginEditor> editor;
    int ended = 0;

private:
    int toWindow_ = -1;
    int fromWindow_ = -1;
    EditorLink::LineReader reader_;
};

// A real drag of a field is one gesture and one undo step: begin, a set for each value it
// passes, end at the release; the window opened no MIDI port to send it on.
TEST_F(PluginEditorWindow, ADragIsOneGestureOfSetsAndOneUndoStep) {
    const int f = fieldIndex("DragTweak9");
    const int start = form->Model().value(f);
    Mouse::DragSteps(field("DragTweak9"), PressAt, QPoint(5, 0), 4);
    const Lines lines = take();
    ASSERT_GE(lines.size(), 3u);
    EXPECT_EQ(lines.front(), "begin " + std::to_string(f));
    EXPECT_EQ(lines.back(), "end " + std::to_string(f));
    int last = start;
    for (std::size_t i = 1; i + 1 < lines.size(); ++i) {
        const auto m = EditorLink::Read(lines[i]);
        ASSERT_TRUE(m && m->kind == EditorLink::Kind::Set && m->index == f) << lines[i];
        EXPECT_NE(m->value, last) << lines[i];
        last = m->value;
    }
    EXPECT_EQ(last, form->Model().value(f));
    EXPECT_NE(last, start);
    EXPECT_EQ(form->History().Stack().count(), 1);
    EXPECT_EQ(form->MidiOutput1, nullptr);
    EXPECT_EQ(form->MidiInput1, nullptr);
    EXPECT_TRUE(errors.isEmpty()) << errors.join(QLatin1Char('\n')).toStdString();
}

// The host's values move what they are for and are not sent back: a field shows its value, a
// channel box its channel, the DIN switch its state; none is an undo step.
TEST_F(PluginEditorWindow, TheHostsValuesShowAndAreNotSentBack) {
    const int f = fieldIndex("DragTweak9");
    say("value " + std::to_string(f) + " 101");
    say("value 117 5");
    say("value 121 1");
    EXPECT_TRUE(take().empty());
    EXPECT_EQ(field("DragTweak9")->DisplayText(), QStringLiteral("101"));
    EXPECT_EQ(form->channel2->currentIndex(), 4); // channel 5
    EXPECT_TRUE(form->DinLimitAction->isChecked());
    EXPECT_FALSE(form->History().Stack().canUndo());

    // The user's switch goes to the plugin.
    form->DinLimitAction->trigger();
    EXPECT_EQ(take(), (Lines{"begin 121", "set 121 0", "end 121"}));
}

// A group command's changed fields each go as a gesture once the command is over; undo's too.
TEST_F(PluginEditorWindow, AGroupCommandSendsEachChangedFieldAsAGesture) {
    form->currentGroup = group("ea1part1");
    form->Random1->trigger();
    const Lines random = take();
    ASSERT_FALSE(random.empty());
    ASSERT_EQ(random.size() % 3, 0u);
    for (std::size_t i = 0; i < random.size(); i += 3) {
        EXPECT_EQ(random[i].rfind("begin ", 0), 0u) << random[i];
        EXPECT_EQ(random[i + 1].rfind("set ", 0), 0u) << random[i + 1];
        EXPECT_EQ(random[i + 2].rfind("end ", 0), 0u) << random[i + 2];
    }
    form->UndoAction->trigger();
    EXPECT_EQ(take().size(), random.size());
}

// The boxes of devices say that the DAW routes the MIDI, to the eye and to a screen reader.
TEST_F(PluginEditorWindow, TheDeviceBoxesSayTheDawRoutesTheMidi) {
    for (QComboBox* box : {form->outbox, form->inbox, form->controllerbox}) {
        EXPECT_FALSE(box->isEnabled());
        EXPECT_EQ(box->currentText(), QLatin1String(DeviceBoxes::RoutedByHost));
        EXPECT_TRUE(box->accessibleDescription().contains(QStringLiteral("routed by the DAW")))
            << box->accessibleDescription().toStdString();
    }
}

// A zoom changes the window's own size: the plugin hears the new one, to size the host's
// window by.
TEST_F(PluginEditorWindow, AZoomSaysTheNewSize) {
    const QSize before = form->size();
    form->ZoomInAction->trigger();
    const QSize size = form->size();
    ASSERT_NE(size, before);
    EXPECT_EQ(take(), (Lines{"size " + std::to_string(size.width()) + ' ' +
                             std::to_string(size.height())}));
}

// "quit" ends the editor, and so does the end of the pipe from the plugin.
TEST_F(PluginEditorWindow, QuitEndsIt) {
    say("quit");
    EXPECT_TRUE(HandleEventsUntil([this] { return ended == 1; }, 5s));
}

TEST_F(PluginEditorWindow, TheEndOfThePipeEndsIt) {
    closeToWindow();
    EXPECT_TRUE(HandleEventsUntil([this] { return ended == 1; }, 5s));
}

} // namespace
