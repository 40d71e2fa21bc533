// The plugin engine against the program's own sending: the bytes of every field, what goes out
// when a host starts, opens a project or asks for the whole sound, the room of a block, the DIN
// cable's pace, the instruments' changes coming back, and the plugin's saved state and
// parameter descriptions.
#include "AllocationCount.h"
#include "plugin/PluginEngine.h"
#include "plugin/PluginParameters.h"
#include "plugin/PluginState.h"

#include "core/OutputPacer.h"
#include "core/ParameterMap.h"
#include "core/ParameterModel.h"
#include "session/Channels.h"
#include "session/Transmitter.h"

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <cctype>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <limits>
#include <set>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace {

using Message = std::array<std::uint8_t, 3>;
using Part = ParameterMap::ChannelBox;

// The usual block length. At 48000 frames a second it lasts about 5.3 ms, less than two sequences
// need on a DIN cable.
constexpr std::uint32_t Frames = 256;
constexpr double Rate = 48000;

// Holds a copy of the bytes, as the pointer given to Write is good only for the call.
struct Written {
    std::uint32_t frame;
    std::vector<std::uint8_t> bytes;
};

// A host's output buffer: what was written, holding `holds` bytes as an LV2 host counts them
// (0: no end).
class Buffer : public PluginEngine::Output {
public:
    explicit Buffer(std::uint32_t holds = 0) : holds_(holds) {}
    // Counts a call that comes after a refusal before looking at the room. A refused message takes
    // no room, so a shorter one could still fit, and the counter shows an engine that goes on
    // trying.
    bool Write(std::uint32_t frame, const std::uint8_t* data, std::uint32_t size) override {
        if (refused)
            ++writesAfterRefusal;
        // The cost of a message is more than its bytes: one of three bytes takes 24. A buffer of
        // 100 therefore holds four of them, 96 in all, and refuses the fifth.
        const auto need = PluginEngine::BufferBytes(size);
        if (holds_ != 0 && used_ + need > holds_) {
            refused = true;
            return false;
        }
        used_ += need;
        written.push_back({frame, {data, data + size}});
        return true;
    }
    std::vector<Written> written;
    bool refused = false;
    int writesAfterRefusal = 0;

private:
    std::uint32_t holds_;
    std::uint32_t used_ = 0;
};

// Keeps the reported moves in the order they came, so a test can check the order as well as the
// values.
class MovedFields : public PluginEngine::Host {
public:
    void ParameterMoved(int index, float value) override { moved.emplace_back(index, value); }
    std::vector<std::pair<int, float>> moved;
};

struct Track {
    std::vector<std::pair<std::uint32_t, std::vector<std::uint8_t>>> messages;
    // The events point into the byte vectors of this track. It must outlive them, and its messages
    // must not change while they are in use.
    std::vector<PluginEngine::Event> events() const {
        std::vector<PluginEngine::Event> e;
        // Bound by reference on purpose: with a copy, the pointer taken below would outlive the
        // bytes it points to.
        for (const auto& [frame, bytes] : messages)
            e.push_back({frame, static_cast<std::uint32_t>(bytes.size()), bytes.data()});
        return e;
    }
};

// One block; the buffer holds `holds` bytes (0: no end).
Buffer run(PluginEngine& engine, std::uint32_t frames = Frames, const Track& track = {},
           PluginEngine::Host* host = nullptr, std::uint32_t holds = 0) {
    Buffer out(holds);
    // The list is kept in a variable so that it lives until Run has returned.
    const auto events = track.events();
    engine.Run(frames, events, out, host);
    return out;
}

// For output made up of three-byte messages only. Another length is reported as a failure and left
// out, so tests that let a SysEx through compare the written bytes themselves.
std::vector<Message> messagesOf(const std::vector<Written>& written) {
    std::vector<Message> m;
    for (const auto& w : written) {
        EXPECT_EQ(w.bytes.size(), 3u);
        if (w.bytes.size() == 3)
            m.push_back({w.bytes[0], w.bytes[1], w.bytes[2]});
    }
    return m;
}
std::vector<Message> messagesOf(const Buffer& out) {
    return messagesOf(out.written);
}

// Every message is part of a whole NRPN sequence: 99, 98, 6 on one channel, one after another.
bool wholeSequences(const std::vector<Message>& m) {
    // A length that is a multiple of three also keeps the look ahead to i + 2 below inside the
    // vector.
    if (m.size() % 3 != 0)
        return false;
    // The status must be a control change, and the same one in all three messages, since a
    // sequence spread over two channels would address no field. The field numbers and values are
    // left to the caller.
    for (std::size_t i = 0; i < m.size(); i += 3)
        if (m[i][1] != Nrpn::ControllerMsb || m[i + 1][1] != Nrpn::ControllerLsb ||
            m[i + 2][1] != Nrpn::ControllerDataEntry || m[i][0] != m[i + 1][0] ||
            m[i][0] != m[i + 2][0] || (m[i][0] & 0xF0) != 0xB0)
            return false;
    return true;
}

// The program's own sending: the parameter model, the parts' channels and the Transmitter,
// recording what it sends.
struct Program {
    ParameterModel model;
    Channels channels;
    std::vector<Message> sent;
    // Declared after the model, the channels and the list, because members are set up in that
    // order and this one refers to all three. The function also holds the address of this object,
    // so a Program must stay where it was made.
    Transmitter transmitter{model, channels, [this](int status, int data1, int data2) {
                                sent.push_back({static_cast<std::uint8_t>(status),
                                                static_cast<std::uint8_t>(data1),
                                                static_cast<std::uint8_t>(data2)});
                            }};

