#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <optional>
#include <utility>
#include <vector>

// INI text as bytes. Section and key names match without regard to letter case (Latin-1
// folding); text is 8-bit Latin-1 so every byte survives a round trip. Only the first section
// with a given name counts, and within it only the first line with a given key. Lines whose
// first non-blank character is ';' or '#' are comments. Keys and values must be single-line
// Latin-1 text; PatchNameProblem says which names qualify.
namespace IniText {

// Key names of the section in file order, each name once (its first spelling).
QStringList KeyNames(const QByteArray& file, const QString& section);

// The value after the first '=' of the key's line, blanks trimmed; nullopt when the section
// or the key is missing.
std::optional<QString> Value(const QByteArray& file, const QString& section, const QString& key);

// The file with the key set to `value`. Every other byte stays as it was: an existing key line
// keeps everything up to its '=' and its own line ending; a new key goes right after the
// section's last entry; a missing section is added at the end. New lines take the file's line
// ending (that of its first line), and "\r\n" when the file has none, so that a library made
// anywhere reads the same in a Windows editor.
QByteArray WithValue(const QByteArray& file, const QString& section, const QString& key,
                     const QString& value);

// One key line of a section, as offsets into the file: the whole line with its line ending, the
// key (blanks trimmed) and the value (blanks trimmed).
struct EntrySpan {
    qsizetype lineBegin, lineEnd, keyBegin, keyEnd, valueBegin, valueEnd;
};

// Every key line of the first section of that name, in file order, a key seen twice included.
std::vector<EntrySpan> Entries(const QByteArray& file, const QString& section);

// Whether the file has a header of that section (with or without entries).
bool HasSection(const QByteArray& file, const QString& section);

// The file with new key lines added, as WithValue adds one: after the section's last entry,
// or in a new section at the end. The keys are taken to be new; nothing is looked up.
QByteArray WithNewEntries(const QByteArray& file, const QString& section,
                          const std::vector<std::pair<QString, QString>>& entries);

} // namespace IniText

// An INI file on disk. Nothing is cached: every call reads the file again, and every write
// replaces it at once through a temporary file, so a failed write leaves the old file whole.
class IniFile {
public:
    explicit IniFile(const QString& fileName);

    QString FileName() const { return fileName_; }
    bool Exists() const;

    // Empty when the file or the section is missing.
    QStringList ReadSection(const QString& section) const;
    QString ReadString(const QString& section, const QString& key,
                       const QString& defaultValue) const;
    // Creates the file, the section or the key as needed. Throws EMorvishError
    // "Unable to write to <full path>" when the file cannot be replaced.
    void WriteString(const QString& section, const QString& key, const QString& value);

    // The file's bytes; nullopt when it is missing or cannot be read.
    static std::optional<QByteArray> ReadBytes(const QString& fileName);
    // Replaces the file with `bytes` at once, as WriteString does, with the same error.
    static void WriteBytes(const QString& fileName, const QByteArray& bytes);
    // Throws the error of a write that failed.
    [[noreturn]] static void ThrowUnableToWrite(const QString& fileName);

private:
    QString fileName_;
};
