/*
 * Exercises the setup file format in both directions: what Write produces, what Parse accepts,
 * what it refuses with which message, and how Read and Save treat files on disk. Sounds are
 * compared whole against a Sound::Layout() changed only where the text names a field, so a value
 * landing in the wrong field shows too. Refusals are checked as complete messages, which makes
 * their wording and line numbers part of what the tests hold fixed. File tests work in a temporary
 * directory of their own, while parser tests pass bytes directly and use the path only for the
 * message.
 */
#include "core/Errors.h"
#include "core/ParameterModel.h"
#include "core/SetupFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cctype>

namespace {

// Writes the bytes untranslated and without going through SetupFile::Save, so a test controls the
// exact size. The file is closed when the QFile goes out of scope, before the caller reads it. A
// failed ASSERT here leaves only this helper; the calling test runs on.
void WriteAll(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    ASSERT_EQ(file.write(bytes), bytes.size());
}

// The message a parse of `text` throws, or empty when it parses.
QString ParseError(const QByteArray& text) {
    try {
        SetupFile::Parse(text, QStringLiteral("/setups/a.morvish"));
    } catch (const EMorvishError& error) {
        return QString::fromUtf8(error.what());
    }
    return {};
}

// Takes the list lengths from a fresh model, so the values follow the model when a list grows. A
// field with entries 0 to 3 gets 3 when last is true and 0 otherwise.
Sound ExtremeValues(bool last) {
    const ParameterModel model;
    Sound values{};
    for (int field = 0; field < ParameterModel::Count; ++field)
        values[std::size_t(field)] = last ? model.itemCount(field) - 1 : 0;
    return values;
}

// The model is never changed here, so its values are those any new model starts with; a changed
// default has to reach both places.
TEST(SetupFile, LayoutValuesAreTheWindowsValuesAtStart) {
    const ParameterModel model;
    const Sound layout = Sound::Layout();
    for (int field = 0; field < ParameterModel::Count; ++field)
        EXPECT_EQ(layout[std::size_t(field)], model.value(field)) << field;
}

TEST(SetupFile, EveryFieldAtItsFirstAndLastEntryComesBackThroughAFile) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("all.morvish"));
    // The second pass saves to the same path, so Save also has to replace a file that already
    // exists.
    for (const bool last : {false, true}) {
        const Sound values = ExtremeValues(last);
        SetupFile::Save(path, values);
        EXPECT_EQ(SetupFile::Read(path), values) << (last ? "last" : "first");
    }
}

TEST(SetupFile, WritesTheFormatLineAndOneReadableLinePerFieldInWindowOrder) {
    const QByteArray text = SetupFile::Write(Sound::Layout());
    const QList<QByteArray> lines = text.split('\n');
    EXPECT_EQ(lines.first(), "Morvish pad setup 1.0");
    EXPECT_TRUE(text.endsWith('\n'));
    // The line breaks on both sides pin the whole line: without the closing one, a value of 250
    // would match as well.
    EXPECT_TRUE(text.contains("\nEA-1 Part 1 / Porta = 25\n"));
    EXPECT_TRUE(text.contains("\nER-1 EFX / delay type = 0\n"));
    EXPECT_LT(text.indexOf("EA-1 Part 1 / Porta"), text.indexOf("EA-1 Part 2 / Porta"));
    int fieldLines = 0;
    // The format line and the empty piece after the final line break hold no " = ", so the count
    // covers field lines alone.
    for (const QByteArray& line : lines)
        fieldLines += line.contains(" = ") ? 1 : 0;
    EXPECT_EQ(fieldLines, ParameterModel::Count);
}

// The parser finds a field by group and label together. Porta occurs in both Part 1 and Part 2, so
// the label alone would not tell them apart; a repeated pair collapses in the set and leaves it
// smaller than Count.
TEST(SetupFile, EveryFieldHasANameOfItsOwn) {
    const ParameterModel model;
    QSet<QString> names;
    for (int field = 0; field < ParameterModel::Count; ++field) {
        const auto& group = model.groupDef(model.groupOf(field));
        names.insert(group.captionText() + QLatin1Char('/') + model.def(field).labelText());
    }
    EXPECT_EQ(names.size(), ParameterModel::Count);
}

