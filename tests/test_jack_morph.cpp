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
#include <QPushButton>
#include <QSlider>

#include <cstdio>
#include <map>
#include <tuple>
#include <utility>

namespace {

using namespace std::chrono_literals;
using Message = StandInInstrument::Message;
using Clock = std::chrono::steady_clock;

class JackMorph : public ConnectedJackWindowTest {
protected:
    // The NRPN address (status, MSB, LSB) of every field with the value it sends now.
    std::map<std::tuple<int, int, int>, int> shownValues() const {
        std::map<std::tuple<int, int, int>, int> values;
        const ParameterModel& model = form->Model();
        for (int f = 0; f < ParameterModel::Count; ++f) {
            const auto& g = model.groupDef(model.groupOf(f));
            const int status = 0xB0 + (g.channelBox == ParameterMap::ChannelBox::Ea1Part1   ? 0
                                       : g.channelBox == ParameterMap::ChannelBox::Ea1Part2 ? 1
                                                                                            : 9);
            values[{status, g.msb, model.def(f).lsb}] = wireValue(form->AllFields[std::size_t(f)]);
        }
        return values;
    }
};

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

    // From the sound now to a setup in which every field stands elsewhere, over all groups.
    Sound start{};
    for (int f = 0; f < ParameterModel::Count; ++f)
        start[std::size_t(f)] = form->Model().value(f);
    Sound loud{};
    for (int f = 0; f < ParameterModel::Count; ++f)
        loud[std::size_t(f)] = start[std::size_t(f)] == 0 ? form->Model().itemCount(f) - 1 : 0;
    prompts.chosenFile = dir.filePath(QStringLiteral("loud.morvish"));
    SetupFile::Save(prompts.chosenFile, loud);
    form->MorphAction->trigger();
    MorphWindow* morph = form->Morpher;
    ASSERT_TRUE(QTest::qWaitForWindowExposed(morph));
    morph->SetTarget(Morph::AllGroups);
    QTest::keyClick(morph->kindBox[1], Qt::Key_End); // the last kind: a setup file
    ASSERT_EQ(morph->kindBox[1]->currentIndex(), MorphWindow::KindSetup);
    QTest::keyClick(morph->fileButton[1], Qt::Key_Space);
    ASSERT_EQ(morph->statusLine->text(), "Morphs all groups from the sound now to loud.morvish.");

    // 0 to 100 % in 1 % steps, a millisecond apart: far more than the cable carries. On a
    // loaded machine the server may miss a cycle, and the MIDI of that cycle is gone whoever
    // sent it; such a run is made again, back the other way. A value lost with no missed cycle
    // fails.
    for (int attempt = 1;; ++attempt) {
        const bool up = attempt % 2 == 1;
        handed.clear();
        handedMessages.clear();
        instrument->ClearReceived();
        const long xrunsBefore = instrument->Xruns();
        std::vector<int> percents;
        for (int p = 1; p <= 100; ++p)
            percents.push_back(up ? p : 100 - p);
        Mouse::DragSlider(morph->slider, percents,
                          [] { HandleEventsUntil([] { return false; }, 1ms); });
        ASSERT_EQ(morph->slider->value(), up ? 100 : 0);
        for (int f = 0; f < ParameterModel::Count; ++f)
            ASSERT_EQ(form->Model().value(f), up ? loud[std::size_t(f)] : start[std::size_t(f)])
                << f;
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

        // Every field's last value handed over is the last position's, and it arrives.
        const auto expected = shownValues();
        const auto handedLast = lastValues(handedMessages);
        EXPECT_EQ(handedLast.size(), expected.size()); // every field moved
        for (const auto& [address, value] : handedLast)
            EXPECT_EQ(expected.at(address), value)
                << std::get<1>(address) << ":" << std::get<2>(address);
        std::map<std::tuple<int, int, int>, int> arrived;
        const bool all = HandleEventsUntil(
            [&] {
                arrived = lastValues(instrument->Received());
                return arrived == handedLast;
            },
            10s);
        if (!all && instrument->Xruns() != xrunsBefore && attempt < 3) {
            std::printf("the server missed cycles (%ld xruns); the morph is made again\n",
                        instrument->Xruns() - xrunsBefore);
            continue;
        }
        EXPECT_TRUE(all) << arrived.size() << " of " << handedLast.size()
                         << " addresses arrived at their last value";
        break;
    }
    EXPECT_TRUE(errors.isEmpty()) << errors.join('|').toStdString();
    form->MidiPacer->SetTap(nullptr);
}

} // namespace