    // Channels 1 to 16.
    explicit Program(int ea1 = 1, int ea1Part2 = 2, int er1 = 10) {
        // The constructor counts channels from 1 as a host shows them, while Channels counts from
        // 0. Channel 10 is stored as 9 and gives the status byte B9.
        channels.set(Part::Ea1Part1, ea1 - 1);
        channels.set(Part::Ea1Part2, ea1Part2 - 1);
        channels.set(Part::Er1, er1 - 1);
    }
    // Sends the field whether or not the value is new, since the transmitter is asked directly.
    // Callers that expect silence for an unchanged value have to compare the model before and
    // after.
    std::vector<Message> Send(int field, int value) {
        sent.clear();
        model.set(field, value, ChangeOrigin::Instrument);
        transmitter.Send(field);
        return sent;
    }
    // Sends what the model holds at this moment, so a test must first bring the model to the
    // values it gave the engine.
    std::vector<Message> SendAll() {
        sent.clear();
        transmitter.SendAll();
        return sent;
    }
    // A field's address comes from two places: the upper half belongs to its group, the lower half
    // to the field itself.
    int msbOf(int field) const { return model.groupDef(model.groupOf(field)).msb; }
    int lsbOf(int field) const { return model.def(field).lsb; }
    Part partOf(int field) const { return model.groupDef(model.groupOf(field)).channelBox; }
};

// A field of `part` with `items` entries in its list (any count when 0).
int fieldOf(const Program& program, Part part, int items = 0) {
    for (int f = 0; f < ParameterModel::Count; ++f)
        if (program.partOf(f) == part && (items == 0 || program.model.itemCount(f) == items))
            return f;
    // The failure is recorded but the test goes on, so a valid index is returned to keep later
    // lookups in range.
    ADD_FAILURE() << "no such field";
    return 0;
}

// Takes the channels from 1 to 16 as the constructor of Program does, so the same three numbers
// set up both sides alike.
void setChannels(PluginEngine& engine, int ea1, int ea1Part2, int er1) {
    engine.SetParameter(PluginParameters::ChannelEa1Part1, float(ea1));
    engine.SetParameter(PluginParameters::ChannelEa1Part2, float(ea1Part2));
    engine.SetParameter(PluginParameters::ChannelEr1, float(er1));
}

// --- Every field's bytes -----------------------------------------------------------------

TEST(PluginEngineFields, EveryFieldAndValueSendsExactlyWhatTheProgramSends) {
    const std::array<std::array<int, 3>, 2> channelSets{{{1, 2, 10}, {16, 5, 3}}};
    for (const auto& ch : channelSets) {
        Program program(ch[0], ch[1], ch[2]);
        PluginEngine engine(Rate);
        setChannels(engine, ch[0], ch[1], ch[2]);
        // This first block takes the values set so far as the starting state. Without it the first
        // change below would count as such a starting value and would not be sent.
        ASSERT_TRUE(run(engine).written.empty());
        for (int field = 0; field < PluginParameters::FieldCount; ++field) {
            const int items = program.model.itemCount(field);
            // Each differs from the one before, so that each is a change; some lie outside the
            // list or between its entries.
            std::vector<float> values{float(items - 1), 0.0f, float(items + 5), -3.0f, 0.6f};
            // An entry in the middle, 0.4 above a whole number to test rounding: with 128 entries
            // 64.4 gives 64. In a list of two it would be 1.4, which rounds to the 1 that 0.6 has
            // already set.
            if (items > 2)
                values.push_back(float(items / 2) + 0.4f);
            values.push_back(std::numeric_limits<float>::infinity());
            for (const float v : values) {
                // lround gives no usable result for infinity, so the program gets a number far
                // past the list instead. Both sides must end at the last entry.
                const int asWritten = std::isinf(v) ? items + 1000 : int(std::lround(v));
                // Read before Send, which changes the model. In a list of two, for example, 0.6
                // already sets the last entry, so infinity changes nothing and the engine must
                // stay silent.
                const int before = program.model.value(field);
                auto expected = program.Send(field, asWritten);
                if (program.model.value(field) == before)
                    expected.clear(); // no change: nothing to send
                engine.SetParameter(field, v);
                const Buffer out = run(engine);
                EXPECT_EQ(messagesOf(out), expected) << "field " << field << " value " << v;
                for (const auto& w : out.written)
                    EXPECT_EQ(w.frame, 0u);
                // The engine must give back the rounded and clamped value, not the one it was
                // handed.
                EXPECT_EQ(engine.Parameter(field), float(program.model.value(field)));
            }
            // NaN is no value: the field keeps its own and nothing goes out.
            const float before = engine.Parameter(field);
            // NaN compares false with everything, so a plain clamp could let it through to the
            // conversion to an integer.
            engine.SetParameter(field, std::numeric_limits<float>::quiet_NaN());
            EXPECT_EQ(engine.Parameter(field), before);
            EXPECT_TRUE(run(engine).written.empty()) << "field " << field;
        }
    }
}

TEST(PluginEngineFields, ChannelsAndSwitchesAreClampedIntoTheirRanges) {
    PluginEngine engine(Rate);
    // 7.4 goes to the nearest channel. The two values of 1e30 do not fit an int, so they must be
    // brought into the range while they are still floats.
    const std::array<std::pair<float, float>, 5> cases{
        {{0.0f, 1.0f}, {40.0f, 16.0f}, {7.4f, 7.0f}, {-1e30f, 1.0f}, {1e30f, 16.0f}}};
    for (const auto& [given, kept] : cases) {
        engine.SetParameter(PluginParameters::ChannelEr1, given);
        EXPECT_EQ(engine.Parameter(PluginParameters::ChannelEr1), kept) << given;
    }
    engine.SetParameter(PluginParameters::DinSpeed, 3.0f);
    EXPECT_EQ(engine.Parameter(PluginParameters::DinSpeed), 1.0f);
    engine.SetParameter(PluginParameters::SendOnOpen, -2.0f);
    EXPECT_EQ(engine.Parameter(PluginParameters::SendOnOpen), 0.0f);
    // Outside the parameters: nothing happens.
    engine.SetParameter(-1, 1.0f);
    engine.SetParameter(PluginParameters::Count, 1.0f);
    // An index just past the last parameter reads as 0 and must not reach beyond the table.
    EXPECT_EQ(engine.Parameter(PluginParameters::Count), 0.0f);
}

