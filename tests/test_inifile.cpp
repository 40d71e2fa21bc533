/*
 * Checks the INI code at two levels: IniText, which finds and replaces values in a byte array, and
 * IniFile, which applies this to a file on disk. The text tests compare whole files byte by byte,
 * so comments, spacing, line endings and other entries must survive a write. The disk tests use a
 * temporary folder of their own and check file creation, permissions and the error for a file that
 * cannot be written.
 */
#include "support/WriteProtection.h"

#include "core/Errors.h"
#include "core/IniFile.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <optional>

namespace {

// A file that cannot be opened reads as empty, so a missing file and an empty one look the same to
// the caller.
QByteArray ReadAll(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void WriteAll(const QString& path, const QByteArray& bytes) {
    // Opened without QIODevice::Text, so line endings reach the disk as given on every platform.
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    ASSERT_EQ(file.write(bytes), bytes.size());
}

// Keys and values are Latin-1 text. The file contents are byte arrays because one case holds a
// zero byte.
struct WriteCase {
    const char* what;
    QByteArray before;
    const char* key;
    const char* value;
    QByteArray after;
};

class IniWrite : public testing::TestWithParam<WriteCase> {};

TEST_P(IniWrite, ChangesOnlyTheEntryWritten) {
    const WriteCase& c = GetParam();
    const QByteArray after = IniText::WithValue(c.before, "patch", QString::fromLatin1(c.key),
                                                QString::fromLatin1(c.value));
    EXPECT_EQ(after.toStdString(), c.after.toStdString());
    // Reading back with the same key proves that the reader finds the entry just written, even
    // where the file spells the key in another case.
    EXPECT_EQ(IniText::Value(after, "patch", QString::fromLatin1(c.key)),
              QString::fromLatin1(c.value));
}

// A replaced entry keeps its text up to the equals sign and loses everything after it: " Bass =
// 1234 " becomes " Bass =ABCD". New lines take the file's own line ending, or CRLF if it has none.
// After a lone CR at the end even an LF file gets CR LF, because a single LF would join that CR
// into a line ending. The array with a zero byte needs its length given, or it would end at the
// zero.
INSTANTIATE_TEST_SUITE_P(
    Files, IniWrite,
    testing::Values(
        WriteCase{"crlf file, key in another case replaced in place, the rest kept",
                  "; library\r\n[other]\r\nbass=1\r\n\r\n[Patch]\r\n# note\r\n Bass = 1234 \r\n"
                  "lead=5\r\n[more]\r\nx=1\r\n",
                  "BASS", "ABCD",
                  "; library\r\n[other]\r\nbass=1\r\n\r\n[Patch]\r\n# note\r\n Bass =ABCD\r\n"
                  "lead=5\r\n[more]\r\nx=1\r\n"},
        WriteCase{"new key after the section's last entry, before its blank and comment lines",
                  "[patch]\nbass=01\n\n; end\n[other]\nk=v\n", "lead", "02",
                  "[patch]\nbass=01\nlead=02\n\n; end\n[other]\nk=v\n"},
        WriteCase{"a commented-out key is not the key", "[patch]\n;bass=1\n", "bass", "2",
                  "[patch]\nbass=2\n;bass=1\n"},
        WriteCase{"new key after a last line without a break", "[patch]\nbass=01", "lead", "02",
                  "[patch]\nbass=01\nlead=02"},
        WriteCase{"new key in a bare header without a break", "[patch]", "lead", "02",
                  "[patch]\r\nlead=02"},
        WriteCase{"new section after a file without a final break", "[other]\nk=v", "lead", "02",
                  "[other]\nk=v\n[patch]\nlead=02\n"},
        WriteCase{"new section in a crlf file", "[other]\r\nk=v\r\n", "lead", "02",
                  "[other]\r\nk=v\r\n[patch]\r\nlead=02\r\n"},
        WriteCase{"empty file", "", "lead", "02", "[patch]\r\nlead=02\r\n"},
        WriteCase{"only the first of duplicate keys counts", "[patch]\nbass=1\nBASS=2\n", "bass",
                  "3", "[patch]\nbass=3\nBASS=2\n"},
        WriteCase{"only the first section of the name counts",
                  "[patch]\na=1\n[other]\n[patch]\nb=2\n", "b", "3",
                  "[patch]\na=1\nb=3\n[other]\n[patch]\nb=2\n"},
        WriteCase{"latin-1 key matched across case", "[patch]\r\n\xC4\xD6\xFC=01\r\n",
                  "\xE4\xF6\xDC", "7F", "[patch]\r\n\xC4\xD6\xFC=7F\r\n"},
        WriteCase{"a lone CR ending the file is text, not a line ending", "[patcH\r", "bass", "0A",
                  "[patcH\r\r\n[patch]\r\nbass=0A\r\n"},
        WriteCase{"a lone CR ending an LF file stays text after the added break",
                  QByteArray("\0\n[patcH\r", 9), "x y", "0A",
                  QByteArray("\0\n[patcH\r\r\n[patch]\nx y=0A\n", 26)},
        WriteCase{"value holding '=' replaced whole", "[patch]\nk=a=b\nl=1\n", "k", "c",
                  "[patch]\nk=c\nl=1\n"}),
    [](const testing::TestParamInfo<WriteCase>& param) {
        // Test names may hold only letters, digits and underscores, so the index is used in place
        // of the description.
        return "Case" + std::to_string(param.index);
    });

TEST(IniRead, FindsTheFirstMatchingKeyOfTheSection) {
    // Spaces around section, key and value are ignored, while the one inside "4040 7F" stays. Only
    // the first equals sign splits a line, so eq has the value "a=b". The search ends with the
    // first matching section, which hides "later" in the second one.
    const QByteArray file = "[other]\r\nlead=9\r\n"
                            "[ PATCH ]\r\n"
                            "; lead=8\r\n"
                            "  Lead  =  4040 7F  \r\n"
                            "eq=a=b\r\n"
                            "empty=\r\n"
                            "lead=1\r\n"
                            "[patch]\r\nlater=1\r\n";
    const struct {
        const char* section;
        const char* key;
        // No value means the key was not found; an empty string means it is there with nothing
        // after the equals sign.
        std::optional<QString> value;
    } cases[] = {
        {"patch", "LEAD", "4040 7F"}, {"Patch", "eq", "a=b"}, {"patch", "empty", ""},
        {"patch", "missing", {}},     {"patch", "later", {}}, {"other", "lead", "9"},
        {"none", "lead", {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(IniText::Value(file, c.section, c.key), c.value) << c.section << "/" << c.key;
}

TEST(IniRead, ListsKeyNamesInFileOrderOnce) {
    // Only zeta and Alpha count: the others are a comment, a line without an equals sign, an entry
    // with an empty name, and ZETA, which repeats zeta in another case. The first spelling is the
    // one listed.
    const QByteArray file = "[patch]\nzeta=1\n# alpha=2\nno equals sign\n =3\nAlpha = 4\n"
                            "ZETA=5\n\n[other]\nbeta=6\n";
    EXPECT_EQ(IniText::KeyNames(file, "PATCH"), QStringList({"zeta", "Alpha"}));
    EXPECT_TRUE(IniText::KeyNames(file, "none").isEmpty());
}

TEST(IniFileOnDisk, FirstWriteCreatesTheFileAndKeepsPermissionsLater) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // Constructing the object does not create the file, and reading a missing file gives no keys
    // and the default value.
    IniFile ini(dir.filePath("morvish.lib"));
    EXPECT_FALSE(ini.Exists());
    EXPECT_TRUE(ini.ReadSection("patch").isEmpty());
    EXPECT_EQ(ini.ReadString("patch", "Bass 1", "none"), "none");

    ini.WriteString("patch", "Bass 1", "0102");
    EXPECT_TRUE(ini.Exists());
    // Read from disk while the object still exists, so the write must have been completed by
    // WriteString itself.
    EXPECT_EQ(ReadAll(ini.FileName()), "[patch]\r\nBass 1=0102\r\n");

    const auto permissions = QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup;
    ASSERT_TRUE(QFile::setPermissions(ini.FileName(), permissions));
    ini.WriteString("patch", "bass 1", "7F");
    // Written as "bass 1", the entry keeps the spelling it was created with.
    EXPECT_EQ(ini.ReadSection("patch"), QStringList{"Bass 1"});
    EXPECT_EQ(ini.ReadString("patch", "BASS 1", ""), "7F");
#ifndef Q_OS_WIN // Windows files have no group or other bits to keep.
    // The "User" bits describe the caller, not the file.
    const auto fileBits = QFile::Permissions(0x7077);
    EXPECT_EQ(QFile::permissions(ini.FileName()) & fileBits, permissions);
#endif
    // No further file, such as a temporary copy, may be left beside it.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{"morvish.lib"});
}

class IniUnwritable : public testing::TestWithParam<bool> {};

TEST_P(IniUnwritable, ReportsThePathAndLeavesTheFileAlone) {
    const bool protectFolder = GetParam();
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath("morvish.lib");
    const QByteArray before = "[patch]\r\nbass=01\r\n";
    // Written before the protection starts, as the file could not be created in a protected
    // folder.
    WriteAll(path, before);

    // Declared after dir, so it is destroyed first, before the temporary folder is removed.
    WriteProtection protection(protectFolder ? dir.path() : path);
    if (!protection.Active())
        GTEST_SKIP() << "cannot make " << (protectFolder ? "the folder" : "the file")
                     << " unwritable here (root without the immutable attribute)";

    IniFile ini(path);
    try {
        ini.WriteString("patch", "bass", "7F");
        FAIL() << "the write went through";
    } catch (const EMorvishError& e) {
        // The message names the file in both cases, even when it is the folder that is protected.
        EXPECT_EQ(std::string(e.what()),
                  "Unable to write to " + QDir::toNativeSeparators(path).toStdString());
    }
    // The old contents must be intact after the failure, neither emptied nor half written.
    EXPECT_EQ(ReadAll(path), before);
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{"morvish.lib"});
}

INSTANTIATE_TEST_SUITE_P(Protection, IniUnwritable, testing::Bool(),
                         [](const testing::TestParamInfo<bool>& param) {
                             return param.param ? "ReadOnlyFolder" : "ReadOnlyFile";
                         });

} // namespace
