/*
 * Builds a field's tool tip, first boiling its value list down to a range or a row of names.
 */
#include "FieldHint.h"

#include <QStringList>

namespace FieldHint {

namespace {

// A field draws "&&" as one ampersand.
QString shown(std::string_view text) {
    return ParameterMap::Text(text).replace(QLatin1String("&&"), QLatin1String("&"));
}

} // namespace

QString RangeText(ParameterMap::ValueList list) {
    const auto items = ParameterMap::items(list);
    if (items.empty())
        return {};
    // A single empty or non-digit entry, such as "-1", makes the whole list names; a range shows
    // only the ends, so it relies on the list's order.
    bool numbers = true;
    for (std::string_view item : items)
        numbers = numbers && !item.empty() && item.find_first_not_of("0123456789") == item.npos;
    if (numbers)
        return QStringLiteral("%1 to %2").arg(shown(items.front()), shown(items.back()));
    QStringList names;
    for (std::string_view item : items)
        names.append(shown(item));
    return names.join(QLatin1String(", "));
}

QString Text(const ParameterMap::GroupDef& group, const ParameterMap::FieldDef& field) {
    // The three texts go in with one call, so none is filled into another.
    return QStringLiteral("%1 \u2014 %2: %3, NRPN %4:%5")
        .arg(group.captionText(), field.labelText(), RangeText(field.values))
        .arg(group.msb)
        .arg(field.lsb);
}

} // namespace FieldHint