// --- When a host starts, opens a project or asks -----------------------------------------

TEST(PluginEngineOpen, NothingGoesOutForTheValuesAHostStartsWithOrPutsBack) {
    Program program;
    const int field = 9;
    PluginEngine engine(Rate);
    // Set before the first block: the values a host starts with.
    engine.SetParameter(field, 100.0f);
    engine.SetParameter(field + 1, 3.0f);
    EXPECT_TRUE(run(engine).written.empty());
    EXPECT_EQ(engine.Waiting(), 0);

    // Started again with other values.
    engine.SetParameter(field, 20.0f);
    // The change to 20 is already waiting here. Activate drops it and takes the current values as
    // the new start, so the next block is empty.
    engine.Activate();
    EXPECT_TRUE(run(engine).written.empty());

    // A project put back without "send when it opens".
    engine.SetParameter(PluginParameters::SendOnOpen, 0.0f);
    engine.SetParameter(field, 30.0f);
    engine.Restored();
    EXPECT_TRUE(run(engine).written.empty());

    // What changes after that goes out as usual.
    engine.SetParameter(field, 31.0f);
    // Only this one field goes out. The values 20 and 30 that it held in between must not follow
    // later.
    EXPECT_EQ(messagesOf(run(engine)), program.Send(field, 31));
}

TEST(PluginEngineOpen, AProjectThatOpensSendsItsWholeSoundOnceInWindowOrder) {
    Program program(3, 4, 11);
    PluginEngine engine(Rate);
    // Gets the first block out of the way, so that the whole sound seen below comes from Restored
    // and not from the engine's start.
    run(engine);
    setChannels(engine, 3, 4, 11);
    for (const int field : {0, 9, 57, 115}) {
        const int value = program.model.itemCount(field) - 1;
        engine.SetParameter(field, float(value));
        // The same values go into the program's model, from which the expected sound is read. The
        // fields chosen include the first and the last of the 116.
        program.model.set(field, value, ChangeOrigin::Instrument);
    }
    engine.Restored(); // "send when it opens" is on by default
    const Buffer out = run(engine);
    EXPECT_EQ(messagesOf(out), program.SendAll());
    // 116 fields of three messages each make 348. The four changed fields were also waiting
    // singly, and this count shows that they do not go out twice.
    EXPECT_EQ(out.written.size(), 3u * PluginParameters::FieldCount);
    EXPECT_TRUE(run(engine).written.empty());
}

TEST(PluginEngineOpen, SendAllSendsTheWholeSoundOnceWithTheLatestValues) {
    Program program;
    PluginEngine engine(Rate);
    run(engine);
    // Leaves a single change waiting when the whole sound is asked for. It must go out within the
    // whole, with 17, and not once more by itself.
    engine.SetParameter(40, 17.0f);
    program.model.set(40, 17, ChangeOrigin::Instrument);
    engine.SetParameter(PluginParameters::SendAll, 1.0f);
    EXPECT_EQ(engine.Parameter(PluginParameters::SendAll), 0.0f); // a trigger holds nothing
    EXPECT_EQ(messagesOf(run(engine)), program.SendAll());
    EXPECT_TRUE(run(engine).written.empty());
    // A trigger's release sends nothing.
    engine.SetParameter(PluginParameters::SendAll, 0.0f);
    EXPECT_TRUE(run(engine).written.empty());
}

// A block of no frames has no frame at which a message could be placed, so whatever is waiting has
// to survive it, both a single change and a whole sound.
TEST(PluginEngineOpen, ABlockOfNoFramesWritesNothingAndWhatWaitsGoesInTheNext) {
    Program program;
    PluginEngine engine(Rate);
    run(engine);
    engine.SetParameter(5, 12.0f);
    EXPECT_TRUE(run(engine, 0).written.empty());
    EXPECT_EQ(messagesOf(run(engine)), program.Send(5, 12));

    engine.Restored();
    EXPECT_TRUE(run(engine, 0).written.empty());
    EXPECT_EQ(messagesOf(run(engine)), program.SendAll());
}

// --- The room of a block -----------------------------------------------------------------

TEST(PluginEngineRoom, ASmallBufferTakesWholeSequencesOldestFirstWithTheLatestValue) {
    Program program;
    PluginEngine engine(Rate);
    // The engine plans with this number of bytes. A second sequence would need 144, so it is put
    // off to the next block as a whole.
    engine.SetOutputCapacity(100); // one sequence (72 bytes) a block
    run(engine);
    engine.SetParameter(10, 1.0f);
    engine.SetParameter(3, 2.0f);
    engine.SetParameter(50, 3.0f);
    // Field 10 goes first because it was set first. The order is that of the changes, not of the
    // field numbers.
    EXPECT_EQ(messagesOf(run(engine)), program.Send(10, 1));
    // Changed again while waiting: they keep their places and go with the new values.
    engine.SetParameter(50, 4.0f);
    engine.SetParameter(3, 5.0f);
    // Field 50 was the first to be changed again, yet 3 still goes before it, because it has
    // waited longer.
    EXPECT_EQ(messagesOf(run(engine)), program.Send(3, 5));
    EXPECT_EQ(messagesOf(run(engine)), program.Send(50, 4));
    EXPECT_TRUE(run(engine).written.empty());

    // The track's messages have their room first: two notes (48 bytes) leave no room.
    engine.SetParameter(7, 9.0f);
    // The two notes leave 52 of the 100 bytes, less than the 72 that a sequence needs, so field 7
    // waits for the next block.
    Track notes{{{0, {0x90, 60, 100}}, {10, {0x80, 60, 0}}}};
    const Buffer withNotes = run(engine, Frames, notes);
    ASSERT_EQ(withNotes.written.size(), 2u);
    EXPECT_EQ(withNotes.written[0].bytes, notes.messages[0].second);
    EXPECT_EQ(engine.Waiting(), 1);
    EXPECT_EQ(messagesOf(run(engine)), program.Send(7, 9));
}

