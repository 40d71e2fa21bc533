// A morph over the libjack JACK ports with the DIN limit on, against a private JACK server and a
// client that stands in for the instruments: a fast drag of the morph slider over all groups
// keeps what goes out within a DIN cable's budget, and the instrument ends at the exact values
// of the last position.
#include "jack/JackServer.h"
#include "support/JackWindowFixture.h"
#include "support/Mouse.h"

#include "controls/MorphWindow.h"
#include "core/OutputPacer.h"
#include "core/SetupFile.h"
#include "midi/PacedOutput.h"

#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QSlider>

#include <cstdio>
#include <map>
#include <tuple>
#include <utility>

namespace {

using namespace std::chrono_literals;
using Message = StandInInstrument::Message;
using Clock = std::chrono::steady_clock;

class JackMorph : public ConnectedJackWindowTest {};

// The last value each NRPN address (status, MSB, LSB) got in `messages`.
std::map<std::tuple<int, int, int>, int> lastValues(const std::vector<Message>& messages) {
    std::map<std::tuple<int, int, int>, int> last;
    std::map<int, std::pair<int, int>> address; // status: MSB, LSB
    for (const Message& m : messages) {
        if (m.size() != 3 || (m[0] & 0xF0) != 0xB0)
            continue;
        auto& [msb, lsb] = address[m[0]];
        if (m[1] == 99)
            msb = m[2];
        else if (m[1] == 98)
            lsb = m[2];
        else if (m[1] == 6)
            last[{m[0], msb, lsb}] = m[2];
    }
    return last;
}

TEST_F(JackMorph, AFastDragWithTheLimitOnKeepsTheBudgetAndEndsAtTheLastPosition) {
    form->DinLimitAction->setChecked(true);
    ASSERT_TRUE(form->MidiPacer->Limited());
    std::vector<std::pair<Clock::time_point, std::size_t>> handed; // when, how many bytes
    std::vector<Message> handedMessages;
    form->MidiPacer->SetTap([&](const std::uint8_t* bytes, std::size_t count) {
        handed.push_back({Clock::now(), count});
        handedMessages.emplace_back(bytes, bytes + count);
    });

    // From the sound now to a setup with every field at its list's last entry, over all groups.
    SetupFile::Values loud{};
    for (int f = 0; f < ParameterModel::Count; ++f)
        loud[std::size_t(f)] = form->Model().itemCount(f) - 1;
    prompts.chosenFile = dir.filePath(QStringLiteral("loud.morvish"));
    SetupFile::Save(prompts.chosenFile, loud);
    form->MorphAction->trigger();
    MorphWindow* morph = form->Morpher;
    ASSERT_TRUE(QTest::qWaitForWindowExposed(morph));
    morph->SetTarget(Morph::AllGroups);
    QTest::keyClick(morph->kindBox[1], Qt::Key_End); // the last kind: a setup file
    ASSERT_EQ(morph->kindBox[1]->currentIndex(), MorphWindow::KindSetup);
    ASSERT_EQ(morph->statusLine->text(), "Morphs all groups from the sound now to loud.morvish.");

    // 0 to 100 % in 1 % steps, a millisecond apart: far more than the cable carries.
    std::vector<int> percents;
    for (int p = 1; p <= 100; ++p)
        percents.push_back(p);
    Mouse::DragSlider(morph->slider, percents,
                      [] { HandleEventsUntil([] { return false; }, 1ms); });
    ASSERT_EQ(morph->slider->value(), 100);
    for (int f = 0; f < ParameterModel::Count; ++f)
        ASSERT_EQ(form->Model().value(f), loud[std::size_t(f)]) << f;
    ASSERT_TRUE(HandleEventsUntil([&] { return !form->MidiPacer->Waiting(); }, 20s));

    // What the window handed to JACK: no 100 ms carry more than the budget.
    std::size_t most = 0;
    for (std::size_t first = 0; first < handed.size(); ++first) {
        std::size_t bytes = 0;
        for (std::size_t i = first;
             i < handed.size() && handed[i].first < handed[first].first + 100ms; ++i)
            bytes += handed[i].second;
        most = std::max(most, bytes);
    }
    EXPECT_LE(most, std::size_t(OutputPacer::MaxBytesPerWindow));
    std::printf("the morph handed %zu messages to JACK, at most %zu bytes in 100 ms\n",
                handedMessages.size(), most);

    // Every field's last value handed over, and the one that arrived, is the last position's.
    std::map<std::tuple<int, int, int>, int> expected;
    for (int f = 0; f < ParameterModel::Count; ++f) {
        const TDragTweak* shown = form->AllFields[std::size_t(f)];
        const auto& g = form->Model().groupDef(form->Model().groupOf(f));
        const int status = 0xB0 + (g.channelBox == ParameterMap::ChannelBox::Ea1Part1   ? 0
                                   : g.channelBox == ParameterMap::ChannelBox::Ea1Part2 ? 1
                                                                                        : 9);
        expected[{status, g.msb, form->Model().def(f).lsb}] = wireValue(shown);
    }
    const auto handedLast = lastValues(handedMessages);
    for (const auto& [address, value] : expected) {
        const auto at = handedLast.find(address);
        if (at == handedLast.end())
            continue; // a field that stood at its last entry already is not sent
        EXPECT_EQ(at->second, value) << std::get<1>(address) << ":" << std::get<2>(address);
    }
    // jackd drops the MIDI of a cycle it misses under load; the last values still come once the
    // output is quiet, as they are the last sent.
    std::map<std::tuple<int, int, int>, int> arrived;
    EXPECT_TRUE(HandleEventsUntil(
        [&] {
            arrived = lastValues(instrument->Received());
            for (const auto& [address, value] : handedLast)
                if (arrived.count(address) == 0 || arrived.at(address) != value)
                    return false;
            return true;
        },
        20s))
        << arrived.size() << " of " << handedLast.size() << " addresses arrived at their end";
    EXPECT_TRUE(errors.isEmpty()) << errors.join('|').toStdString();
    form->MidiPacer->SetTap(nullptr);
}

} // namespace
