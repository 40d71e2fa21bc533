/*
 * Reads and edits the patches in a library file held as bytes. The editing functions list the
 * entries of the patch section, choose among them by case-folded name, and then have Rebuilt
 * splice the changes in at the entries' byte positions or IniText::WithNewEntries put in new
 * lines. Nothing is kept between calls: the entry positions belong to the exact bytes they were
 * read from. Where a name stands on several lines, the first one counts. A patch's kind follows
 * from its length alone, at two hex digits per field.
 */
#include "PatchLibrary.h"

#include "core/IniFile.h"
#include "core/IntegerText.h"
#include "core/LibraryStore.h"
#include "core/ParameterMap.h"
#include "core/PatchString.h"

#include <QSet>

#include <algorithm>
#include <map>

namespace PatchLibrary {

namespace {

// Indexed by the value of Kind, so the order must be that of the enum; the assertion below checks
// only the count.
constexpr const char* KindNames[] = {"EA-1 part",        "ER-1 synth voice",    "ER-1 drum voice",
                                     "ER-1 audio input", "ER-1 effect section", "other"};
static_assert(std::size(KindNames) == KindCount);

constexpr const char* NoValues = "no values";
constexpr const char* OddDigits = "an odd number of digits";
constexpr const char* NotHex = "\"%1\" is not a hex number";
constexpr const char* AboveRange = "\"%1\" is above 7F";

QString section() {
    return QLatin1String(LibraryStore::Section);
}

// Latin-1 letter case folding, the same the file's reader matches names with.
QString Folded(const QString& name) {
    QString folded = name;
    for (QChar& c : folded) {
        const char16_t u = c.unicode();
        // In Latin-1 a capital lies 0x20 below its small letter: 0x41 becomes 0x61 and 0xC4
        // becomes 0xE4. 0xD7 is the multiplication sign, which has no case.
        if ((u >= 'A' && u <= 'Z') || (u >= 0xC0 && u <= 0xDE && u != 0xD7))
            c = QChar(static_cast<char16_t>(u + 0x20));
    }
    return folded;
}

// The end position is exclusive, and Latin-1 makes one character of each byte, so the length is a
// plain difference.
QString KeyOf(const QByteArray& file, const IniText::EntrySpan& e) {
    return QString::fromLatin1(file.constData() + e.keyBegin, e.keyEnd - e.keyBegin);
}

QString ValueOf(const QByteArray& file, const IniText::EntrySpan& e) {
    return QString::fromLatin1(file.constData() + e.valueBegin, e.valueEnd - e.valueBegin);
}

// The first group of the kind, or null.
const ParameterMap::GroupDef* FirstGroupOf(Kind kind) {
    const auto groups = ParameterMap::groups();
    for (int i = 0; i < static_cast<int>(groups.size()); ++i)
        if (KindOfGroup(i) == kind)
            return &groups[static_cast<std::size_t>(i)];
    return nullptr;
}

// A label's text as shown: "&&" stands for one '&'.
QString Shown(std::string_view text) {
    return ParameterMap::Text(text).replace(QLatin1String("&&"), QLatin1String("&"));
}

// The file with the lines in `drop` left out and each of `keys` (entry index to new key) and
// `values` (entry index to new value) written over its entry.
QByteArray Rebuilt(const QByteArray& file, const std::vector<IniText::EntrySpan>& entries,
                   const std::vector<std::size_t>& drop, const std::map<std::size_t, QString>& keys,
                   const std::map<std::size_t, QString>& values) {
    struct Cut {
        qsizetype begin, end;
        QByteArray with;
    };
    // The cuts must not overlap, or the copy below would get a negative length. An entry in `drop`
    // must therefore not appear in `keys` or `values` too.
    std::vector<Cut> cuts;
    for (const std::size_t i : drop)
        cuts.push_back({entries[i].lineBegin, entries[i].lineEnd, {}});
    for (const auto& [i, key] : keys)
        cuts.push_back({entries[i].keyBegin, entries[i].keyEnd, key.toLatin1()});
    for (const auto& [i, value] : values)
        cuts.push_back({entries[i].valueBegin, entries[i].valueEnd, value.toLatin1()});
    // The three lists were added one after the other, while the copy below runs through the file
    // once from front to back.
    std::sort(cuts.begin(), cuts.end(),
              [](const Cut& a, const Cut& b) { return a.begin < b.begin; });
    QByteArray result;
    result.reserve(file.size() + 64);
    qsizetype at = 0;
    for (const Cut& cut : cuts) {
        // Copies the untouched bytes between the last cut and this one, then the replacement,
        // which is empty for a dropped line.
        result.append(file.constData() + at, cut.begin - at);
        result.append(cut.with);
        at = cut.end;
    }
    result.append(file.constData() + at, file.size() - at);
    return result;
}

} // namespace

Kind KindOfValue(const QString& value) {
    return KindOfLength(value.size());
}

Kind KindOfLength(qsizetype length) {
    // Two characters per field: 34 stands for 17 fields, 20 for 10.
    switch (length) {
    case 34:
        return Kind::Ea1Part;
    case 20:
        return Kind::Er1Synth;
    case 12:
        return Kind::Er1Drum;
    case 10:
        return Kind::Er1AudioIn;
    case 16:
        return Kind::Er1Effect;
    default:
        return Kind::Other;
    }
}

QString KindName(Kind kind) {
    return QLatin1String(KindNames[static_cast<int>(kind)]);
}

Kind KindOfGroup(int groupIndex) {
    const auto groups = ParameterMap::groups();
    if (groupIndex < 0 || groupIndex >= static_cast<int>(groups.size()))
        return Kind::Other;
    const auto fields =
        static_cast<int>(groups[static_cast<std::size_t>(groupIndex)].fields.size());
    // Makes a dummy value as long as a patch of this group would be, so groups and patches are
    // sorted by the same rule: 10 fields give 20 characters, an ER-1 synth voice.
    return KindOfValue(QString(2 * fields, QLatin1Char('0')));
}

QString Preview(const QString& value) {
    const Kind kind = KindOfValue(value);
    // Groups of one kind have the same number of fields, so the first of them supplies the labels
    // and value lists.
    const ParameterMap::GroupDef* group = kind == Kind::Other ? nullptr : FirstGroupOf(kind);
    if (!group)
        return {};
    QStringList parts;
    int k = 0;
    for (const ParameterMap::FieldDef& field : group->fields) {
        // The value's length matched this group's kind, so there are exactly two characters for
        // each field and pair[1] exists.
        const QString pair = value.mid(2 * k++, 2);
        const int high = HexDigitValue(pair[0]);
        const int low = HexDigitValue(pair[1]);
        QString shown = QStringLiteral("?");
        if (high >= 0 && low >= 0) {
            const auto items = ParameterMap::items(field.values);
            const auto last = static_cast<int>(items.size()) - 1;
            // A number past the end of the list shows the last entry: "64" is 100 in a 128-entry
            // list, but shows "on" in an off/on list.
            shown = Shown(items[static_cast<std::size_t>(std::min(high * 16 + low, last))]);
        }
        parts.append(Shown(field.label) + QLatin1Char(' ') + shown);
    }
    return parts.join(QLatin1String(", "));
}

std::vector<Patch> Read(const QByteArray& file) {
    std::vector<Patch> patches;
    const auto entries = IniText::Entries(file, section());
    patches.reserve(entries.size());
    QSet<QString> seen;
    seen.reserve(static_cast<qsizetype>(entries.size()));
    for (const auto& e : entries) {
        QString name = KeyOf(file, e);
        const QString folded = Folded(name);
        // A later line with the same folded name is shadowed by the first and is left out.
        if (seen.contains(folded))
            continue;
        seen.insert(folded);
        patches.push_back({std::move(name), ValueOf(file, e)});
    }
    return patches;
}

QString ValueProblem(const QString& value) {
    if (value.isEmpty())
        return QLatin1String(NoValues);
    // The loop below reads two characters at a time and relies on an even length.
    if (value.size() % 2 != 0)
        return QLatin1String(OddDigits);
    for (qsizetype i = 0; i < value.size(); i += 2) {
        const int high = HexDigitValue(value[i]);
        const int low = HexDigitValue(value[i + 1]);
        if (high < 0 || low < 0)
            return QString::fromLatin1(NotHex).arg(value.mid(i, 2));
        // The high digit alone decides: "7F" is 127 and passes, "80" is 128 and does not.
        if (high > 7)
            return QString::fromLatin1(AboveRange).arg(value.mid(i, 2));
    }
    return {};
}

QByteArray Renamed(const QByteArray& file, const QString& from, const QString& to) {
    const auto entries = IniText::Entries(file, section());
    const QString fromFolded = Folded(from);
    const QString toFolded = Folded(to);
    std::optional<std::size_t> renamed;
    std::vector<std::size_t> drop;
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const QString key = Folded(KeyOf(file, entries[i]));
        // The old name is tested first, so a rename that changes only letter case, "bass" to
        // "Bass", keeps the first line and does not drop it as a holder of the new name.
        if (key == fromFolded && !renamed)
            renamed = i;
        else if (key == fromFolded || key == toFolded)
            // A shadowed line of the old name would show again under it; one of the new name
            // is the entry the rename replaces.
            drop.push_back(i);
    }
    // Returns before anything is dropped, so an entry already named `to` survives when there is no
    // `from`.
    if (!renamed)
        return file;
    return Rebuilt(file, entries, drop, {{*renamed, to}}, {});
}