// Here the engine has not been told the size of the buffer and learns of the limit only when a
// write is refused. A sequence counts as sent once all three of its messages have been taken.
TEST(PluginEngineRoom, ARefusedWriteEndsTheBlockAndItsSequenceGoesWholeLater) {
    Program program;
    PluginEngine engine(Rate);
    run(engine);
    engine.SetParameter(20, 1.0f);
    engine.SetParameter(21, 2.0f);
    engine.SetParameter(22, 3.0f);
    // The host's buffer holds four messages: one sequence and the start of the next.
    const Buffer first = run(engine, Frames, {}, nullptr, 100);
    EXPECT_TRUE(first.refused);
    EXPECT_EQ(first.writesAfterRefusal, 0);
    auto expected = program.Send(20, 1);
    // The fourth and last message that fits is the first of field 21. Its data byte never arrives,
    // so the instrument has not taken the value yet.
    expected.push_back(program.Send(21, 2)[0]);
    EXPECT_EQ(messagesOf(first), expected);
    // Field 21 still counts as waiting beside 22, since its sequence was cut short.
    EXPECT_EQ(engine.Waiting(), 2);
    // The one cut short goes again whole, before the one after it.
    auto rest = program.Send(21, 2);
    const auto last = program.Send(22, 3);
    rest.insert(rest.end(), last.begin(), last.end());
    EXPECT_EQ(messagesOf(run(engine)), rest);

    // A buffer filled by the track's messages: the sequence waits.
    engine.SetParameter(23, 4.0f);
    Track notes;
    // Five notes of 24 bytes need 120, so the fifth is refused. The engine must then stop, without
    // trying to place its own sequence.
    for (std::uint8_t n = 0; n < 5; ++n)
        notes.messages.push_back({0, {0x90, std::uint8_t(60 + n), 100}});
    const Buffer full = run(engine, Frames, notes, nullptr, 100);
    EXPECT_EQ(full.written.size(), 4u);
    EXPECT_EQ(full.writesAfterRefusal, 0);
    EXPECT_EQ(messagesOf(run(engine)), program.Send(23, 4));
}

// --- The DIN cable's pace ----------------------------------------------------------------

struct Timed {
    double frame; // from the first block's start
    Message message;
};

// Runs blocks of `frames` until nothing waits; the messages with their times.
std::vector<Timed> runUntilSent(PluginEngine& engine, std::uint32_t frames, int* blocks) {
    // The limit on the number of blocks ends the loop even if the engine never finishes. In that
    // case the comparison of the messages fails, instead of the test hanging.
    std::vector<Timed> all;
    for (*blocks = 0; *blocks < 100000; ++*blocks) {
        const Buffer out = run(engine, frames);
        const auto messages = messagesOf(out);
        EXPECT_TRUE(wholeSequences(messages)) << "block " << *blocks;
        for (std::size_t i = 0; i < messages.size(); ++i) {
            EXPECT_LT(out.written[i].frame, frames);
            if (i > 0) {
                EXPECT_GE(out.written[i].frame, out.written[i - 1].frame);
            }
            // Turns the place within the block into a time from the start. In blocks of 256, frame
            // 10 of the third block is 2 * 256 + 10 = 522.
            all.push_back({double(*blocks) * frames + out.written[i].frame, messages[i]});
        }
        // Nothing waiting is not enough: a block that sends something must have been seen, so that
        // the loop does not stop before the request has been taken up. The break skips the loop's
        // own step, so the count is raised here.
        if (engine.Waiting() == 0 && !messages.empty()) {
            ++*blocks;
            break;
        }
    }
    return all;
}

// The times are compared with the wire time of the bytes, and the result must not depend on how
// the host divides time into blocks.
TEST(PluginEngineDin, AWholeSoundGoesAtTheCablesPaceInAnyBlockSize) {
    const double perByte =
        Rate * std::chrono::duration<double>(OutputPacer::WireTimePerByte).count();
    // Three messages of three bytes make nine bytes. At 0.328 ms a byte that is 2.952 ms, or about
    // 141.7 frames.
    const double perSequence = 9 * perByte;
    const double wholeMs = 116 * 9 * 0.328; // 342.4 ms
    Program program;
    // 32 frames are far shorter than a sequence, so many blocks stay empty and the pace must carry
    // over from block to block. 1024 frames have room for the start of several.
    for (const std::uint32_t frames : {32u, 256u, 1024u}) {
        PluginEngine engine(Rate);
        run(engine);
        engine.SetParameter(PluginParameters::DinSpeed, 1.0f);
        engine.SetParameter(PluginParameters::SendAll, 1.0f);
        int blocks = 0;
        const auto sent = runUntilSent(engine, frames, &blocks);
        std::vector<Message> messages;
        for (const auto& t : sent)
            messages.push_back(t.message);
        ASSERT_EQ(messages, program.SendAll()) << frames;

        // Each sequence starts when the one before has left the wire.
        for (std::size_t k = 0; k < PluginParameters::FieldCount; ++k)
            EXPECT_NEAR(sent[3 * k].frame, double(k) * perSequence, 1.0)
                << "sequence " << k << ", blocks of " << frames;
        // The third message from the end starts the last sequence. Adding the length of one
        // sequence gives the time when its last byte has left the cable.
        const double endMs = (sent[sent.size() - 3].frame + perSequence) / Rate * 1000;
        EXPECT_NEAR(endMs, wholeMs, 0.1) << frames;

        // No 100 ms holds more than a DIN cable carries.
        const double window = Rate * 0.1;
        std::size_t from = 0;
        for (std::size_t i = 0; i < sent.size(); ++i) {
            // Moves the start of the window forward until the messages from there to i lie less
            // than 100 ms apart. This works because the times do not go backwards.
            while (sent[i].frame - sent[from].frame >= window)
                ++from;
            // Counts three bytes for each message in the window. At 0.328 ms a byte, 100 ms of
            // cable time is about 305 bytes.
            EXPECT_LE(int(3 * (i - from + 1)), OutputPacer::MaxBytesPerWindow);
        }
    }

    // Off: the whole sound in the first block.
    PluginEngine fast(Rate);
    run(fast);
    fast.SetParameter(PluginParameters::SendAll, 1.0f);
    // All 348 messages must fit into one block of 256 frames, so several of them share a frame.
    EXPECT_EQ(messagesOf(run(fast)), program.SendAll());
}

