// The plugin's side of the talk with its editor window: what the window is told, and what its
// lines ask of the host.
#include "plugin/PluginEditorLink.h"
#include "plugin/PluginParameters.h"
#include "plugin/PluginState.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// What the link asked of the host, one word each: "begin 8", "set 8 40", "end 8",
// "state sound NAME", "size 800 600".
class RecordingHost final : public PluginEditorLink::Host {
public:
    // Kept in call order across all four methods, so comparing the whole list checks the order of
    // the calls and that nothing extra was asked.
    std::vector<std::string> calls;

    void Edit(int index, bool started) override {
        calls.push_back((started ? "begin " : "end ") + std::to_string(index));
    }
    void Set(int index, float value) override {
        // The cast drops any fraction: 40.f is recorded as "set 8 40", and 40.9f would be too.
        calls.push_back("set " + std::to_string(index) + ' ' + std::to_string(int(value)));
    }
    void SetState(const std::string& key, const std::string& text) override {
        calls.push_back("state " + key + ' ' + text);
    }
    void Resize(int width, int height) override {
        calls.push_back("size " + std::to_string(width) + ' ' + std::to_string(height));
    }
};

// Everything that waits, as it would be written to the pipe.
std::string drain(PluginEditorLink& link) {
    std::string out;
    // One call to Pending is not taken to give everything, so the loop asks again until nothing is
    // left.
    for (auto bytes = link.Pending(); !bytes.empty(); bytes = link.Pending()) {
        out += bytes;
        // The link moves on by the bytes reported here, so a test that calls drain also sets the
        // point from which later changes are measured.
        link.Written(bytes.size());
    }
    return out;
}

// Only text closed by a newline counts as a line. "a\nb" gives just "a", and empty text gives an
// empty list, which is how a test sees that nothing was sent.
std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> out;
    std::size_t start = 0;
    for (auto end = text.find('\n'); end != std::string::npos; end = text.find('\n', start)) {
        out.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return out;
}

// The length goes along with the text, so a piece may stop anywhere, even in the middle of a word
// or a number.
void say(PluginEditorLink& link, const std::string& text) {
    link.Received(text.data(), text.size());
}

constexpr int Cutoff = 8; // EA-1 Part 1 cutoff, 0 to 127
constexpr int Pitch = 9;  // EA-1 Part 1 osc 2 pitch, 0 to 127

} // namespace

TEST(PluginEditorLink, AtTheStartTheWindowIsToldEveryParameterWithTheHostsValues) {
    RecordingHost host;
    PluginEditorLink link(host);
    // The host gives its values before the window's first read; the latest one counts.
    link.HostValue(Cutoff, 40.f);
    link.HostValue(Cutoff, 101.f);
    link.HostValue(PluginParameters::ChannelEr1, 12.f);
    link.HostState(PluginState::SoundKey, "Warm");
    link.HostState(PluginState::Key, "Morvish pad plugin state 1\n"); // the host's alone

    // This is the first drain, so it holds the full opening report and not just the changes.
    const auto sent = lines(drain(link));
    // One line per parameter plus one for the sound's name. A line for the format's text would
    // make it one more. The assert stops the test here, before the loop could index past the end
    // of a shorter list.
    ASSERT_EQ(sent.size(), std::size_t(PluginParameters::Count) + 1);
    const auto& all = PluginParameters::All();
    for (int i = 0; i < PluginParameters::Count; ++i) {
        // The two parameters the host gave keep its values, 101 and not 40 for the cutoff; the
        // others go out at their standard value.
        const int expected = i == Cutoff                         ? 101
                             : i == PluginParameters::ChannelEr1 ? 12
                                                                 : all[i].standard;
        EXPECT_EQ(sent[i], "value " + std::to_string(i) + ' ' + std::to_string(expected));
    }
    EXPECT_EQ(sent.back(), "state sound Warm");
    // Values that come from the host must not return to it as gestures.
    EXPECT_TRUE(host.calls.empty());
}