QByteArray Removed(const QByteArray& file, const QStringList& names) {
    QSet<QString> folded;
    for (const QString& name : names)
        folded.insert(Folded(name));
    const auto entries = IniText::Entries(file, section());
    std::vector<std::size_t> drop;
    // Shadowed lines go too, or a removed name would come back from its next line. Names the file
    // does not hold have no effect.
    for (std::size_t i = 0; i < entries.size(); ++i)
        if (folded.contains(Folded(KeyOf(file, entries[i]))))
            drop.push_back(i);
    return Rebuilt(file, entries, drop, {}, {});
}

QString HeldName(const QByteArray& file, const QString& name) {
    const QString folded = Folded(name);
    for (const auto& e : IniText::Entries(file, section()))
        if (QString key = KeyOf(file, e); Folded(key) == folded)
            return key;
    return {};
}

bool IsLibrary(const QByteArray& file) {
    return IniText::HasSection(file, section());
}

bool CanExportInto(const QByteArray& file) {
    return file.trimmed().isEmpty() || IsLibrary(file);
}

QString FreeName(const QString& name, const QSet<QString>& taken) {
    // The number a name ends in: digits after its last blank, few enough to count on from.
    QString stem = name;
    // The number used when the name does not end in one of its own.
    long long n = 2;
    const qsizetype blank = name.lastIndexOf(QLatin1Char(' '));
    const qsizetype digits = name.size() - blank - 1;
    // Without a blank, lastIndexOf gives -1 and the name is kept whole: "bass12" gives "bass12 2".
    // A blank at the very start is ruled out too, as the stem would be empty. Leading zeros are
    // lost: "bass 007" goes on with "bass 8".
    if (blank > 0 && digits > 0 && digits <= 9 &&
        std::all_of(name.cbegin() + blank + 1, name.cend(),
                    [](QChar c) { return c >= u'0' && c <= u'9'; })) {
        stem = name.left(blank);
        n = name.mid(blank + 1).toLongLong() + 1;
    }
    // Ends because `taken` is finite. Its names must already be folded, since only the candidate
    // is folded here.
    for (;; ++n) {
        const QString candidate = stem + QLatin1Char(' ') + QString::number(n);
        if (!taken.contains(Folded(candidate)))
            return candidate;
    }
}

