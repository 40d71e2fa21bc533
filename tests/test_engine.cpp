/*
 * Checks note naming, random velocities, the application folder, device listing, short MIDI
 * messages and the wording of prompts. The velocity tests tally many draws into a map, then
 * compare its keys and counts with the range the spread allows. Their draws come from the
 * generator behind SharedRandom, so a test whose result depends on chance seeds it first. The port
 * tests use a memory bus in place of hardware: a message passes from the engine through the output
 * to the bus, where the test reads it back.
 */
#include "core/Errors.h"
#include "core/Prompts.h"
#include "core/SharedRandom.h"
#include "midi/TMIDIappUtil.h"
#include "midi/TMidiInput.h"
#include "midi/TMidiOutput.h"
#include "support/MemoryMidiBackend.h"

#include <QCoreApplication>
#include <QDir>

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <vector>

namespace {

using Bytes = std::vector<unsigned char>;

// The octave is note / 12 - 1 and the letter comes from note % 12: 127 gives 10 - 1 = 9 and
// remainder 7, hence "G9 ". Notes 11 and 12 sit on either side of an octave change.
TEST(NoteName, NamesTheLetterAndOctaveWithATrailingBlank) {
    const struct {
        int note;
        const char* name;
    } cases[] = {{60, "C4 "},  {0, "C-1 "}, {127, "G9 "}, {61, "C#4 "},
                 {11, "B-1 "}, {12, "C0 "}, {70, "A#4 "}};
    for (const auto& c : cases)
        EXPECT_EQ(TMIDIappUtil::NoteName(c.note), c.name) << c.note;
}

// Draws many velocities and returns how often each value came up.
std::map<int, int> drawVelocities(TMIDIappUtil& engine, int draws = 4000) {
    std::map<int, int> seen;
    for (int i = 0; i < draws; ++i)
        ++seen[engine.RandomVelocity()];
    return seen;
}

TEST(RandomVelocity, SpreadOfZeroOrOneGivesTheVelocityItself) {
    TMIDIappUtil engine;
    for (int spread : {0, 1})
        for (int velocity : {1, 64, 127}) {
            engine.VelRnd = spread;
            engine.Velocity = velocity;
            const auto seen = drawVelocities(engine, 200);
            // Comparing whole maps demands a single key holding all 200 draws, so one stray value
            // fails the test.
            EXPECT_EQ(seen, (std::map<int, int>{{velocity, 200}}))
                << "VelRnd " << spread << ", Velocity " << velocity;
        }
}

TEST(RandomVelocity, RunsBothWaysAroundTheCentreWithinTheSpread) {
    // A fixed seed makes the tally repeatable; the checks below need both extremes and each value
    // between them to turn up.
    SharedRandom::seed(20240601);
    TMIDIappUtil engine;
    engine.Velocity = 100;
    engine.VelRnd = 10;
    // A spread of 10 gives offsets 0 to 9 each way, so the range is 91 to 109, not 90 to 110.
    const auto seen = drawVelocities(engine);
    EXPECT_EQ(seen.begin()->first, 91);
    EXPECT_EQ(seen.rbegin()->first, 109);
    EXPECT_EQ(seen.size(), 19u) << "every value from 91 to 109 comes up";
    int below = 0, above = 0;
    for (const auto& [v, n] : seen) {
        if (v < 100)
            below += n;
        else if (v > 100)
            above += n;
    }
    // Each way takes half the draws, less the tenth that lands on the centre.
    EXPECT_NEAR(below, 1800, 200);
    EXPECT_NEAR(above, 1800, 200);
}

TEST(RandomVelocity, StaysWithinTheMidiRangeAtTheEnds) {
    SharedRandom::seed(7);
    TMIDIappUtil engine;
    engine.VelRnd = 10;

    engine.Velocity = 127; // upward draws all stop at 127
    auto seen = drawVelocities(engine);
    EXPECT_EQ(seen.begin()->first, 118);
    EXPECT_EQ(seen.rbegin()->first, 127);
    // Half the draws go up and are held at 127, and a downward offset of 0 lands there too: about
    // 2000 + 200 of 4000, which is why more than half is a fair bound.
    EXPECT_GT(seen[127], 4000 / 2);

    // The lower end mirrors this: 1 + 9 = 10 is the highest value, and 0, which MIDI treats as a
    // note off in a note-on message, must not appear.
    engine.Velocity = 1; // downward draws all stop at 1
    seen = drawVelocities(engine);
    EXPECT_EQ(seen.begin()->first, 1);
    EXPECT_EQ(seen.rbegin()->first, 10);
    EXPECT_GT(seen[1], 4000 / 2);
}

TEST(RandomVelocity, DrawsFromTheProgramsSharedGenerator) {
    TMIDIappUtil engine;
    engine.Velocity = 64;
    engine.VelRnd = 30;
    auto draw = [&] {
        std::vector<int> v;
        for (int i = 0; i < 32; ++i)
            v.push_back(engine.RandomVelocity());
        return v;
    };
    SharedRandom::seed(99);
    const auto first = draw();
    // The same engine is used again without a reset, so equal sequences show that the seed alone
    // decides the draws.
    SharedRandom::seed(99);
    EXPECT_EQ(draw(), first);
}

TEST(GetAppFolder, IsTheExecutablesFolderWithoutTrailingSeparator) {
    const QString folder = TMIDIappUtil::GetAppFolder();
    EXPECT_EQ(folder, QCoreApplication::applicationDirPath());
    EXPECT_FALSE(folder.endsWith('/'));
    EXPECT_TRUE(QDir(folder).exists());
}

// Members are built in declaration order, so the bus must stay above the system, and the system
// above the two ports made from it. The engine gets plain pointers to those ports and does not own
// them.
class EngineTest : public ::testing::Test {
protected:
    EngineTest() {
        engine.OUTPUT = &out;
        engine.INPUT = &in;
    }
    // Static because the initialiser of bus calls it while the fixture is still being built.
    static std::shared_ptr<MemoryMidiBus> makeBus(int outputs, int inputs) {
        auto bus = std::make_shared<MemoryMidiBus>();
        for (int i = 0; i < outputs; ++i)
            bus->outputNames.push_back("Out " + std::to_string(i));
        for (int i = 0; i < inputs; ++i)
            bus->inputNames.push_back("In " + std::to_string(i));
        return bus;
    }
    std::shared_ptr<MemoryMidiBus> bus = makeBus(3, 3);
    MemoryMidiSystem system{bus};
    TMidiOutput out{system.makeOutput()};
    TMidiInput in{system.makeInput()};
    TMIDIappUtil engine;
};

TEST_F(EngineTest, ListsDevicesInOrderAndLeavesTheLastSelected) {
    // The stale entry shows that listing replaces the caller's list instead of adding to it.
    QStringList list{"stale"};
    engine.ListOutputDevices(list);
    EXPECT_EQ(list, (QStringList{"Out 0", "Out 1", "Out 2"}));
    EXPECT_EQ(out.DeviceID(), 2);
    EXPECT_FALSE(out.IsOpen());

    list = QStringList{"stale"};
    engine.ListInputDevices(list);
    EXPECT_EQ(list, (QStringList{"In 0", "In 1", "In 2"}));
    EXPECT_EQ(in.DeviceID(), 2);
    EXPECT_FALSE(in.IsOpen());
}

TEST_F(EngineTest, ListingWithNoDevicesGivesAnEmptyListAndKeepsTheDevice) {
    MemoryMidiSystem empty(makeBus(0, 0));
    TMidiOutput noOut(empty.makeOutput());
    TMidiInput noIn(empty.makeInput());
    // Set to -1 so that a listing which selected device 0 would be noticed; the input stays at its
    // initial 0.
    noOut.SetDeviceID(-1);
    engine.OUTPUT = &noOut;
    engine.INPUT = &noIn;

    QStringList list{"stale"};
    engine.ListOutputDevices(list);
    EXPECT_TRUE(list.isEmpty());
    EXPECT_EQ(noOut.DeviceID(), -1);
    list = QStringList{"stale"};
    engine.ListInputDevices(list);
    EXPECT_TRUE(list.isEmpty());
    EXPECT_EQ(noIn.DeviceID(), 0);
}

TEST_F(EngineTest, ListingAnOpenPortIsRefused) {
    out.SetDeviceID(1);
    out.Open();
    QStringList list;
    EXPECT_THROW(engine.ListOutputDevices(list), EmidioutputError);
    // The refusal must come before the selection moves, or the open port would no longer match its
    // device number.
    EXPECT_EQ(out.DeviceID(), 1);
    in.Open();
    EXPECT_THROW(engine.ListInputDevices(list), EMidiInputError);
}

TEST_F(EngineTest, SendShortPassesTheThreeBytesUnchanged) {
    out.SetDeviceID(1);
    out.Open();
    engine.SendShort(0xB3, 99, 3);
    // 0x1B3 is cut to 0xB3, 0x163 to 0x63 (99) and 0x203 to 0x03, so both calls send the same
    // message.
    engine.SendShort(0x1B3, 0x163, 0x203); // only the low eight bits of each go out
    const auto sent = bus->sent();
    // An assertion that ends the test here keeps the indexing below within bounds.
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[0].device, 1);
    EXPECT_EQ(sent[0].bytes, (Bytes{0xB3, 99, 3}));
    EXPECT_EQ(sent[1].bytes, (Bytes{0xB3, 0x63, 0x03}));
}