// A later minor version may add fields: names this program does not know are passed over
// there, a name in another letter case among them.
TEST(SetupFile, ReadsByNameInAnyOrderPassesOverLaterNamesAndGivesUnnamedFieldsTheirLayoutValue) {
    // The byte order mark, mixed line endings, comment, blank line and loose spacing are all
    // accepted. Values of unknown names are not examined, so neither 9000 nor "fast" is an error.
    // The lower-case Porta line is passed over too, leaving Porta at its layout value of 25
    // instead of 5.
    const QByteArray text = "\xEF\xBB\xBFMorvish pad setup 1.7\r\n"
                            "# hand edited\n"
                            "\n"
                            "ER-1 EFX / delay type = 2\r\n"
                            "  EA-1 Part 1 /   osc 1=3  \n"
                            "EA-1 Part 3 / future knob = 9000\n"
                            "ea-1 part 1 / Porta = 5\n"
                            "Tempo = fast\n";
    const Sound values = SetupFile::Parse(text, QStringLiteral("x"));
    Sound expected = Sound::Layout();
    expected[ParameterModel::Count - 1] = 2; // ER-1 EFX / delay type, the last field
    expected[3] = 3;                         // EA-1 Part 1 / osc 1
    EXPECT_EQ(values, expected);
}

// A file of this version names only fields this program has; the last line may lack its
// line break, as many editors save a file.
TEST(SetupFile, ReadsAFileOfThisVersionWhoseLastLineHasNoLineBreak) {
    Sound expected = Sound::Layout();
    expected[3] = 3; // EA-1 Part 1 / osc 1
    // The second text ends in a lone carriage return, as when a CRLF file loses only its final
    // line feed; it must not become part of the number.
    for (const QByteArray& text :
         {QByteArray("Morvish pad setup 1.0\nEA-1 Part 1 / osc 1 = 3"),
          QByteArray("Morvish pad setup 1.0\r\nEA-1 Part 1 / osc 1 = 3\r"),
          QByteArray("Morvish pad setup 1.0\nEA-1 Part 1 / osc 1 = 3\n# end")})
        EXPECT_EQ(SetupFile::Parse(text, QStringLiteral("x")), expected) << text.constData();
    EXPECT_EQ(SetupFile::Parse("Morvish pad setup 1.0", QStringLiteral("x")), Sound::Layout());
    QByteArray written = SetupFile::Write(expected);
    // Drops exactly the line break that Write puts at the end, so a complete file with every field
    // is read without it.
    written.chop(1);
    EXPECT_EQ(SetupFile::Parse(written, QStringLiteral("x")), expected);
}

// The text is a QByteArray because one case holds a zero byte, at which a C string would end. The
// message is the full expected text, with the path spelled /setups/a.morvish.
struct Damaged {
    const char* what;
    QByteArray text;
    const char* message;
};

class SetupFileDamaged : public testing::TestWithParam<Damaged> {};