// --- The instruments' changes coming back, the track's messages through -----------------

TEST(PluginEngineMidiIn, AnInstrumentsSequenceMovesItsFieldAndTheRestPassesAtItsFrames) {
    Program program(1, 2, 10);
    PluginEngine engine(Rate);
    run(engine);
    const int er1Field = fieldOf(program, Part::Er1);
    const int part2Field = fieldOf(program, Part::Ea1Part2);
    // A list of two entries, to see what becomes of a value that lies beyond its end.
    const int offOn = fieldOf(program, Part::Ea1Part1, 2);
    // Builds the three messages that set a field: the upper and lower half of its address, then
    // the value. The channel is in the status byte, so the caller decides whether a part listens
    // there.
    auto sequence = [&](std::uint8_t status, int field, int value) {
        return std::array<std::vector<std::uint8_t>, 3>{
            {{status, 99, std::uint8_t(program.msbOf(field))},
             {status, 98, std::uint8_t(program.lsbOf(field))},
             {status, 6, std::uint8_t(value)}}};
    };
    Track track;
    track.messages.push_back({2, {0x90, 60, 100}});
    for (const auto& m : sequence(0xB9, er1Field, 77)) // the ER-1 on channel 10
        track.messages.push_back({10, m});
    track.messages.push_back({20, {0xB0, 7, 64}});      // a volume: passes
    for (const auto& m : sequence(0xB1, part2Field, 5)) // EA-1 Part 2 on channel 2
        track.messages.push_back({25, m});
    // 127 is outside a list of two entries, and the model brings it to 1. The engine must report
    // the same to the host.
    for (const auto& m : sequence(0xB0, offOn, 127))
        track.messages.push_back({28, m});
    // The address is that of the ER-1 field used above, but on another channel. If it were taken
    // by mistake, the field would end at 55 instead of 77.
    const auto other = sequence(0xB4, er1Field, 55); // channel 5 is no part's: passes
    track.messages.push_back({30, other[0]});
    track.messages.push_back({31, other[1]});
    track.messages.push_back({32, other[2]});
    track.messages.push_back({40, {0x80, 60, 0}});
    track.messages.push_back({41, {0xF0, 0x7E, 0x7F, 0x06, 0x01, 0xF7}}); // a SysEx: passes

    MovedFields host;
    const Buffer out = run(engine, Frames, track, &host);
    // Places in the track: 0 is the note, 4 the volume, 11 to 13 the sequence on channel 5, 14 the
    // note's end and 15 the SysEx. The nine messages left out are the three sequences that were
    // taken.
    const std::vector<std::size_t> passing{0, 4, 11, 12, 13, 14, 15};
    ASSERT_EQ(out.written.size(), passing.size());
    for (std::size_t i = 0; i < passing.size(); ++i) {
        EXPECT_EQ(out.written[i].frame, track.messages[passing[i]].first);
        EXPECT_EQ(out.written[i].bytes, track.messages[passing[i]].second);
    }
    // As the program takes them.
    program.model.set(er1Field, 77, ChangeOrigin::Instrument);
    program.model.set(part2Field, 5, ChangeOrigin::Instrument);
    program.model.set(offOn, 127, ChangeOrigin::Instrument);
    // The expected list holds one entry for each sequence, in the order of arrival. The values are
    // read from the model so that its clamping applies.
    const std::vector<std::pair<int, float>> moved{
        {er1Field, float(program.model.value(er1Field))},
        {part2Field, float(program.model.value(part2Field))},
        {offOn, float(program.model.value(offOn))}};
    EXPECT_EQ(host.moved, moved);
    for (const auto& [field, value] : moved)
        EXPECT_EQ(engine.Parameter(field), value);
    // The instruments hold them: nothing goes back.
    EXPECT_TRUE(run(engine).written.empty());
    EXPECT_EQ(engine.Waiting(), 0);
}

