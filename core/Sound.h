#pragma once

#include "core/ParameterMap.h"
#include "core/ParameterModel.h"

#include <QString>

#include <array>
#include <span>
#include <vector>

// A whole sound: for every field of both instruments, in the window's order as ParameterModel
// numbers them, the index of the entry of its list. The model holds the sound heard; a Sound
// is one held beside it (a setup file, Compare A/B's other sound, a morph's source, an explore
// variant). A group's fields are numbered one after the other, so a group's values are a span
// of the sound: group(g) is that view, in child order.
class Sound {
public:
    static constexpr int Count = ParameterMap::FieldCount;

    // Every entry 0.
    Sound() = default;

    // What the model holds now.
    static Sound Of(const ParameterModel& model);
    // Every field at its layout value, as the window shows it at start.
    static Sound Layout();

    int operator[](int field) const { return values_[std::size_t(field)]; }
    int& operator[](int field) { return values_[std::size_t(field)]; }
    static constexpr std::size_t size() { return Count; }
    auto begin() const { return values_.begin(); }
    auto end() const { return values_.end(); }

    // The fields of group `group` (the parameter map's order), in child order.
    std::span<const int> group(int group) const;
    std::span<int> group(int group);
    // The first field of group `group`; the fields of a group follow on from it.
    static int FirstField(int group);

    bool operator==(const Sound&) const = default;
    auto operator<=>(const Sound&) const = default; // for sets and maps of sounds

    // The fields whose entries differ from `other`'s, in the window's order.
    std::vector<int> Differing(const Sound& other) const;

    // Sets every field of `model` whose entry differs from this sound's to this sound's entry,
    // in the window's order, as one step of the model named `text` from `origin`; a field that
    // already holds its entry is not touched. Returns the fields that changed.
    std::vector<int> ApplyTo(ParameterModel& model, const QString& text,
                             ChangeOrigin origin = ChangeOrigin::Program) const;

private:
    std::array<int, Count> values_{};
};
