#pragma once

#include <algorithm>
#include <chrono>
#include <cstdint>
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