// Mixes notes from the track with a whole sound, once as fast as possible and once at the cable's
// pace, and takes the output apart again to check each stream by itself.
TEST(PluginEngineMidiIn, TheBlocksMessagesAreInTimeOrderAndNoSequenceIsParted) {
    Program program;
    for (const bool paced : {false, true}) {
        PluginEngine engine(Rate);
        run(engine);
        engine.SetParameter(PluginParameters::DinSpeed, paced ? 1.0f : 0.0f);
        engine.SetParameter(PluginParameters::SendAll, 1.0f);
        std::vector<Message> sent;
        // The first block runs in any case, as the request may not show as waiting before a block
        // has seen it. At the cable's pace 116 sequences take about 65 blocks, far below the limit
        // of 2000.
        for (int block = 0; block < 2000 && (block == 0 || engine.Waiting() > 0); ++block) {
            Track track;
            // Out of order and past the block's end, as a careless host might give them.
            for (const std::uint32_t frame : {40u, 141u, 90u, 300u})
                track.messages.push_back({frame, {0x90, std::uint8_t(frame % 128), 1}});
            const Buffer out = run(engine, Frames, track);
            std::vector<Message> ours;
            std::size_t note = 0;
            for (std::size_t i = 0; i < out.written.size(); ++i) {
                const auto& w = out.written[i];
                const std::uint32_t before = i > 0 ? out.written[i - 1].frame : 0;
                ASSERT_LT(w.frame, Frames);
                ASSERT_GE(w.frame, before) << "block " << block;
                // The notes have the status 0x90 and the engine's own messages are control
                // changes, so the first byte is enough to tell them apart.
                if (w.bytes[0] != 0x90) {
                    ours.push_back({w.bytes[0], w.bytes[1], w.bytes[2]});
                    continue;
                }
                ASSERT_LT(note, track.messages.size());
                // The notes must come out in the order given, not sorted by frame. Their note
                // numbers, 40, 13, 90 and 44, differ, so a swap would show in the bytes.
                const auto& [frame, bytes] = track.messages[note++];
                EXPECT_EQ(w.bytes, bytes);
                // A frame past the end moves to the last one, 300 to 255. Without pacing the four
                // notes land on 40, 141, 141 and 255, because the one meant for 90 comes after 141
                // and time may not run backwards.
                const std::uint32_t own = std::min(frame, Frames - 1);
                if (paced) // it may wait for a sequence on the wire to end
                    EXPECT_GE(w.frame, own);
                else
                    EXPECT_EQ(w.frame, std::max(own, before));
            }
            EXPECT_EQ(note, track.messages.size()) << "block " << block;
            EXPECT_TRUE(wholeSequences(ours)) << "block " << block;
            sent.insert(sent.end(), ours.begin(), ours.end());
        }
        // Collected over all the blocks, the engine's messages must make up the sound once, with
        // nothing lost or repeated at the borders between blocks.
        EXPECT_EQ(sent, program.SendAll()) << (paced ? "paced" : "not paced");
    }
}

// --- The saved state ---------------------------------------------------------------------

TEST(PluginStateText, WhatIsWrittenReadsBack) {
    for (const int version : {1, 2, 99}) {
        // The state holds just a version number. 99 stands for a later version and must be kept as
        // it is, not brought down to a known one.
        const PluginState::State state{version};
        const auto text = PluginState::Write(state);
        EXPECT_EQ(text, "Morvish pad plugin state " + std::to_string(version) + "\n");
        EXPECT_EQ(PluginState::Read(text), state) << text;
    }
}

TEST(PluginStateText, ADamagedLaterOrHandEditedTextGivesWhatItCan) {
    // The state to fall back on. Its version, 3, is in none of the readable rows, so the result
    // shows whether the text was used or refused.
    const PluginState::State base{3};
    struct Case {
        std::string text;
        int version;
    };
    // The number must follow the fixed words on the very first line, be above zero, fit an int and
    // end the line. What stands on later lines is passed over, so version 7 is read in spite of
    // its unknown entries.
    const std::vector<Case> cases{
        {"", 3},
        {"garbage", 3},
        {std::string("\0\0\0", 3), 3},
        {"Morvish pad plugin state 1\n", 1},
        {"Morvish pad plugin state 1", 1},
        {"Morvish pad plugin state 1\r\nsound=Lead\r\n", 1},
        {"Morvish pad plugin state 7\nsound=Later\ncolour=red\n", 7},
        {"Morvish pad plugin state 0\n", 3},
        {"Morvish pad plugin state -3\n", 3},
        {"Morvish pad plugin state two\n", 3},
        {"Morvish pad plugin state 99999999999999\n", 3},
        {"Morvish pad plugin state 2x\n", 3},
        {"\nMorvish pad plugin state 5\n", 3},
    };
    for (const auto& c : cases)
        EXPECT_EQ(PluginState::Read(c.text, base).version, c.version) << c.text;
}

TEST(PluginStateText, ASoundsNameIsOneLineOfPrintableText) {
    struct Case {
        std::string text, name;
    };
    // Control characters, line breaks and the delete character are taken out without a blank in
    // their place, so "two" and "lines" run together. Accented letters pass, and a text of 300
    // letters is cut at 256.
    const std::vector<Case> cases{
        {"", ""},
        {"Bass 1", "Bass 1"},
        {"Ünïcødé pad", "Ünïcødé pad"},
        {"a=b=c", "a=b=c"},
        {"two\nlines\r\tand\x7f more", "twolinesand more"},
        {std::string(300, 'y'), std::string(256, 'y')},
    };
    for (const auto& c : cases)
        EXPECT_EQ(PluginState::SoundName(c.text), c.name) << c.text;
}

// --- The parameters a host shows ---------------------------------------------------------

bool isLv2Symbol(const std::string& s) {
    // The empty check has to come first, since s[0] is read after it. The cast is needed because
    // isalpha is not defined for negative values, which a plain char can have.
    if (s.empty() || !(std::isalpha(static_cast<unsigned char>(s[0])) || s[0] == '_'))
        return false;
    // What isalnum accepts depends on the locale, so bytes from 0x80 up are refused by themselves.
    for (const unsigned char c : s)
        if (!(std::isalnum(c) || c == '_') || c >= 0x80)
            return false;
    return true;
}

