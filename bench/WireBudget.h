#pragma once

#include "app/Unit1.h"
#include "core/Nrpn.h"

#include <QComboBox>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <map>
#include <tuple>
#include <vector>

// What the benchmarks saw leave on the wire, each message with the time it went, and the most
// bytes that any window of time carried: the figure the DIN limit's budget is about.

struct Wire {
    std::chrono::steady_clock::time_point at;
    std::uint8_t status, data1, data2;
};

inline int mostBytesIn(const std::vector<Wire>& wire, std::chrono::steady_clock::duration window) {
    int most = 0;
    std::size_t last = 0;
    for (std::size_t first = 0; first < wire.size(); ++first) {
        last = std::max(last, first);
        while (last < wire.size() && wire[last].at < wire[first].at + window)
            ++last;
        most = std::max(most, static_cast<int>(last - first) * 3);
    }
    return most;
}

// An NRPN value's key on the wire: its status (channel), MSB and LSB.
using WireKey = std::tuple<int, int, int>;

// The last value each parameter got on the wire, read as the instruments read it.
inline std::map<WireKey, int> lastValues(const std::vector<Wire>& wire) {
    std::map<WireKey, int> values;
    std::map<int, std::pair<int, int>> address;
    for (const Wire& w : wire) {
        if ((w.status & 0xF0) != 0xB0)
            continue;
        auto& [msb, lsb] = address[w.status];
        if (w.data1 == 99)
            msb = w.data2;
        else if (w.data1 == 98)
            lsb = w.data2;
        else if (w.data1 == 6)
            values[{w.status, msb, lsb}] = w.data2;
    }
    return values;
}

// What the wire must have carried last for every field to hold the value the window shows.
inline std::map<WireKey, int> shownValues(TForm1& form) {
    std::map<WireKey, int> expected;
    const ParameterModel& model = form.Model();
    for (int f = 0; f < ParameterModel::Count; ++f) {
        const auto& g = model.groupDef(model.groupOf(f));
        const int channel =
            g.channelBox == ParameterMap::ChannelBox::Ea1Part1   ? form.channel->currentIndex()
            : g.channelBox == ParameterMap::ChannelBox::Ea1Part2 ? form.channel2->currentIndex()
                                                                 : form.erchannel->currentIndex();
        expected[{0xB0 + channel, g.msb, model.def(f).lsb}] =
            Nrpn::WireValue(model.value(f), model.itemCount(f));
    }
    return expected;
}
