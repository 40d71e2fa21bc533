/*
 * Turns a tie into the words shown for it: the command's table row supplies the pattern and
 * decides whether the index is looked up as a field, a group or not at all.
 */
#include "TiableCommands.h"

namespace TiableCommands {

QString Text(TargetKind kind, const QString& name) {
    const std::string_view text = Of(kind).text;
    const QString shown = QString::fromUtf8(text.data(), qsizetype(text.size()));
    // QString::arg would warn about a missing "%1".
    return Of(kind).takes == Takes::Nothing ? shown : shown.arg(name);
}

QString Text(const ControllerTies::Target& target, const NameOf& fieldName,
             const NameOf& groupTitle) {
    switch (Of(target.kind).takes) {
    case Takes::Field:
        return Text(target.kind, fieldName(target.index));
    case Takes::Group:
        return Text(target.kind, groupTitle(target.index));
    case Takes::Nothing:
        break;
    }
    return Text(target.kind);
}

} // namespace TiableCommands