TEST(PluginEditorLink, HostChangesGoOutOncePerParameterAsTheLatestValueInTheOrderTheyChanged) {
    struct Case {
        const char* what;
        std::vector<std::pair<int, float>> changes;
        std::vector<std::string> sent;
    };
    // Each case starts with the window holding 10 for the cutoff and the standard values
    // elsewhere. In "first changed goes first" the pitch keeps the place of its first change but
    // carries its last value, 2. The channel case sends nothing because 0 becomes 1, which the
    // window already has.
    const std::vector<Case> cases = {
        {"one change", {{Cutoff, 50.f}}, {"value 8 50"}},
        {"a burst keeps the last",
         {{Cutoff, 50.f}, {Cutoff, 51.f}, {Cutoff, 52.f}},
         {"value 8 52"}},
        {"first changed goes first",
         {{Pitch, 1.f}, {Cutoff, 50.f}, {Pitch, 2.f}},
         {"value 9 2", "value 8 50"}},
        {"the value the window has is not sent", {{Cutoff, 10.f}}, {}},
        {"back where it was is nothing", {{Cutoff, 50.f}, {Cutoff, 10.f}}, {}},
        {"out of range is clamped", {{Cutoff, 500.f}}, {"value 8 127"}},
        {"a channel below 1 is 1", {{PluginParameters::ChannelEa1Part1, 0.f}}, {}},
        {"an unknown index is passed over", {{-1, 3.f}, {PluginParameters::Count, 3.f}}, {}},
    };
    for (const auto& c : cases) {
        RecordingHost host;
        PluginEditorLink link(host);
        link.HostValue(Cutoff, 10.f);
        // Takes the opening report out of the way; without this every case would see a line for
        // each parameter.
        drain(link);
        for (const auto& [index, value] : c.changes)
            link.HostValue(index, value);
        EXPECT_EQ(lines(drain(link)), c.sent) << c.what;
    }
}

TEST(PluginEditorLink, TheWindowsLinesBecomeTheHostsGestures) {
    struct Case {
        const char* what;
        std::string said;
        std::vector<std::string> host;
    };
    // Values and sizes are treated differently: 900 for the cutoff is pulled to 127 and still set,
    // while a size with a side of 0 or 99999 is dropped whole. In the sound's name the line
    // carries a backslash and an n, not a real newline, and the host gets the name without them.
    // "beg" has no newline yet, so it asks nothing.
    const std::vector<Case> cases = {
        {"a drag is one gesture",
         "begin 8\nset 8 40\nset 8 41\nset 8 42\nend 8\n",
         {"begin 8", "set 8 40", "set 8 41", "set 8 42", "end 8"}},
        {"a set outside a drag is a gesture of its own",
         "set 8 40\nset 9 1\n",
         {"begin 8", "set 8 40", "end 8", "begin 9", "set 9 1", "end 9"}},
        {"two fields held at once",
         "begin 8\nbegin 9\nset 9 1\nset 8 40\nend 8\nend 9\n",
         {"begin 8", "begin 9", "set 9 1", "set 8 40", "end 8", "end 9"}},
        {"a second begin and a stray end are passed over",
         "begin 8\nbegin 8\nend 8\nend 8\n",
         {"begin 8", "end 8"}},
        {"a value out of range is clamped", "set 8 900\n", {"begin 8", "set 8 127", "end 8"}},
        {"unknown parameters and lines are passed over",
         "set 122 1\nbegin -1\nvalue 8 9\nquit\nfrobnicate 3\nset 8\n",
         {}},
        {"the window names the sound, one line; the format's text is the host's alone",
         "state sound Lead\\nline\nstate morvish Morvish pad plugin state 1\nstate other x\n",
         {"state sound Leadline"}},
        {"a size", "size 1180 760\nsize 0 760\nsize 99999 10\n", {"size 1180 760"}},
        {"lines in pieces", "beg", {}},
    };
    for (const auto& c : cases) {
        // A new host and link for each case, so a gesture left open or half a line cannot reach
        // the next one.
        RecordingHost host;
        PluginEditorLink link(host);
        say(link, c.said);
        EXPECT_EQ(host.calls, c.host) << c.what;
    }

    RecordingHost host;
    PluginEditorLink link(host);
    // The cuts fall inside words and inside the number: after "t 8 4" the value must not be taken
    // as 4, because the next piece makes it 40.
    for (const char* piece : {"be", "gin 8\nse", "t 8 4", "0\n", "end 8", "\n"})
        say(link, piece);
    EXPECT_EQ(host.calls, (std::vector<std::string>{"begin 8", "set 8 40", "end 8"}));
    // Lines obeyed so far do not make the window ready; it has to say so itself.
    EXPECT_FALSE(link.Ready());
    say(link, "ready\n");
    EXPECT_TRUE(link.Ready());
}

