#include "support/ModelNames.h"

#include "controls/EditHistory.h"
#include "core/CommandLine.h"
#include "core/ExploreRounds.h"
#include "core/Sound.h"
#include "session/EditSession.h"
#include "session/EditorPipe.h"
#include "session/PluginBinding.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#ifdef Q_OS_UNIX
#include <fcntl.h>
#include <unistd.h>
#endif

namespace {

using EditorLink::Kind;
using Lines = std::vector<std::string>;
using Part = Channels::Part;

struct FakeClock : SessionPorts::Clock {
    std::int64_t now = 0;
    std::int64_t NowMs() const override { return now; }
};

// A session bound to a plugin: what it says to the plugin, as lines without their '\n', and
// whatever it would send to MIDI ports (nothing, ever).
struct Bound {
    Bound()
        : session([this](int, int, int) { ++midiSent; }),
          binding(
              session,
              [this](const EditorLink::Message& m) {
                  std::string line = EditorLink::Write(m);
                  line.pop_back();
                  said.push_back(line);
              },
              clock) {
        QObject::connect(&model(), &ParameterModel::stepFinished,
                         [this](const ParameterModel::Step&) { ++steps; });
    }
    ParameterModel& model() { return session.Model(); }
    void host(const std::string& line) { binding.Take(*EditorLink::Read(line)); }
    Lines take() { return std::exchange(said, {}); }

