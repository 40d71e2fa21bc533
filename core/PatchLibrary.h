#pragma once

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

// The patches of a library file and the edits the library window makes to it. Every edit is a
// function from the file's bytes to the new bytes: the lines of untouched entries, the other
// sections, the comments and the line endings stay byte for byte as they were. Names match
// without regard to letter case, as the file's reader matches them.
namespace PatchLibrary {

// What a patch fits, told by its length: the kinds of group the window has, and "other".
enum class Kind { Ea1Part, Er1Synth, Er1Drum, Er1AudioIn, Er1Effect, Other };
inline constexpr int KindCount = 6;

Kind KindOfValue(const QString& value);
// The kind of a value of `length` characters.
Kind KindOfLength(qsizetype length);
QString KindName(Kind kind);
// The kind of the window's group at `groupIndex` (the parameter map's order).
Kind KindOfGroup(int groupIndex);

// The field labels of the patch's kind with the texts its values show, "cutoff 100, Q 0"; empty
// for a patch of no kind. A pair that is no number shows as "?".
QString Preview(const QString& value);

struct Patch {
    QString name;
    QString value;
};

// The patches of the "patch" section in file order, each name once (its first line).
std::vector<Patch> Read(const QByteArray& file);

// Empty when `value` can be a stored patch: pairs of hex digits, each 00 to 7F. Otherwise the
// reason, for the import summary.
QString ValueProblem(const QString& value);

// The file with the entry `from` named `to`, its line kept in place. Another entry already named
// `to` (letter case ignored) is removed. Unchanged when there is no entry `from`.
QByteArray Renamed(const QByteArray& file, const QString& from, const QString& to);

// The file without the lines of the named entries (every line of each name).
QByteArray Removed(const QByteArray& file, const QStringList& names);

// How the file spells the patch `name` (its first line, letter case ignored); empty when it
// holds none. Questions about a name already taken name it so.
QString HeldName(const QByteArray& file, const QString& name);

// Whether the bytes are a patch library: they have a patch section, which may be empty.
bool IsLibrary(const QByteArray& file);
// Whether patches may be exported into a file holding these bytes: a library, or nothing but
// blanks (a new file).
bool CanExportInto(const QByteArray& file);

// A name for a copy of `name` that is not in `taken` (case-folded names). A name ending in a
// blank and a number counts on from that number ("bass 2" gives "bass 3"); any other name is
// followed by " 2". The first number whose name is free is used.
QString FreeName(const QString& name, const QSet<QString>& taken);

// The file with a copy of `name` under a free name; `copyName` receives that name.
QByteArray Duplicated(const QByteArray& file, const QString& name, QString* copyName);

// What to do with an incoming patch whose name the file already holds.
enum class Clash { Replace, KeepBoth, Skip };
struct ClashAnswer {
    Clash clash = Clash::Skip;
    bool forAll = false; // the same for every later clash of the merge
    bool cancel = false; // the whole merge is given up
};

struct MergeResult {
    QByteArray file;
    bool cancelled = false;
    int added = 0, replaced = 0, keptBoth = 0, skipped = 0;
    // The names the incoming patches stand under in the new file, in their order: a replaced
    // one under the name the file spells it with, a kept one under its free name; skipped and
    // invalid ones are left out.
    QStringList storedAs;
    QStringList invalid; // "name: reason" of each entry that was not taken
};

// Asked about an incoming patch `name` whose name the file holds, spelled there as `held`.
using AskClash = std::function<ClashAnswer(const QString& name, const QString& held)>;

// The file with `incoming` patches added, as an import or an export makes them: a new name is
// added at the section's end, a name already present goes by `ask` (Replace changes its value
// in place; Keep both adds the patch under a free name). Patches whose name or value cannot be
// stored are left out and listed.
MergeResult Merged(const QByteArray& file, const std::vector<Patch>& incoming, const AskClash& ask);

} // namespace PatchLibrary