// Hosts store and find parameters by these symbols, so two that are alike, or a character that LV2
// does not allow, would break a saved project.
TEST(PluginParameterList, NamesAndSymbolsAreUniqueAndSymbolsAreLv2Symbols) {
    const auto& all = PluginParameters::All();
    ASSERT_EQ(all.size(), std::size_t(PluginParameters::Count));
    std::set<std::string> names, symbols;
    for (const auto& d : all) {
        // insert gives false as its second result when the text is already in the set, so the
        // first repeated name is reported.
        EXPECT_TRUE(names.insert(d.name).second) << d.name;
        EXPECT_TRUE(symbols.insert(d.symbol).second) << d.symbol;
        EXPECT_TRUE(isLv2Symbol(d.symbol)) << d.symbol;
        EXPECT_EQ(d.symbol, PluginParameters::Symbol(d.name));
        EXPECT_LE(d.minimum, d.standard) << d.name;
        EXPECT_LE(d.standard, d.maximum) << d.name;
    }
    EXPECT_EQ(all[9].name.substr(0, 5), "EA-1 ");
    // Letters become lower case, and a run of other characters becomes one underscore, dropped at
    // either end. A leading digit gets an underscore in front. In "Ünï" only the n is left, as the
    // accented letters count as other characters.
    const std::vector<std::pair<std::string, std::string>> symbolCases{
        {"EA-1 Part 1 cutoff", "ea_1_part_1_cutoff"},
        {"1st -- two  ", "_1st_two"},
        {"  S&&H (mod)", "s_h_mod"},
        {"Ünï", "n"},
        {"", ""}};
    for (const auto& [name, symbol] : symbolCases)
        EXPECT_EQ(PluginParameters::Symbol(name), symbol) << name;
}

// The list handed to hosts must follow the model field by field, since the engine uses the same
// index for both.
TEST(PluginParameterList, FieldsAreTheModelsFieldsWithTheirListsAndStartValues) {
    const ParameterModel model;
    const auto& all = PluginParameters::All();
    for (int f = 0; f < PluginParameters::FieldCount; ++f) {
        const auto& d = all[std::size_t(f)];
        const int items = model.itemCount(f);
        const auto& group = model.groupDef(model.groupOf(f));
        EXPECT_EQ(d.kind, PluginParameters::Kind::Field);
        EXPECT_EQ(d.name, std::string(group.caption) + ' ' + std::string(model.def(f).label));
        EXPECT_EQ(d.minimum, 0) << d.name;
        // The values are positions in the field's list, so a list of 128 entries runs from 0 to
        // 127.
        EXPECT_EQ(d.maximum, items - 1) << d.name;
        EXPECT_EQ(d.standard, model.value(f)) << d.name;
        EXPECT_TRUE(d.automatable);
        // A list of words has a name for each entry; a list of numbers shows the numbers.
        const bool words = !model.itemText(f, 0).front().isDigit();
        if (words) {
            // Stops the test if the count is wrong, because the loop below would otherwise read
            // past the end of the names.
            ASSERT_EQ(d.valueNames.size(), std::size_t(items)) << d.name;
            for (int i = 0; i < items; ++i)
                EXPECT_EQ(d.valueNames[std::size_t(i)], model.itemText(f, i).toStdString());
        } else {
            EXPECT_TRUE(d.valueNames.empty()) << d.name;
        }
    }
    const std::array<std::pair<int, int>, 3> channels{{{PluginParameters::ChannelEa1Part1, 1},
                                                       {PluginParameters::ChannelEa1Part2, 2},
                                                       {PluginParameters::ChannelEr1, 10}}};
    for (const auto& [index, standard] : channels) {
        EXPECT_EQ(all[std::size_t(index)].kind, PluginParameters::Kind::Channel);
        EXPECT_EQ(all[std::size_t(index)].standard, standard);
        EXPECT_EQ(all[std::size_t(index)].minimum, 1);
        EXPECT_EQ(all[std::size_t(index)].maximum, 16);
    }
    EXPECT_EQ(all[PluginParameters::SendOnOpen].standard, 1);
    EXPECT_FALSE(all[PluginParameters::SendOnOpen].automatable);
    EXPECT_EQ(all[PluginParameters::SendAll].kind, PluginParameters::Kind::Trigger);
    EXPECT_EQ(all[PluginParameters::DinSpeed].standard, 0);
    // The engine starts at the same values.
    const PluginEngine engine(Rate);
    // The trigger is left out because it holds no value that could be compared with its start.
    for (int i = 0; i < PluginParameters::Count; ++i)
        if (i != PluginParameters::SendAll) {
            EXPECT_EQ(engine.Parameter(i), float(all[std::size_t(i)].standard)) << i;
        }
}

// --- The audio thread's work allocates nothing ------------------------------------------

// A host's buffer and host that keep only counts.
class Counts : public PluginEngine::Output, public PluginEngine::Host {
public:
    // Counts the attempt before judging it, so refused messages are part of the count as well.
    bool Write(std::uint32_t, const std::uint8_t*, std::uint32_t) override {
        return ++messages <= limit;
    }
    void ParameterMoved(int, float) override { ++moved; }
    int messages = 0;
    // Large enough that no run here reaches it, which makes it a buffer without an end.
    int limit = 1 << 30;
    int moved = 0;
};