    FakeClock clock;
    EditSession session;
    PluginBinding binding;
    TEditHistory history{session.Model()};
    Lines said;
    int midiSent = 0;
    int steps = 0;
};

std::string line(const char* verb, int index, int value = -1) {
    std::string s = std::string(verb) + ' ' + std::to_string(index);
    if (value >= 0)
        s += ' ' + std::to_string(value);
    return s;
}

Lines gesture(int index, int value) {
    return {line("begin", index), line("set", index, value), line("end", index)};
}

// The host's values move what they are for and nothing goes back: no line, no MIDI, no undo
// step. Values beyond a field's list are clamped as the field clamps; unknown indexes are
// passed over.
TEST(PluginBinding, TheHostsValuesMoveTheSessionAndNothingGoesBack) {
    Bound b;
    const int cutoff = fieldNamed(b.model(), "DragTweak9");
    std::vector<std::pair<int, bool>> switches;
    QObject::connect(&b.binding, &PluginBinding::switchChanged,
                     [&](int index, bool on) { switches.emplace_back(index, on); });

    b.host("value " + std::to_string(cutoff) + " 101");
    b.host("value " + std::to_string(cutoff + 1) + " 9999");
    b.host("value 116 3");
    b.host("value 117 16");
    b.host("value 118 10");
    b.host("value 121 1");
    b.host("value 119 0");
    b.host("value 122 5");
    b.host("value -1 5");
    QCoreApplication::processEvents();
    b.binding.Flush();

    EXPECT_EQ(b.model().value(cutoff), 101);
    EXPECT_EQ(b.model().value(cutoff + 1), b.model().itemCount(cutoff + 1) - 1);
    const Channels& channels = b.session.PartChannels();
    EXPECT_EQ(channels.chosen(Part::Ea1Part1), 2);
    EXPECT_EQ(channels.chosen(Part::Ea1Part2), 15);
    EXPECT_EQ(channels.chosen(Part::Er1), 9);
    EXPECT_EQ(switches, (std::vector<std::pair<int, bool>>{{121, true}, {119, false}}));
    EXPECT_EQ(b.binding.HostValue(cutoff), 101);
    EXPECT_TRUE(b.said.empty());
    EXPECT_EQ(b.midiSent, 0);
    EXPECT_EQ(b.steps, 0);
    EXPECT_FALSE(b.history.Stack().canUndo());
}

// A user's edit is one gesture and one undo step: begin before its first value, a set for each
// value, end when the edit closes. An edit that changed nothing says nothing; a user's change
// outside an edit (a screen reader's setting) is a gesture of its own.
TEST(PluginBinding, AUsersEditIsOneGestureAndOneUndoStep) {
    Bound b;
    ParameterModel& model = b.model();
    const int cutoff = fieldNamed(model, "DragTweak9");
    model.set(cutoff, 50, ChangeOrigin::Host);

    model.beginEdit(cutoff, false);
    for (const int v : {51, 53, 52})
        model.set(cutoff, v, ChangeOrigin::User);
    model.endEdit(cutoff);
    EXPECT_EQ(b.take(),
              (Lines{line("begin", cutoff), line("set", cutoff, 51), line("set", cutoff, 53),
                     line("set", cutoff, 52), line("end", cutoff)}));
    EXPECT_EQ(b.steps, 1);
    EXPECT_EQ(b.history.Stack().count(), 1);

    model.beginEdit(cutoff, false); // a press without a move
    model.endEdit(cutoff);
    EXPECT_TRUE(b.take().empty());

    model.set(cutoff + 1, 7, ChangeOrigin::User);
    EXPECT_EQ(b.take(), gesture(cutoff + 1, 7));
    EXPECT_EQ(b.history.Stack().count(), 2);
    EXPECT_EQ(b.midiSent, 0);
}

// A program command's values go when it is over, each field that changed as a gesture of its
// own: a command's value put back before its step (Explore's keep) says nothing, and a field
// the host holds already is not set again. Undo and redo are commands too.
TEST(PluginBinding, ACommandsChangesGoWhenItIsOverAFieldAGesture) {
    Bound b;
    ParameterModel& model = b.model();
    const int a = fieldNamed(model, "DragTweak9"), c = fieldNamed(model, "DragTweak10");
    const int group = model.groupOf(a);
    const auto fields = model.fieldsOf(group);
    for (const int f : fields)
        b.host(line("value", f, model.value(f)));
    b.take();

    const Sound before = Sound::Of(model);
    {
        const ParameterModel::Transaction step(model, QStringLiteral("Recall"));
        model.set(a, 60, ChangeOrigin::Program);
        model.set(c, 70, ChangeOrigin::Program);
        model.set(a, 61, ChangeOrigin::Program);
        model.set(fields[0], model.value(fields[0]), ChangeOrigin::Program); // as it was
    }
    EXPECT_TRUE(b.said.empty()); // not before the event loop turns
    QCoreApplication::processEvents();
    Lines expected = gesture(a, 61);
    for (const auto& l : gesture(c, 70))
        expected.push_back(l);
    EXPECT_EQ(b.take(), expected);

    b.history.Undo();
    b.binding.Flush();
    expected = gesture(a, before[a]);
    for (const auto& l : gesture(c, before[c]))
        expected.push_back(l);
    EXPECT_EQ(b.take(), expected);

    // Explore: a preview is heard; keeping it makes its step from the sound before, which
    // the host never hears again.
    std::vector<int> shown;
    for (const int f : fields)
        shown.push_back(model.value(f));
    std::vector<int> variant = shown;
    const auto at = std::size_t(std::find(fields.begin(), fields.end(), c) - fields.begin());
    variant[at] = 90;
    ExploreRounds::Preview(model, group, variant);
    b.binding.Flush();
    EXPECT_EQ(b.take(), gesture(c, 90));
    const int steps = b.steps;
    ExploreRounds::Keep(model, group, shown, variant);
    b.binding.Flush();
    EXPECT_TRUE(b.take().empty());
    EXPECT_EQ(model.value(c), 90);
    EXPECT_EQ(b.steps, steps + 1);
    EXPECT_EQ(b.midiSent, 0);
}

// A value the host sends back for one the window set is passed over, in order, even when the
// host skipped some; a value of the host's own moves the field; an echo that never came is no
// longer waited for once EchoMs has passed.
TEST(PluginBinding, TheHostsEchoOfAValueSetIsPassedOver) {
    Bound b;
    ParameterModel& model = b.model();
    const int f = fieldNamed(model, "DragTweak9");
    model.beginEdit(f, false);
    for (const int v : {10, 11, 12, 13})
        model.set(f, v, ChangeOrigin::User);
    b.take();

    b.host(line("value", f, 10));
    b.host(line("value", f, 12)); // 11 passed over by the host
    EXPECT_EQ(model.value(f), 13);
    b.host(line("value", f, 40)); // automation under the drag
    EXPECT_EQ(model.value(f), 40);
    b.host(line("value", f, 13)); // no longer waited for: 40 was the host's own
    EXPECT_EQ(model.value(f), 13);
    model.endEdit(f);

    model.set(f, 20, ChangeOrigin::User);
    b.clock.now += PluginBinding::EchoMs + 1;
    b.host(line("value", f, 20));
    b.host(line("value", f, 21));
    b.host(line("value", f, 20)); // the host's own now, echo or not
    EXPECT_EQ(model.value(f), 20);
    EXPECT_EQ(b.take(),
              (Lines{line("end", f), line("begin", f), line("set", f, 20), line("end", f)}));
}

// A channel the user picks is a gesture of its channel parameter, 1 to 16; one from the host
// is not sent back.
TEST(PluginBinding, ChannelsAreTheirParametersOneToSixteen) {
    Bound b;
    Channels& channels = b.session.PartChannels();
    channels.set(Part::Ea1Part2, 4);
    channels.set(Part::Er1, 15);
    channels.set(Part::Ea1Part1, -1); // none: sent on the first
    Lines expected = gesture(117, 5);
    for (const auto& l : gesture(118, 16))
        expected.push_back(l);
    for (const auto& l : gesture(116, 1))
        expected.push_back(l);
    EXPECT_EQ(b.take(), expected);
    b.host("value 117 9");
    EXPECT_EQ(channels.of(Part::Ea1Part2), 8);
    EXPECT_TRUE(b.said.empty());
}

// The plugin's own switches and its send-all trigger, from the window.
TEST(PluginBinding, SwitchesAndSendAll) {
    Bound b;
    b.binding.SetSwitch(PluginBinding::DinSpeed, true);
    b.binding.SetSwitch(PluginBinding::SendOnOpen, false);
    b.binding.SetSwitch(3, true); // a field is no switch
    b.binding.SendAll();
    Lines expected = gesture(121, 1);
    for (const auto& l : gesture(119, 0))
        expected.push_back(l);
    expected.push_back("set 120 1");
    EXPECT_EQ(b.take(), expected);
}

// The state names the sound; a recall's name goes back as the sound's state, one line; the
// format's text and other keys are not this window's; quit is told, and ends a gesture left
// open.
TEST(PluginBinding, TheStateKeepsTheSoundsName) {
    Bound b;
    QStringList names;
    QObject::connect(&b.binding, &PluginBinding::soundNameChanged,
                     [&](const QString& n) { names.append(n); });
    bool quit = false;
    QObject::connect(&b.binding, &PluginBinding::quitAsked, [&] { quit = true; });

    b.host("state sound Warm bass");
    b.host("state morvish Morvish pad plugin state 1\\n");
    b.host("state other Nope");
    EXPECT_EQ(b.binding.SoundName(), QStringLiteral("Warm bass"));
    b.binding.SetSoundName(QStringLiteral("Lead\nline"));
    EXPECT_EQ(b.take(), (Lines{"state sound Lead line"}));

    EXPECT_EQ(names, QStringList{QStringLiteral("Warm bass")});

    // Quit under a drag: its gesture is ended for the host.
    const int f = fieldNamed(b.model(), "DragTweak9");
    b.model().beginEdit(f, false);
    b.model().set(f, 3, ChangeOrigin::User);
    b.take();
    b.host("quit");
    EXPECT_TRUE(quit);
    EXPECT_EQ(b.take(), (Lines{line("end", f)}));
    b.binding.Unlink();
    b.model().set(f, 4, ChangeOrigin::User);
    b.model().endEdit(f);
    EXPECT_TRUE(b.said.empty());
}

// The editor's command line, as the plugin gives it: both pipes needed, a window id decimal
// or hex, nothing of it without --plugin-editor and no setup file with it.
TEST(CommandLine, ThePluginEditorsOptions) {
    const QString editor = QStringLiteral("--plugin-editor");
    const QString from = QStringLiteral("--from-plugin=5");
    const QString to = QStringLiteral("--to-plugin=6");
    const struct {
        QStringList arguments;
        bool accepted;
        unsigned long long parent;
    } cases[] = {
        {{editor, from, to}, true, 0},
        {{editor, from, to, QStringLiteral("--parent-window=12345")}, true, 12345},
        {{editor, to, from, QStringLiteral("--parent-window=0x3a00007")}, true, 0x3a00007},
        {{editor, from}, false, 0},
        {{editor, QStringLiteral("--from-plugin=x"), to}, false, 0},
        {{editor, from, to, QStringLiteral("--parent-window=window")}, false, 0},
        {{editor, from, to, QStringLiteral("sound.morvish")}, false, 0},
        {{from, to}, false, 0},
    };
    for (const auto& c : cases) {
        const QStringList arguments = QStringList{QStringLiteral("morvish")} + c.arguments;
        const std::string shown = arguments.join(QLatin1Char(' ')).toStdString();
        EXPECT_EQ(CommandLine::CheckRemainingArguments(arguments).has_value(), !c.accepted)
            << shown;
        const auto options = CommandLine::PluginEditorArguments(arguments);
        ASSERT_EQ(options.has_value(), c.accepted) << shown;
        if (!options)
            continue;
        EXPECT_EQ(options->fromPlugin, 5) << shown;
        EXPECT_EQ(options->toPlugin, 6) << shown;
        EXPECT_EQ(options->parentWindow, c.parent) << shown;
    }
    EXPECT_FALSE(CommandLine::PluginEditorArguments(
        {QStringLiteral("morvish"), QStringLiteral("sound.morvish")}));
}

} // namespace

