/*
 * Builds the table of the plugin's host parameters on the first call of All(), and turns a host's
 * float into a whole number inside a parameter's range. describe() adds the fields in the order of
 * ParameterMap::groups(), then the channels and switches. A parameter's index is its place in that
 * order, so the order of the pushes must agree with session/PluginParameterNumbers.h. Clamp looks
 * up the range in the table and leaves the rounding to ClampInto, which needs no table.
 */
#include "plugin/PluginParameters.h"

#include "core/ParameterMap.h"
#include "core/StoredSettings.h"

#include <algorithm>
#include <cctype>
#include <cmath>

namespace PluginParameters {
namespace {

static_assert(FieldCount == ParameterMap::FieldCount);

// A list of words ("saw", "square"), not of numbers, gives the host its entries as names.
bool isWordList(std::span<const std::string_view> items) {
    // One letter in one item is enough: "off", "1", "2" counts as words, while "1", "2" does not.
    return std::any_of(items.begin(), items.end(), [](std::string_view item) {
        return std::any_of(item.begin(), item.end(),
                           [](unsigned char c) { return std::isalpha(c) != 0; });
    });
}

Description switchOf(std::string name, int standard) {
    Description d{std::move(name), {}, Kind::Switch, 0, 1, standard, false, {}};
    d.symbol = Symbol(d.name);
    return d;
}

Description channelOf(std::string name, int standardIndex) {
    // The settings count channels from 0 and the host from 1, so index 0 is shown as channel 1.
    Description d{std::move(name), {}, Kind::Channel, 1, 16, standardIndex + 1, true, {}};
    d.symbol = Symbol(d.name);
    return d;
}

std::vector<Description> describe() {
    std::vector<Description> all;
    all.reserve(Count);
    for (const auto& group : ParameterMap::groups()) {
        for (const auto& field : group.fields) {
            const auto items = ParameterMap::items(field.values);
            Description d;
            d.name = std::string(group.caption) + ' ' + std::string(field.label);
            d.symbol = Symbol(d.name);
            d.kind = Kind::Field;
            d.minimum = 0;
            // The host's value is the item's index: four items give 0 to 3.
            d.maximum = static_cast<int>(items.size()) - 1;
            d.standard = ParameterMap::layoutValue(field);
            d.automatable = true;
            if (isWordList(items))
                for (const auto item : items)
                    d.valueNames.emplace_back(item);
            all.push_back(std::move(d));
        }
    }
    all.push_back(channelOf("EA-1 Part 1 channel", StoredSettings::DefaultEa1Ch));
    all.push_back(channelOf("EA-1 Part 2 channel", StoredSettings::DefaultEa1Ch2));
    all.push_back(channelOf("ER-1 channel", StoredSettings::DefaultEr1Ch));
    all.push_back(switchOf("Send the sound when the project opens", 1));
    // A trigger keeps a switch's range of 0 to 1 and stays out of automation; only its kind
    // differs.
    Description sendAll = switchOf("Send all", 0);
    sendAll.kind = Kind::Trigger;
    all.push_back(std::move(sendAll));
    all.push_back(switchOf("Limit to DIN MIDI speed", 0));
    return all;
}

} // namespace

const std::vector<Description>& All() {
    static const std::vector<Description> all = describe();
    return all;
}

std::string Symbol(const std::string& name) {
    std::string symbol;
    for (const unsigned char c : name) {
        if (std::isalnum(c))
            symbol += static_cast<char>(std::tolower(c));
        else if (!symbol.empty() && symbol.back() != '_')
            symbol += '_';
    }
    while (!symbol.empty() && symbol.back() == '_')
        symbol.pop_back();
    // A symbol may not start with a digit: "2nd part" gives "_2nd_part".
    if (!symbol.empty() && std::isdigit(static_cast<unsigned char>(symbol.front())))
        symbol.insert(symbol.begin(), '_');
    return symbol;
}

int ClampInto(float value, int minimum, int maximum) {
    const float rounded = std::round(value);
    // Both ends are compared as floats before the cast, since converting an infinity or a huge
    // float to int is undefined. With 1 to 16, 2.5 gives 3 and 99 gives 16.
    if (!(rounded > float(minimum)))
        return minimum;
    if (rounded >= float(maximum))
        return maximum;
    return static_cast<int>(rounded);
}

int Clamp(int index, float value) {
    const auto& d = All()[std::size_t(index)];
    // NaN is caught here because ClampInto would turn it into the minimum.
    return std::isnan(value) ? d.standard : ClampInto(value, d.minimum, d.maximum);
}

} // namespace PluginParameters