TEST(PluginEditorLink, WhatTheWindowSaidOrTheUserHoldsIsNotSentBack) {
    RecordingHost host;
    PluginEditorLink link(host);
    drain(link);

    // The host echoes the window's values, late: the field the user holds is not pulled back.
    say(link, "begin 8\nset 8 40\nset 8 41\n");
    link.HostValue(Cutoff, 40.f);
    EXPECT_TRUE(link.Editing(Cutoff));
    EXPECT_EQ(drain(link), "");
    link.HostValue(Cutoff, 41.f);
    say(link, "end 8\n");
    // The gesture is over, so holding the field no longer keeps this back. It is not sent because
    // 41 is what the window set last.
    link.HostValue(Cutoff, 41.f);
    EXPECT_EQ(drain(link), "");

    // A value the window set, waiting to be told back, is not.
    link.HostValue(Pitch, 1.f);
    // The host's 1 is already waiting to go out, and this line makes it needless, since the window
    // now has the same value.
    say(link, "set 9 1\n");
    EXPECT_EQ(drain(link), "");

    // The sound's name is told once; the same name again, one the window gave, or another key,
    // is not.
    link.HostState(PluginState::SoundKey, "Warm");
    EXPECT_EQ(drain(link), "state sound Warm\n");
    link.HostState(PluginState::SoundKey, "Warm");
    link.HostState(PluginState::Key, "Morvish pad plugin state 1\n");
    link.HostState("other", "x");
    say(link, "state sound Lead\n");
    link.HostState(PluginState::SoundKey, "Lead");
    EXPECT_EQ(drain(link), "");
    // A name that differs from the last one known to the window still goes out, so the silence
    // above comes from comparing names.
    link.HostState(PluginState::SoundKey, "Cold");
    EXPECT_EQ(drain(link), "state sound Cold\n");
}

TEST(PluginEditorLink, AWindowThatReadsNothingCostsOneLinePerParameter) {
    RecordingHost host;
    PluginEditorLink link(host);
    // Nothing is drained between rounds, and each value flips between 0 and 1 every round, so a
    // link that queued every change would hold 1000 lines per parameter.
    for (int round = 0; round < 1000; ++round)
        for (int i = 0; i < PluginParameters::FieldCount; ++i)
            link.HostValue(i, float((round + i) % 2));
    const auto sent = lines(drain(link));
    EXPECT_LE(sent.size(), std::size_t(PluginParameters::Count));

    // Half a line written: the rest goes first, then what changed meanwhile.
    link.HostValue(Cutoff, 100.f);
    auto bytes = link.Pending();
    ASSERT_EQ(bytes, "value 8 100\n");
    // Four of the twelve bytes, "valu", are gone, which leaves "e 8 100\n".
    link.Written(4);
    link.HostValue(Cutoff, 101.f);
    // The started line must be finished with its old value. If 101 replaced it, the window would
    // read a line pieced together from two.
    EXPECT_EQ(drain(link), "e 8 100\nvalue 8 101\n");
}

TEST(PluginEditorLink, QuitGoesOutLastAndALostWindowLeavesNoGestureOpen) {
    RecordingHost host;
    PluginEditorLink link(host);
    drain(link);
    link.HostValue(Cutoff, 50.f);
    link.Quit();
    // A second call adds no second "quit", and the value that was waiting still goes out ahead of
    // it.
    link.Quit();
    EXPECT_EQ(drain(link), "value 8 50\nquit\n");

    // The window died in the middle of two drags: both gestures end, nothing more is asked or
    // written.
    RecordingHost dying;
    PluginEditorLink lost(dying);
    drain(lost);
    say(lost, "begin 8\nset 8 40\nbegin 9\n");
    // Leaves a change to a held field behind when the window goes; it must not come out of Pending
    // later.
    lost.HostValue(9, 1.f);
    lost.Lost();
    EXPECT_TRUE(lost.Gone());
    // The two ends come from Lost itself, since the window never sent them. Without them the host
    // would be left with both parameters still being edited.
    EXPECT_EQ(dying.calls,
              (std::vector<std::string>{"begin 8", "set 8 40", "begin 9", "end 8", "end 9"}));
    // Neither line may reach the host: the gesture on 8 is already ended, and a late set would
    // otherwise open a new one.
    say(lost, "set 8 41\nend 8\n");
    lost.HostValue(Cutoff, 60.f);
    EXPECT_EQ(lost.Pending(), "");
    EXPECT_EQ(dying.calls.size(), 5u);
}