#ifdef Q_OS_UNIX
namespace {

// The window's end of the pipes: while the plugin takes nothing, a parameter's value waiting
// is replaced by the next, never across a line of its gesture, so the window never blocks and
// the plugin hears the latest value in order; end of file is told.
TEST(EditorPipe, AFullPipeKeepsTheLatestValueInOrderAndNeverBlocks) {
    int toWindow[2], fromWindow[2];
    ASSERT_EQ(::pipe(toWindow), 0);
    ASSERT_EQ(::pipe(fromWindow), 0);
    ::fcntl(fromWindow[0], F_SETPIPE_SZ, 4096);
    ::fcntl(fromWindow[0], F_SETFL, O_NONBLOCK);
    EditorPipe pipe(toWindow[0], fromWindow[1]);
    bool closed = false;
    QObject::connect(&pipe, &EditorPipe::closed, [&] { closed = true; });
    auto send = [&](Kind kind, int index, int value = 0) {
        EditorLink::Message m;
        m.kind = kind;
        m.index = index;
        m.value = value;
        pipe.Send(m);
    };
    for (int v = 0; v < 2000; ++v)
        send(Kind::Set, 5, v);
    send(Kind::Begin, 7);
    send(Kind::Set, 7, 1);
    send(Kind::Set, 7, 2);
    send(Kind::End, 7);
    send(Kind::Set, 7, 3);
    EXPECT_LE(pipe.Waiting(), 6u);

    EditorLink::LineReader reader;
    Lines lines;
    for (int round = 0; round < 200 && (pipe.Waiting() > 0 || round == 0); ++round) {
        char buffer[65536];
        ssize_t n;
        while ((n = ::read(fromWindow[0], buffer, sizeof buffer)) > 0)
            reader.Feed(buffer, std::size_t(n));
        QCoreApplication::processEvents();
    }
    char buffer[65536];
    ssize_t n;
    while ((n = ::read(fromWindow[0], buffer, sizeof buffer)) > 0)
        reader.Feed(buffer, std::size_t(n));
    while (const auto line = reader.Next())
        lines.push_back(*line);
    ASSERT_GE(lines.size(), 5u);
    EXPECT_LT(lines.size(), 2000u);
    const Lines tail(lines.end() - 5, lines.end());
    EXPECT_EQ(tail, (Lines{"set 5 1999", "begin 7", "set 7 2", "end 7", "set 7 3"}));
    for (std::size_t i = 1; i + 5 < lines.size(); ++i)
        EXPECT_LT(EditorLink::Read(lines[i - 1])->value, EditorLink::Read(lines[i])->value);

    ::close(toWindow[1]);
    QElapsedTimer waited;
    waited.start();
    while (!closed && waited.elapsed() < 2000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    EXPECT_TRUE(closed);
    ::close(fromWindow[0]);
}

} // namespace
#endif
