/*
 * Runs the edits of a patch library file on byte arrays and compares the whole result, so that a
 * change to a stray byte shows as a failure. Most cases sit in tables whose rows hold the input,
 * the call and the expected text. Names match without regard to case, and the first line of a name
 * stands for it, which many rows rely on. Later tests put a list model and its filter on top of
 * the same file text. The last one goes through the store to a real file, with its lock and with
 * writing denied.
 */
#include "support/WriteProtection.h"

#include "core/Errors.h"
#include "core/LibraryQuestions.h"
#include "core/LibraryStore.h"
#include "core/PatchLibrary.h"
#include "core/PatchListModel.h"
#include "core/PatchNameOrder.h"

#include <QDir>
#include <QFile>
#include <QSet>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>

namespace {

using namespace PatchLibrary;

// A file that cannot be opened gives an empty array, the same as an empty file. The comparisons
// below are with text that is not empty, so a missing file still fails them.
QByteArray ReadAll(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Always the same answer to a clash.
AskClash Answer(Clash clash) {
    // The answer is captured by value, because the returned function is called after Answer has
    // ended. The two false flags mean that the answer covers this clash alone and that the merge
    // goes on.
    return [clash](const QString&, const QString&) { return ClashAnswer{clash, false, false}; };
}

// Keeps only the file text of a merge. The counts, the stored names and the list of invalid
// entries are dropped, so tests that look at those call Merged directly.
QByteArray Merge(const QByteArray& file, const std::vector<Patch>& incoming, Clash clash) {
    return Merged(file, incoming, Answer(clash)).file;
}

// A library with CRLF lines, a comment, another section before and after, a name that
// differs only in case from one in the other section, and a comment after the last entry.
const QByteArray Library = "; my library\r\n"
                           "[setup]\r\n"
                           "bass=keep me\r\n"
                           "[Patch]\r\n"
                           "Bass = 0102\r\n"
                           "; a note\r\n"
                           "lead=0304\r\n"
                           "\r\n"
                           "; end of patches\r\n"
                           "[other]\r\n"
                           "lead=x\r\n";

// Each row compares the complete file after the edit, so line breaks, comments, blank lines, the
// blanks around an equals sign and the other sections are all checked along with the entry itself.
TEST(PatchLibraryEdits, FileEditsKeepEveryOtherByte) {
    const struct {
        const char* what;
        QByteArray before;
        // Wrapped in std::function because every lambda has a type of its own, while the rows of
        // the table need a common one.
        std::function<QByteArray(const QByteArray&)> edit;
        QByteArray after;
    } cases[] = {
        {"rename changes only the key", Library,
         [](const QByteArray& f) { return Renamed(f, "bass", "Deep bass"); },
         "; my library\r\n[setup]\r\nbass=keep me\r\n[Patch]\r\nDeep bass = 0102\r\n; a "
         "note\r\nlead=0304\r\n\r\n; end of patches\r\n[other]\r\nlead=x\r\n"},
        {"rename onto a name in another case replaces that entry", Library,
         [](const QByteArray& f) { return Renamed(f, "LEAD", "bass"); },
         "; my library\r\n[setup]\r\nbass=keep me\r\n[Patch]\r\n; a note\r\nbass=0304\r\n\r\n; "
         "end of patches\r\n[other]\r\nlead=x\r\n"},
        {"rename to another case of the same name", "[patch]\nbass=01\n",
         [](const QByteArray& f) { return Renamed(f, "bass", "Bass"); }, "[patch]\nBass=01\n"},
        {"rename drops a shadowed line of the old name", "[patch]\na=01\nb=02\nA=03\n",
         [](const QByteArray& f) { return Renamed(f, "a", "c"); }, "[patch]\nc=01\nb=02\n"},
        {"rename of a missing name changes nothing", Library,
         [](const QByteArray& f) { return Renamed(f, "pad", "x"); }, Library},
        {"delete several, case ignored, the last line without a break", "[patch]\na=01\nb=02\nc=03",
         [](const QByteArray& f) {
             // "A" finds the line a=01 in spite of its case. The line c=03 ends the text without a
             // break, and removing it leaves the break of b=02 in place.
             return Removed(f, {"A", "c"});
         },
         "[patch]\nb=02\n"},
        {"delete leaves the same name in other sections", Library,
         [](const QByteArray& f) {
             // The lines bass=keep me under [setup] and lead=x under [other] have the same names
             // but stay, since the search is bound to the patch section. The note between the two
             // removed entries stays too.
             return Removed(f, {"bass", "lead"});
         },
         "; my library\r\n[setup]\r\nbass=keep me\r\n[Patch]\r\n; a note\r\n\r\n; end of "
         "patches\r\n[other]\r\nlead=x\r\n"},
        {"duplicate takes the next free number after the section's last entry", Library,
         [](const QByteArray& f) {
             // The inner call runs first and adds "BASS 2", spelt as asked for and not as the file
             // has it. The outer call then finds 2 taken in another case and adds "bass 3". Both
             // land after lead=0304 and before the blank line and comment that close the section.
             // The null pointer says that the new name is not wanted back.
             return Duplicated(Duplicated(f, "BASS", nullptr), "bass", nullptr);
         },
         "; my library\r\n[setup]\r\nbass=keep me\r\n[Patch]\r\nBass = 0102\r\n; a "
         "note\r\nlead=0304\r\nBASS 2=0102\r\nbass 3=0102\r\n\r\n; end of "
         "patches\r\n[other]\r\nlead=x\r\n"},
        {"import, replace: the value in place, new names at the end", Library,
         [](const QByteArray& f) {
             // The clash on "BASS" changes 0102 to 7F7F and leaves the key, its spelling "Bass"
             // and the blanks around the equals sign as they were.
             return Merge(f, {{"BASS", "7F7F"}, {"pad", "0505"}}, Clash::Replace);
         },
         "; my library\r\n[setup]\r\nbass=keep me\r\n[Patch]\r\nBass = 7F7F\r\n; a "
         "note\r\nlead=0304\r\npad=0505\r\n\r\n; end of patches\r\n[other]\r\nlead=x\r\n"},
        {"import, keep both: the clash under a numbered name", Library,
         [](const QByteArray& f) {
             // The incoming entry gets the free name "BASS 2" in its own spelling, while the old
             // entry keeps both its name and its value.
             return Merge(f, {{"BASS", "7F7F"}, {"pad", "0505"}}, Clash::KeepBoth);
         },
         "; my library\r\n[setup]\r\nbass=keep me\r\n[Patch]\r\nBass = 0102\r\n; a "
         "note\r\nlead=0304\r\nBASS 2=7F7F\r\npad=0505\r\n\r\n; end of "
         "patches\r\n[other]\r\nlead=x\r\n"},
        {"import, skip: only the new name", Library,
         [](const QByteArray& f) {
             // Skipping concerns only the entry that clashes: "pad" is new and is added all the
             // same.
             return Merge(f, {{"BASS", "7F7F"}, {"pad", "0505"}}, Clash::Skip);
         },
         "; my library\r\n[setup]\r\nbass=keep me\r\n[Patch]\r\nBass = 0102\r\n; a "
         "note\r\nlead=0304\r\npad=0505\r\n\r\n; end of patches\r\n[other]\r\nlead=x\r\n"},
        {"export to a new file", "",
         [](const QByteArray& f) {
             return Merge(f, {{"a", "01"}, {"b", "02"}}, Clash::Skip);
         },
         "[patch]\r\na=01\r\nb=02\r\n"},
        {"export into a file without the section and without a last break", "[x]\ny=1",
         [](const QByteArray& f) {
             // The new lines take the file's own break, a bare line feed, and the line y=1 gets
             // the break it lacked first. Without that the section header would run on from it.
             return Merge(f, {{"a", "01"}}, Clash::Skip);
         },
         "[x]\ny=1\n[patch]\na=01\n"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.edit(c.before), c.after) << c.what;
}

// Checks the report a merge gives beside the file: what was asked, replaced, added, stored and
// turned away. Of the eight incoming entries five are invalid, two clash and one is new.
TEST(PatchLibraryEdits, MergeListsInvalidEntriesAndAsksOnceForAll) {
    int asked = 0;
    QStringList askedNames;
    // The invalid entries come first on purpose: they must be set aside before any question is
    // asked. "0G" has a digit that is not hex, "012" has an odd number of digits and "80" is above
    // the highest value, 7F.
    const MergeResult result = Merged("[patch]\na=01\nb=02\n",
                                      {{";x", "01"},
                                       {"bad", "0G"},
                                       {"odd", "012"},
                                       {"high", "80"},
                                       {"", "01"},
                                       {"A", "11"},
                                       {"B", "22"},
                                       {"c", "7f"}},
                                      [&](const QString& name, const QString&) {
                                          ++asked;
                                          askedNames.append(name);
                                          // The first flag carries this answer over to the later
                                          // clashes, so "B" is replaced without a second call and
                                          // the count of questions stays at one.
                                          return ClashAnswer{Clash::Replace, true, false};
                                      });
    EXPECT_EQ(result.file, "[patch]\na=11\nb=22\nc=7f\n");
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(askedNames, QStringList{"A"});
    // "A" and "B" are the two replaced, "c" the one added.
    EXPECT_EQ(result.replaced, 2);
    EXPECT_EQ(result.added, 1);
    EXPECT_EQ(result.storedAs, (QStringList{"a", "b", "c"})); // as the file spells them
    ASSERT_EQ(result.invalid.size(), 5);
    // The invalid list keeps the order of the incoming entries, so index 1 is "bad" and index 3 is
    // "high". Only the start of each message is compared.
    EXPECT_TRUE(result.invalid[1].startsWith("bad: \"0G\" is not a hex number"))
        << result.invalid[1].toStdString();
    EXPECT_TRUE(result.invalid[3].startsWith("high: \"80\" is above 7F"));

    // Cancelling is all or nothing. "new" comes before the clash and would have been added by
    // then, yet the text returned is the one that was passed in.
    const MergeResult cancelled =
        Merged("[patch]\na=01\n", {{"new", "01"}, {"a", "02"}}, [](const QString&, const QString&) {
            // The second flag cancels, so it does not matter which action the empty braces stand
            // for.
            return ClashAnswer{{}, false, true};
        });
    EXPECT_TRUE(cancelled.cancelled);
    EXPECT_EQ(cancelled.file, "[patch]\na=01\n");
}

// A number at the end of a name counts as a copy number only after a blank, and the search goes up
// from it to the first name not taken. From "bass 2" with 2, 3 and 4 taken it gives "bass 5".
TEST(PatchLibraryNames, ACopyCountsOnFromTheNumberItsNameEndsIn) {
    const struct {
        const char* name;
        QSet<QString> taken; // case-folded
        const char* copy;
    } cases[] = {
        {"bass", {"bass"}, "bass 2"},
        {"bass 2", {"bass", "bass 2"}, "bass 3"},
        {"bass 2", {"bass 2", "bass 3", "bass 4"}, "bass 5"},
        {"Bass 2", {"bass 2", "bass 3"}, "Bass 4"}, // taken names match in any case
        {"TR 808", {"tr 808"}, "TR 809"},
        {"bass 0", {"bass 0"}, "bass 1"},
        {"bass2", {"bass2"}, "bass2 2"},       // no blank before the number
        {"bass 2b", {"bass 2b"}, "bass 2b 2"}, // no number at the end
        {"2", {"2"}, "2 2"},                   // a number alone is a name, not a count
        {"x 1234567890", {"x 1234567890"}, "x 1234567890 2"}, // too long to count on from
    };
    // The taken names are handed over already case-folded, while the name itself keeps its case
    // and passes it on to the copy.
    for (const auto& c : cases)
        EXPECT_EQ(FreeName(c.name, c.taken), c.copy) << c.name;
    QString copy;
    // The entry is found as "bass 2" although "BASS 2" was asked for. The copy takes its spelling
    // from the request, and the name chosen comes back through the pointer.
    EXPECT_EQ(Duplicated("[patch]\nbass 2=01\n", "BASS 2", &copy),
              "[patch]\nbass 2=01\nBASS 3=01\n");
    EXPECT_EQ(copy, "BASS 3");
}

// The file holds the name three times in different cases. The one under [other] does not count,
// and of the two in the patch section the first gives the spelling, so both "tight HAT" and "TIGHT
// HAT" lead to "Tight hat".
TEST(PatchLibraryNames, QuestionsNameThePatchAsTheTargetSpellsIt) {
    const QByteArray file = "[other]\nTIGHT HAT=1\n[patch]\nTight hat=01\ntight HAT=02\n";
    const struct {
        const char* typed;
        const char* held;
    } cases[] = {{"tight HAT", "Tight hat"}, {"TIGHT HAT", "Tight hat"}, {"loose hat", ""}};
    for (const auto& c : cases)
        EXPECT_EQ(HeldName(file, c.typed), c.held) << c.typed;

    // A merge asks with both the incoming name and the target's spelling, also of a name it
    // has just added under a number.
    QStringList asked;
    // "TIGHT hat" clashes and is stored as "TIGHT hat 2". That makes the next entry, "tight hat
    // 2", clash with a name the merge itself has just added, and it goes on to "tight hat 3". "x"
    // is new and raises no question.
    const MergeResult kept = Merged(file, {{"TIGHT hat", "03"}, {"tight hat 2", "04"}, {"x", "05"}},
                                    [&](const QString& name, const QString& held) {
                                        asked << name + " / " + held;
                                        return ClashAnswer{Clash::KeepBoth, false, false};
                                    });
    EXPECT_EQ(asked, (QStringList{"TIGHT hat / Tight hat", "tight hat 2 / TIGHT hat 2"}));
    // What was stored is named as it was stored: under the free names.
    EXPECT_EQ(kept.storedAs, (QStringList{"TIGHT hat 2", "tight hat 3", "x"}));
    // A skipped entry must not show up among the stored names, or a caller would take the old
    // patch for the imported one.
    const MergeResult skipped =
        Merged(file, {{"tight hat", "03"}, {"y", "05"}}, Answer(Clash::Skip));
    EXPECT_EQ(skipped.storedAs, QStringList{"y"});

    EXPECT_EQ(LibraryQuestions::ClashText("Tight hat", ""),
              "The library already holds a patch \"Tight hat\".");
    EXPECT_EQ(LibraryQuestions::ClashText("voice", "/tmp/share.lib"),
              "The file /tmp/share.lib already holds a patch \"voice\".");
}

// The two verdicts differ where a file holds nothing but blank lines: it is no library yet, but an
// export may start one there. A file with other content and no patch section is refused for both.
TEST(PatchLibraryNames, ALibraryIsAFileWithAPatchSection) {
    const struct {
        const char* what;
        // The binary row gives its length, 4, because its first byte is a NUL and a plain
        // conversion from the literal would end there.
        QByteArray file;
        bool library, exportInto;
    } cases[] = {
        {"patches", "[patch]\na=01\n", true, true},
        {"an empty section, any case, blanks around", "; x\n[ Patch ]\n[other]\n", true, true},
        {"only invalid entries", "[patch]\nbad=XYZ\n", true, true},
        {"another section only", "[setup]\na=1\n", false, false},
        {"plain text", "hello\nworld\n", false, false},
        {"binary", QByteArray("\x00\x01\xff[", 4), false, false},
        {"empty", "", false, true},
        {"blank lines", "\r\n\n", false, true},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(IsLibrary(c.file), c.library) << c.what;
        EXPECT_EQ(CanExportInto(c.file), c.exportInto) << c.what;
    }
}

// Reading takes the first line of each name, trims the value and leaves other sections alone. The
// kind of a patch then follows from the number of digits in its value.
TEST(PatchLibraryRead, FirstLineOfEachNameKindsAndPreviews) {
    const auto patches = Read("[x]\nq=1\n[patch]\nhat = 40407F400040 \nHAT=00\n"
                              "part=190000007F000040640040404000194B00\nodd=0\n");
    // Five lines give three patches: q belongs to another section, and HAT is a second line of the
    // name hat.
    ASSERT_EQ(patches.size(), 3u);
    EXPECT_EQ(patches[0].name, "hat");
    EXPECT_EQ(patches[0].value, "40407F400040");
    EXPECT_EQ(KindOfValue(patches[0].value), Kind::Er1Drum);
    EXPECT_EQ(KindOfValue(patches[1].value), Kind::Ea1Part);
    EXPECT_EQ(KindOfValue(patches[2].value), Kind::Other);

    const struct {
        int length;
        Kind kind;
    } kinds[] = {{34, Kind::Ea1Part},    {20, Kind::Er1Synth},  {12, Kind::Er1Drum},
                 {10, Kind::Er1AudioIn}, {16, Kind::Er1Effect}, {18, Kind::Other},
                 {0, Kind::Other}};
    // The digits are all the same here, so the length alone decides. 18 lies between two known
    // lengths and still gives Other, which shows that the match is exact.
    for (const auto& k : kinds)
        EXPECT_EQ(KindOfValue(QString(k.length, '0')), k.kind) << k.length;
    EXPECT_EQ(KindOfGroup(0), Kind::Ea1Part);
    EXPECT_EQ(KindOfGroup(6), Kind::Er1Drum);
    EXPECT_EQ(KindOfGroup(12), Kind::Er1Effect);

    // Each pair of hex digits is one field in the group's order: 40 is 64 and 7F is 127. Fields
    // with a list of words show the entry, as "off" for 00.
    EXPECT_EQ(Preview("40407F400040"),
              "pitch 64, decay 64, level 127, pan 64, Motion Seq Type off, low 64");
    // Past the list the last entry shows, lower-case digits read, a bad pair shows "?"; the
    // mod type list's "S&&H" shows as the label does.
    EXPECT_EQ(Preview("7F4b4B7F03407F4000ZZ"),
              "pitch 127, mod dpt 75, mod speed 75, wave tri, mod type S&H, decay 64, level 127, "
              "pan 64, Motion Seq Type off, low ?");
    EXPECT_EQ(Preview("0102"), "");
}

// The model lists one row for each name in the order of the name box, and the filter model narrows
// that list without changing it.
TEST(PatchListModelTest, SortedAsTheNameBoxAndFilteredByNameAndKind) {
    PatchListModel model;
    model.setFile("[patch]\nbeta=40407F400040\nAlpha=024B4B0000407F400040\nalpha=00\n"
                  "Gamma bass=40407F400040\nbass=0102\n");
    ASSERT_EQ(model.rowCount(), 4);
    QStringList names;
    for (int row = 0; row < model.rowCount(); ++row)
        names.append(model.index(row, PatchListModel::NameColumn).data().toString());
    // "alpha" is dropped as the second line of "Alpha", which leaves four rows. A plain byte order
    // would put "Gamma bass" before "bass", since capitals come first there.
    EXPECT_EQ(names, (QStringList{"Alpha", "bass", "beta", "Gamma bass"}));
    EXPECT_EQ(model.index(0, PatchListModel::KindColumn).data().toString(), "ER-1 synth voice");
    EXPECT_EQ(model.rowOf("GAMMA BASS"), 3);
    EXPECT_EQ(model.rowOf("delta"), -1);

    PatchFilterModel filter;
    filter.setSourceModel(&model);
    // Reads the rows through the filter at each call, so that one helper serves every filter
    // setting below.
    auto shown = [&] {
        QStringList out;
        for (int row = 0; row < filter.rowCount(); ++row)
            out.append(filter.index(row, 0).data().toString());
        return out;
    };
    filter.setNameFilter("BASS");
    EXPECT_EQ(shown(), (QStringList{"bass", "Gamma bass"}));
    // Both filters hold at once. "bass" still matches the name, but its value 0102 has four digits
    // and so is not a drum voice.
    filter.setKindFilter(Kind::Er1Drum);
    EXPECT_EQ(shown(), (QStringList{"Gamma bass"}));
    filter.setNameFilter("");
    EXPECT_EQ(shown(), (QStringList{"beta", "Gamma bass"}));
    filter.setKindFilter(std::nullopt);
    EXPECT_EQ(filter.rowCount(), 4);

    // An edited name is asked for, not taken: the list follows the file.
    QStringList requested;
    QObject::connect(&model, &PatchListModel::renameRequested,
                     [&](const QString& from, const QString& to) { requested << from << to; });
    // setData returns false and the row keeps its old text. The signal carries the old and the new
    // name, and whoever handles it has to change the file and set it again.
    EXPECT_FALSE(model.setData(model.index(1, 0), "Bass 2", Qt::EditRole));
    EXPECT_EQ(requested, (QStringList{"bass", "Bass 2"}));
    EXPECT_EQ(model.index(1, 0).data().toString(), "bass");
}

// The model reads Latin-1 bytes without making a string per name: its order must still be the
// name box's (a case-insensitive compare of the strings), and its search must find what a
// case-insensitive search of the strings finds.
TEST(PatchListModelTest, LatinOneNamesSortAndMatchAsTheirStringsDo) {
    const QStringList names{QString::fromUtf8("Émile"),  QString::fromUtf8("émile 2"),
                            QString::fromUtf8("µ bass"), QString::fromUtf8("Zürich"),
                            QString::fromUtf8("zz"),     QString::fromUtf8("ÿ end"),
                            QString::fromUtf8("Straße"), QStringLiteral("a[1]"),
                            QStringLiteral("A_2"),       QString::fromUtf8("à la")};
    QByteArray file = "[patch]\r\n";
    // Every name here can be written in Latin-1, so this conversion loses nothing and the strings
    // in the list stay a fair reference.
    for (const QString& name : names)
        file += name.toLatin1() + "=00\r\n";
    PatchListModel model;
    model.setFile(file);
    QStringList sorted = names;
    SortPatchNames(sorted);
    QStringList listed;
    for (int row = 0; row < model.rowCount(); ++row)
        listed.append(model.name(row));
    EXPECT_EQ(listed, sorted);

    PatchFilterModel filter;
    filter.setSourceModel(&model);
    // Some of these texts cannot be written in Latin-1. "Ÿ" is one, though its lower case "ÿ" is
    // in a name and must be found; "Ω" is another. The expected rows come from the sorted list, so
    // their order is checked as well.
    for (const char* text : {"ÉMILE", "e", "Μ", "μ b", "ÜR", "SS", "ß", "Ÿ", "Ω", "ZZ", "_", ""}) {
        const QString needle = QString::fromUtf8(text);
        QStringList expected;
        for (const QString& name : sorted)
            if (name.contains(needle, Qt::CaseInsensitive))
                expected.append(name);
        filter.setNameFilter(needle);
        QStringList shown;
        for (int row = 0; row < filter.rowCount(); ++row)
            shown.append(filter.index(row, 0).data().toString());
        EXPECT_EQ(shown, expected) << text;
    }
}

// Goes through the store with a real file in a temporary directory, first creating it, then trying
// to change it while writing is denied.
TEST(LibraryEdit, WritesOnceUnderTheLockAndLeavesAFileItCannotWrite) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath("morvish.lib");
    // The file does not exist yet, so the edit starts from nothing and creates it. No name can
    // clash, and the action in the empty braces is not used.
    LibraryStore::Edit(path, [](const QByteArray& f) { return Merge(f, {{"a", "01"}}, {}); });
    EXPECT_EQ(ReadAll(path), "[patch]\r\na=01\r\n");
    EXPECT_FALSE(QFile::exists(path + LibraryStore::LockSuffix));

    // This object has to live to the end of the test, as the checks below need the file to be
    // unwritable. Where the protection has no effect the rest is skipped, since the edit would
    // then succeed.
    WriteProtection protection(path);
    if (!protection.Active())
        GTEST_SKIP() << "cannot make the file unwritable here";
    EXPECT_THROW(LibraryStore::Edit(path, [](const QByteArray& f) { return Removed(f, {"a"}); }),
                 EMorvishError);
    EXPECT_EQ(ReadAll(path), "[patch]\r\na=01\r\n");
    // Nothing to change writes nothing, so it does not fail.
    EXPECT_NO_THROW(LibraryStore::Edit(path, [](const QByteArray& f) { return f; }));
}

} // namespace