TEST_F(EngineTest, SendShortWithoutAnOpenPortRaisesTheOutputsError) {
    EXPECT_THROW(engine.SendShort(0xB0, 6, 0), EmidioutputError);
    EXPECT_TRUE(bus->sent().empty());
}

TEST(Prompts, ErrorsTakeTheFullStopRuleAndQuestionsTheirKind) {
    struct Recorder : Prompts {
        bool AskUser(const QString& text, int kind) override {
            asked.append(QStringLiteral("%1/%2").arg(text).arg(kind));
            return kind == 0; // "OK" to the information box, "No" to the question
        }
        SaveAnswer AskSaveChanges(const QString&) override { return SaveAnswer::Cancel; }
        QString ChooseSetupFile(bool, const QString&) override { return {}; }
        void ShowError(const QString& shownText) override { shown.append(shownText); }
        QStringList asked, shown;
    } prompts;
    // A stop is added after a letter, a question mark or an underscore, but not after a stop, a
    // blank or a percent sign, nor to an empty message. "Why?" therefore becomes "Why?.".
    const struct {
        const char* message;
        const char* shown;
    } cases[] = {{"Device busy", "Device busy."},
                 {"Done.", "Done."},
                 {"Why?", "Why?."},
                 {"ends in a blank ", "ends in a blank "},
                 {"", ""},
                 {"10 %", "10 %"},
                 {"file_", "file_."}};
    for (const auto& c : cases)
        prompts.Error(QString::fromLatin1(c.message));
    QStringList expected;
    for (const auto& c : cases)
        expected.append(QString::fromLatin1(c.shown));
    EXPECT_EQ(prompts.shown, expected);

    Prompts& asking = prompts;
    EXPECT_FALSE(asking.AskUser("Overwrite?", 1));
    EXPECT_TRUE(asking.AskUser("Done", 0));
    EXPECT_EQ(prompts.asked, (QStringList{"Overwrite?/1", "Done/0"}));
}

} // namespace