// An allocation may wait for a lock or for the system, which an audio thread cannot afford. The
// loop goes through the different paths of the engine while allocations are being counted.
TEST(PluginEngineRealtime, RunAndSetParameterAllocateNothing) {
    PluginEngine engine(Rate);
    const Program program;
    const int er1Field = fieldOf(program, Part::Er1);
    std::array<std::uint8_t, 3> note{0x90, 60, 100};
    const std::array<std::array<std::uint8_t, 3>, 3> fromInstrument{
        {{0xB9, 99, std::uint8_t(program.msbOf(er1Field))},
         {0xB9, 98, std::uint8_t(program.lsbOf(er1Field))},
         {0xB9, 6, 5}}};
    // Built before the counting starts, so that the test's own setup is not counted. The last
    // event lies past the end of a block of 256 frames, to take that path too.
    std::array<PluginEngine::Event, 5> events{{{0, 3, note.data()},
                                               {3, 3, fromInstrument[0].data()},
                                               {4, 3, fromInstrument[1].data()},
                                               {5, 3, fromInstrument[2].data()},
                                               {300, 3, note.data()}}};
    Counts counts;
    AllocationCount::Watch(true);
    // Checks the counter first: if it saw nothing here, the zero expected at the end would prove
    // nothing. The volatile pointer keeps the compiler from removing the pair of new and delete.
    std::vector<int>* volatile seen = new std::vector<int>(10);
    delete seen;
    AllocationCount::Watch(false);
    ASSERT_GE(AllocationCount::Seen(), 1) << "the count sees no allocation";
    AllocationCount::Reset();
    AllocationCount::Watch(true);
    for (int round = 0; round < 40; ++round) {
        // The value depends on the round as well as on the field, so each round brings changes
        // that have to be sent.
        for (int f = 0; f < PluginParameters::FieldCount; ++f)
            engine.SetParameter(f, float((round + f) % 3));
        engine.SetParameter(PluginParameters::SendAll, float(round % 2));
        engine.SetParameter(PluginParameters::DinSpeed, float(round % 2));
        if (round % 5 == 0)
            engine.Restored();
        if (round % 7 == 0)
            engine.Activate();
        // The limit is relative to the messages counted so far, so in every third round the buffer
        // takes ten more and then refuses.
        counts.limit = round % 3 == 0 ? counts.messages + 10 : 1 << 30; // a buffer that fills
        // Every fourth round has no frames. The same object serves as buffer and as host, so
        // neither side of the test allocates.
        engine.Run(round % 4 == 0 ? 0 : Frames, events, counts, &counts);
    }
    AllocationCount::Watch(false);
    EXPECT_EQ(AllocationCount::Seen(), 0);
    // These two counts show that the rounds sent messages and moved fields. Without them an engine
    // that did nothing would pass.
    EXPECT_GT(counts.messages, 0);
    EXPECT_GT(counts.moved, 0);
}

// --- Threads -----------------------------------------------------------------------------

// A host's other thread sets values, starts again and asks for the whole sound while the audio
// thread runs blocks: every block holds whole sequences only, and once the other thread stops,
// the instruments hear every field's last value.
TEST(PluginEngineThreads, ParametersSetFromAnotherThreadWhileBlocksRun) {
    PluginEngine engine(Rate);
    // Runs before the thread starts, so that whatever the thread sets counts as a change and not
    // as a starting value.
    run(engine);
    std::atomic<bool> done{false};
    // A plain array is enough: the other thread writes it, and it is read here only after join.
    std::array<int, PluginParameters::FieldCount> lastSet{};
    std::thread host([&] {
        for (int i = 0; i < 20000; ++i) {
            // 7 and 116 have no common factor, so stepping by 7 reaches every field before one
            // comes round again.
            const int field = (i * 7) % PluginParameters::FieldCount;
            engine.SetParameter(field, float(i % 5));
            if (i % 997 == 0)
                engine.SetParameter(PluginParameters::SendAll, 1.0f);
            // Happens at 0, 4001, 8002, 12003 and 16004, which sets the pace to off, on, off, on
            // and off while messages are waiting.
            if (i % 4001 == 0)
                engine.SetParameter(PluginParameters::DinSpeed, float((i / 4001) % 2));
            (void)engine.Parameter(field);
        }
        for (int f = 0; f < PluginParameters::FieldCount; ++f) {
            // Gives 1, 4, 3 and 2 for the first four fields and so on. Some lie beyond a short
            // list, which the comparison at the end allows for.
            lastSet[std::size_t(f)] = (f * 3) % 4 + 1;
            engine.SetParameter(f, float(lastSet[std::size_t(f)]));
        }
        // The pace is turned off before the flag is set, so that one last block can hold
        // everything that still waits.
        engine.SetParameter(PluginParameters::DinSpeed, 0.0f);
        done.store(true);
    });
    Program program;
    std::array<int, PluginParameters::FieldCount> heard{};
    auto take = [&](const Buffer& out) {
        const auto messages = messagesOf(out);
        EXPECT_TRUE(wholeSequences(messages));
        // The bound guards the look ahead when a sequence is incomplete, since the check above
        // reports that but does not stop.
        for (std::size_t i = 0; i + 2 < messages.size(); i += 3) {
            // The two address bytes are enough to find the field, because no two fields share an
            // address, whatever the channel.
            const int field = program.model.tweakByNrpn(messages[i][2], messages[i + 1][2]);
            ASSERT_NE(field, ParameterModel::None);
            // A later value overwrites an earlier one, so in the end each entry holds what the
            // instrument heard last.
            heard[std::size_t(field)] = messages[i + 2][2];
        }
    };
    while (!done.load())
        take(run(engine));
    host.join();
    // The loop may have ended before the last changes were taken up. After join nothing more can
    // arrive, so this block has to send all that is left.
    take(run(engine));
    EXPECT_EQ(engine.Waiting(), 0);
    // The value set is first brought into the field's list, then turned into the byte that goes
    // over the wire. In a list of two entries a last value of 4 counts as 1.
    for (int f = 0; f < PluginParameters::FieldCount; ++f)
        EXPECT_EQ(heard[std::size_t(f)],
                  Nrpn::WireValue(lastSet[std::size_t(f)] < program.model.itemCount(f)
                                      ? lastSet[std::size_t(f)]
                                      : program.model.itemCount(f) - 1,
                                  program.model.itemCount(f)))
            << "field " << f;
}

} // namespace