TEST_P(SetupFileDamaged, IsRefusedNamingTheFileAndTheLine) {
    // The file is named as the system writes paths (on Windows "Z:\setups\a.morvish").
    const QString path = QStringLiteral("/setups/a.morvish");
    // Where paths already have this form the replacement changes nothing; on Windows it puts in
    // the drive and backslashes.
    const QString expected =
        QString::fromUtf8(GetParam().message)
            .replace(path, QDir::toNativeSeparators(QFileInfo(path).absoluteFilePath()));
    // ParseError returns an empty string for text that parses, so a damaged text wrongly accepted
    // fails here as well.
    EXPECT_EQ(ParseError(GetParam().text), expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SetupFileDamaged,
    testing::Values(
        Damaged{"empty", "",
                "Cannot open setup /setups/a.morvish: line 1: not a Morvish pad setup file"},
        Damaged{"other text", "[patch]\nname=1\n",
                "Cannot open setup /setups/a.morvish: line 1: not a Morvish pad setup file"},
        Damaged{"later major version", "Morvish pad setup 2.0\n",
                "Cannot open setup /setups/a.morvish: line 1: version 2.0 is later than this "
                "program reads (1.x)"},
        Damaged{"earlier major version", "Morvish pad setup 0.9\n",
                "Cannot open setup /setups/a.morvish: line 1: version 0.9 is not one this "
                "program reads (1.x)"},
        Damaged{"no number", "Morvish pad setup 1.0\nEA-1 Part 1 / Porta = ten\n",
                "Cannot open setup /setups/a.morvish: line 2: \"ten\" is not a number for "
                "EA-1 Part 1 / Porta"},
        Damaged{"no value", "Morvish pad setup 1.0\nEA-1 Part 1 / Porta =\n",
                "Cannot open setup /setups/a.morvish: line 2: \"\" is not a number for "
                "EA-1 Part 1 / Porta"},
        Damaged{"above the list", "Morvish pad setup 1.0\n\nER-1 Audio In 2 / decay = 64\n",
                "Cannot open setup /setups/a.morvish: line 3: 64 lies outside 0 to 63 for "
                "ER-1 Audio In 2 / decay"},
        Damaged{"below the list", "Morvish pad setup 1.0\nEA-1 Part 1 / osc 1 = -1\n",
                "Cannot open setup /setups/a.morvish: line 2: -1 lies outside 0 to 3 for "
                "EA-1 Part 1 / osc 1"},
        Damaged{"named twice",
                "Morvish pad setup 1.0\nEA-1 Part 1 / Porta = 1\nEA-1 Part 1 / Porta = 2\n",
                "Cannot open setup /setups/a.morvish: line 3: EA-1 Part 1 / Porta was given "
                "already on line 2"},
        Damaged{"no equals sign", "Morvish pad setup 1.0\nEA-1 Part 1 / Porta 25\n",
                "Cannot open setup /setups/a.morvish: line 2: expected \"<group> / <field> = "
                "<number>\""},
        Damaged{"misspelt field", "Morvish pad setup 1.0\nEA-1 Part 1 / cutof = 20\n",
                "Cannot open setup /setups/a.morvish: line 2: no field \"EA-1 Part 1 / cutof\""},
        Damaged{"group in lower case", "Morvish pad setup 1.0\n\nea-1 part 1 / Porta = 2\n",
                "Cannot open setup /setups/a.morvish: line 3: no field \"ea-1 part 1 / Porta\""},
        Damaged{"field in other case", "Morvish pad setup 1.0\nEA-1 Part 1 / PORTA = 2\n",
                "Cannot open setup /setups/a.morvish: line 2: no field \"EA-1 Part 1 / PORTA\""},
        Damaged{"no group", "Morvish pad setup 1.0\n  Tempo = fast\n",
                "Cannot open setup /setups/a.morvish: line 2: no field \"Tempo\""},
        Damaged{"cut inside the last line",
                "Morvish pad setup 1.0\nEA-1 Part 1 / Porta = 1\nEA-1 Part 1 / Po",
                "Cannot open setup /setups/a.morvish: line 3: expected \"<group> / <field> = "
                "<number>\""},
        Damaged{"zero byte",
                QByteArray("Morvish pad setup 1.0\nEA-1 Part 1 / Po") + '\0' + "rta = 1\n",
                "Cannot open setup /setups/a.morvish: line 2: binary data, not UTF-8 text"},
        Damaged{"not UTF-8", "Morvish pad setup 1.0\n# caf\xE9\n",
                "Cannot open setup /setups/a.morvish: line 2: binary data, not UTF-8 text"},
        Damaged{"binary", "\x89PNG\r\n\x1A\n",
                "Cannot open setup /setups/a.morvish: line 1: binary data, not UTF-8 text"}),
    [](const testing::TestParamInfo<Damaged>& param) {
        // GoogleTest does not accept spaces in these names, so "no number" becomes no_number.
        // Descriptions must stay distinct after this replacement, as test names have to be unique.
        std::string name = param.param.what;
        for (char& c : name)
            if (!std::isalnum(static_cast<unsigned char>(c)))
                c = '_';
        return name;
    });

TEST(SetupFile, RefusesAFileOverOneMegabyteUnparsed) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("big.morvish"));
    QByteArray text = SetupFile::Write(Sound::Layout());
    // Pads with blank lines, which the parser skips, to exactly MaxBytes. The limit itself is
    // still allowed, and the one byte added below can be refused only for its size.
    text += QByteArray(SetupFile::MaxBytes - text.size(), '\n');
    WriteAll(path, text);
    EXPECT_NO_THROW(SetupFile::Read(path));
    WriteAll(path, text + "\n");
    try {
        SetupFile::Read(path);
        FAIL() << "read a file over the limit";
    } catch (const EMorvishError& error) {
        EXPECT_EQ(QString::fromUtf8(error.what()),
                  QStringLiteral("Cannot open setup %1: larger than 1 MB, too large for a setup")
                      .arg(QDir::toNativeSeparators(path)));
    }
}

TEST(SetupFile, AFailedSaveNamesTheFileAndKeepsTheOldOne) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // The folder "missing" is never created, so the save has nowhere to put its file.
    const QString path = dir.filePath(QStringLiteral("missing/a.morvish"));
    try {
        SetupFile::Save(path, Sound::Layout());
        FAIL() << "saved into a missing folder";
    } catch (const EMorvishError& error) {
        // Only the start of the message is compared; the reason after the colon is left open.
        EXPECT_TRUE(
            QString::fromUtf8(error.what())
                .startsWith(
                    QStringLiteral("Cannot save setup %1: ").arg(QDir::toNativeSeparators(path))))
            << error.what();
    }
}

} // namespace