QByteArray Duplicated(const QByteArray& file, const QString& name, QString* copyName) {
    const auto entries = IniText::Entries(file, section());
    QSet<QString> taken;
    std::optional<QString> value;
    const QString folded = Folded(name);
    for (const auto& e : entries) {
        const QString key = Folded(KeyOf(file, e));
        // Only the first line's value is copied, but the names of all lines count as taken.
        if (!value && key == folded)
            value = ValueOf(file, e);
        taken.insert(key);
    }
    // `copyName` is left as it was when there is nothing to copy.
    if (!value)
        return file;
    const QString copy = FreeName(name, taken);
    if (copyName)
        *copyName = copy;
    return IniText::WithNewEntries(file, section(), {{copy, *value}});
}

MergeResult Merged(const QByteArray& file, const std::vector<Patch>& incoming,
                   const AskClash& ask) {
    MergeResult result;
    const auto entries = IniText::Entries(file, section());
    // Folded name to the entry that counts: an index into `entries`, or -1 - the index of an
    // addition of this merge.
    QHash<QString, long long> where;
    QSet<QString> taken;
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const QString key = Folded(KeyOf(file, entries[i]));
        // Keeps the first line of a name, the one that Read shows, so that a replacement changes
        // that line.
        if (!where.contains(key))
            where.insert(key, static_cast<long long>(i));
        taken.insert(key);
    }
    std::map<std::size_t, QString> values;
    std::vector<std::pair<QString, QString>> additions;
    // The index must be taken before the addition is appended. The first addition is stored as -1
    // and the second as -2, and -1 - (-2) gives index 1 back; values from 0 up remain for entries
    // of the file.
    auto add = [&](const QString& name, const QString& value) {
        where.insert(Folded(name), -1 - static_cast<long long>(additions.size()));
        taken.insert(Folded(name));
        additions.emplace_back(name, value);
        result.storedAs.append(name);
        ++result.added;
    };

    std::optional<ClashAnswer> forAll;
    for (const Patch& patch : incoming) {
        QString problem = PatchNameProblem(patch.name);
        if (problem.isEmpty())
            problem = ValueProblem(patch.value);
        // Tested before the name is looked up, so an invalid patch raises no question and takes no
        // name.
        if (!problem.isEmpty()) {
            result.invalid.append(patch.name + QLatin1String(": ") + problem);
            continue;
        }
        // Additions of this merge are found as well, so two incoming patches "Bass" and "bass"
        // clash with each other even when the file holds neither.
        const auto found = where.constFind(Folded(patch.name));
        if (found == where.cend()) {
            add(patch.name, patch.value);
            continue;
        }
        const QString held = *found >= 0 ? KeyOf(file, entries[static_cast<std::size_t>(*found)])
                                         : additions[static_cast<std::size_t>(-1 - *found)].first;
        const ClashAnswer answer = forAll ? *forAll : ask(patch.name, held);
        // Gives back the bytes that came in, with none of the replacements or additions gathered
        // so far. The counts and lists keep what they had reached.
        if (answer.cancel) {
            result.cancelled = true;
            result.file = file;
            return result;
        }
        // From here on this answer is used for later clashes and `ask` is not called again.
        if (answer.forAll)
            forAll = answer;
        switch (answer.clash) {
        case Clash::Replace:
            // A patch from the file is noted for Rebuilt, while one added by this merge is changed
            // in the pending list. If several incoming patches replace the same one, the last
            // value stands.
            if (*found >= 0)
                values[static_cast<std::size_t>(*found)] = patch.value;
            else
                additions[static_cast<std::size_t>(-1 - *found)].second = patch.value;
            result.storedAs.append(held);
            ++result.replaced;
            break;
        case Clash::KeepBoth:
            // The free name is taken at once, so keeping two more patches named "bass" gives "bass
            // 2" and "bass 3".
            add(FreeName(patch.name, taken), patch.value);
            // `add` counted the patch as added; it is moved to keptBoth so that it is counted
            // once.
            --result.added;
            ++result.keptBoth;
            break;
        case Clash::Skip:
            ++result.skipped;
            break;
        }
    }
    // Replacements go in first because the positions in `entries` hold only for the original
    // bytes; the additions then go into the rebuilt file, whose section is looked up anew by name.
    result.file =
        IniText::WithNewEntries(Rebuilt(file, entries, {}, {}, values), section(), additions);
    return result;
}

} // namespace PatchLibrary
