#include "core/DeviceNames.h"

#include <gtest/gtest.h>

namespace {

TEST(DeviceNames, ChosenDeviceIsFoundByExactNameElseWithoutItsChangingNumbers) {
    const QStringList alsa = {"Midi Through:Midi Through Port-0 14:0", "synthB:synthB MIDI 1 129:0",
                              "synthB:synthB MIDI 2 129:1", "synthA:synthA MIDI 1 128:0"};
    const QStringList jack = {"system:midi_playback_1", "a2j:synthB [24] (playback): synthB MIDI 1",
                              "synthB:in", "synthB-01:in"};
    const struct {
        const QStringList* listed;
        const char* wanted;
        int found;
    } cases[] = {
        {&alsa, "synthB:synthB MIDI 1 129:0", 1}, // exact
        {&alsa, "synthB:synthB MIDI 1 128:0", 1}, // came back under another client number
        {&alsa, "synthB:synthB MIDI 2 20:1", 2},  // and another port number
        {&alsa, "synthB:synthB MIDI 1", 1},       // stored without numbers
        {&alsa, "synthB:synthB MIDI 3 129:2", -1},
        {&alsa, "synthC:synthC MIDI 1 129:0", -1},
        {&alsa, "synthB", -1}, // a part of a name is no match
        {&alsa, "", -1},
        {&jack, "a2j:synthB [31] (playback): synthB MIDI 1", 1},
        {&jack, "synthB:in", 2},
        {&jack, "synthB-01:in", 3}, // a second client of that name is another device
        {&jack, "synthB-02:in", -1},
        {&jack, "synthB:out", -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.wanted);
        EXPECT_EQ(DeviceNames::Find(*c.listed, QString::fromUtf8(c.wanted)), c.found);
    }
    // An exact name wins over an earlier entry that matches only without numbers.
    EXPECT_EQ(DeviceNames::Find({"x:y 1:0", "x:y 2:0"}, "x:y 2:0"), 1);
}

TEST(DeviceNames, OwnPortsAreThoseOfTheProgramsClientOnly) {
    const struct {
        const char* name;
        bool own;
    } cases[] = {
        {"Morvish pad:Morvish pad 130:0", true}, // ALSA
        {"Morvish pad:in", true},                // JACK
        {"Morvish pad", true},                   // a CoreMIDI virtual port
        {"Morvish pad-01:in", false},            // another instance, as JACK names it
        {"Morvish pads:in", false},
        {"synthB:Morvish pad", false},
        {"", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(DeviceNames::IsOwnPort(QString::fromUtf8(c.name)), c.own) << c.name;
    EXPECT_EQ(DeviceNames::NotConnected("synthB:in"), "synthB:in (not connected)");
}

} // namespace
