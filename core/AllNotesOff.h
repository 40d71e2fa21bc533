#pragma once

#include <cstdint>
#include <span>
#include <vector>

// What "All notes off" sends besides stopping the keys held on the computer keyboard.
namespace AllNotesOff {

inline constexpr int AllNotesOffController = 123;
inline constexpr int SustainController = 64;

struct Message {
    int status, data1, data2;
    bool operator==(const Message&) const = default;
};

// All notes off (control change 123) and sustain off (control change 64), both with value 0,
// on each channel once, in the order given. A channel index outside 0..15 (a channel box
// without a selection) stands for the first channel, where the keyboard player plays then.
std::vector<Message> Messages(std::span<const int> channels);

} // namespace AllNotesOff
