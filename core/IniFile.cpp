#include "IniFile.h"

#include "core/Errors.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QSet>

namespace {

constexpr const char* UnableToWrite = "Unable to write to %1";
constexpr const char* NewFileLineEnding = "\r\n";

bool IsBlank(char c) {
    return c == ' ' || c == '\t';
}

// Latin-1 letters fold to lower case; 0xD7 (multiplication sign) and 0xDF, 0xFF have no
// partner inside Latin-1.
unsigned char Fold(char c) {
    const auto u = static_cast<unsigned char>(c);
    if ((u >= 'A' && u <= 'Z') || (u >= 0xC0 && u <= 0xDE && u != 0xD7))
        return static_cast<unsigned char>(u + 0x20);
    return u;
}

bool SameName(const char* text, qsizetype length, const QByteArray& name) {
    if (length != name.size())
        return false;
    for (qsizetype i = 0; i < length; ++i)
        if (Fold(text[i]) != Fold(name[i]))
            return false;
    return true;
}

QByteArray FoldedName(const char* text, qsizetype length) {
    QByteArray folded(length, Qt::Uninitialized);
    for (qsizetype i = 0; i < length; ++i)
        folded[i] = static_cast<char>(Fold(text[i]));
    return folded;
}

// Offsets into the file for one key line: the key (blanks trimmed), its '=' and the end of
// the line's text (before "\r\n" or "\n").
struct EntryLine {
    qsizetype keyBegin, keyEnd, equals, textEnd, lineBegin, lineEnd;
};

struct SectionScan {
    bool found = false;
    // End of the section's last non-blank, non-comment line (the header when it has none),
    // line ending included.
    qsizetype insertAt = 0;
    bool insertNeedsBreak = false; // that line is the file's last and has no line ending
};

// One pass over the file. `onEntry` sees each key line of the first matching section and
// returns true to stop the scan.
template <typename OnEntry>
SectionScan ScanSection(const QByteArray& file, const QByteArray& section, OnEntry onEntry) {
    SectionScan scan;
    bool inSection = false;
    const char* data = file.constData();
    const qsizetype size = file.size();
    qsizetype lineBegin = 0;
    while (lineBegin < size) {
        const qsizetype newline = file.indexOf('\n', lineBegin);
        const qsizetype lineEnd = newline < 0 ? size : newline + 1;
        qsizetype textEnd = newline < 0 ? size : newline;
        // Only a '\r' right before the '\n' is part of the line ending: a last line without a
        // line break keeps its '\r', so the break added after it leaves its text as it was.
        if (newline >= 0 && textEnd > lineBegin && data[textEnd - 1] == '\r')
            --textEnd;
        qsizetype first = lineBegin;
        while (first < textEnd && IsBlank(data[first]))
            ++first;

        if (first == textEnd || data[first] == ';' || data[first] == '#') {
            // Blank or comment: belongs to no entry.
        } else if (data[first] == '[') {
            if (inSection)
                break; // only the first section of this name counts
            qsizetype nameBegin = first + 1;
            qsizetype nameEnd = nameBegin;
            while (nameEnd < textEnd && data[nameEnd] != ']')
                ++nameEnd;
            while (nameBegin < nameEnd && IsBlank(data[nameBegin]))
                ++nameBegin;
            while (nameEnd > nameBegin && IsBlank(data[nameEnd - 1]))
                --nameEnd;
            if (!scan.found && SameName(data + nameBegin, nameEnd - nameBegin, section)) {
                scan.found = inSection = true;
                scan.insertAt = lineEnd;
                scan.insertNeedsBreak = newline < 0;
            }
        } else if (inSection) {
            scan.insertAt = lineEnd;
            scan.insertNeedsBreak = newline < 0;
            const qsizetype equals = file.indexOf('=', first);
            if (equals >= 0 && equals < textEnd) {
                qsizetype keyEnd = equals;
                while (keyEnd > first && IsBlank(data[keyEnd - 1]))
                    --keyEnd;
                if (keyEnd > first &&
                    onEntry(EntryLine{first, keyEnd, equals, textEnd, lineBegin, lineEnd}))
                    break;
            }
        }
        lineBegin = lineEnd;
    }
    return scan;
}

QByteArray LineEnding(const QByteArray& file) {
    const qsizetype newline = file.indexOf('\n');
    if (newline < 0)
        return NewFileLineEnding;
    return newline > 0 && file[newline - 1] == '\r' ? "\r\n" : "\n";
}

QString Trimmed(const QByteArray& file, qsizetype begin, qsizetype end) {
    while (begin < end && IsBlank(file[begin]))
        ++begin;
    while (end > begin && IsBlank(file[end - 1]))
        --end;
    return QString::fromLatin1(file.constData() + begin, end - begin);
}

// The line break to add after a file's last line, which has none: a lone '\r' ending that
// line is part of its text, and a plain '\n' after it would turn it into a line ending.
QByteArray BreakAfterLastLine(const QByteArray& file, const QByteArray& eol) {
    return file.endsWith('\r') ? QByteArray("\r\n") : eol;
}

struct KeySearch {
    SectionScan scan;
    std::optional<EntryLine> entry;
};

KeySearch FindKey(const QByteArray& file, const QByteArray& section, const QByteArray& key) {
    KeySearch search;
    search.scan = ScanSection(file, section, [&](const EntryLine& line) {
        if (!SameName(file.constData() + line.keyBegin, line.keyEnd - line.keyBegin, key))
            return false;
        search.entry = line;
        return true;
    });
    return search;
}

// The file with `lines` added after the section's last entry, or in a new section at the end.
QByteArray Inserted(const QByteArray& file, const QByteArray& sectionBytes, const SectionScan& scan,
                    const QByteArrayList& lines) {
    const QByteArray eol = LineEnding(file);
    qsizetype added = sectionBytes.size() + 4 * eol.size() + 2;
    for (const QByteArray& line : lines)
        added += line.size() + eol.size();
    QByteArray result;
    result.reserve(file.size() + added);
    if (scan.found) {
        result.append(file.constData(), scan.insertAt);
        for (qsizetype i = 0; i < lines.size(); ++i) {
            if (scan.insertNeedsBreak) {
                // the file keeps ending without a break
                result.append(i == 0 ? BreakAfterLastLine(file, eol) : eol).append(lines[i]);
            } else {
                result.append(lines[i]).append(eol);
            }
        }
        result.append(file.constData() + scan.insertAt, file.size() - scan.insertAt);
        return result;
    }

    result.append(file);
    if (!file.isEmpty() && !file.endsWith('\n'))
        result.append(BreakAfterLastLine(file, eol));
    result.append('[').append(sectionBytes).append(']').append(eol);
    for (const QByteArray& line : lines)
        result.append(line).append(eol);
    return result;
}

} // namespace

namespace IniText {

QStringList KeyNames(const QByteArray& file, const QString& section) {
    QStringList names;
    QSet<QByteArray> seen;
    ScanSection(file, section.toLatin1(), [&](const EntryLine& line) {
        const char* key = file.constData() + line.keyBegin;
        const qsizetype length = line.keyEnd - line.keyBegin;
        const QByteArray folded = FoldedName(key, length);
        if (!seen.contains(folded)) {
            seen.insert(folded);
            names.append(QString::fromLatin1(key, length));
        }
        return false;
    });
    return names;
}

std::optional<QString> Value(const QByteArray& file, const QString& section, const QString& key) {
    const auto entry = FindKey(file, section.toLatin1(), key.toLatin1()).entry;
    if (!entry)
        return std::nullopt;
    return Trimmed(file, entry->equals + 1, entry->textEnd);
}

QByteArray WithValue(const QByteArray& file, const QString& section, const QString& key,
                     const QString& value) {
    const QByteArray sectionBytes = section.toLatin1();
    const QByteArray keyBytes = key.toLatin1();
    const QByteArray valueBytes = value.toLatin1();
    const KeySearch search = FindKey(file, sectionBytes, keyBytes);
    const SectionScan& scan = search.scan;
    QByteArray result;
    if (const auto& entry = search.entry) {
        result.reserve(file.size() + valueBytes.size());
        result.append(file.constData(), entry->equals + 1);
        result.append(valueBytes);
        result.append(file.constData() + entry->textEnd, file.size() - entry->textEnd);
        return result;
    }

    return Inserted(file, sectionBytes, scan, {keyBytes + '=' + valueBytes});
}

std::vector<EntrySpan> Entries(const QByteArray& file, const QString& section) {
    std::vector<EntrySpan> entries;
    ScanSection(file, section.toLatin1(), [&](const EntryLine& line) {
        qsizetype valueBegin = line.equals + 1;
        qsizetype valueEnd = line.textEnd;
        while (valueBegin < valueEnd && IsBlank(file[valueBegin]))
            ++valueBegin;
        while (valueEnd > valueBegin && IsBlank(file[valueEnd - 1]))
            --valueEnd;
        entries.push_back(
            {line.lineBegin, line.lineEnd, line.keyBegin, line.keyEnd, valueBegin, valueEnd});
        return false;
    });
    return entries;
}

bool HasSection(const QByteArray& file, const QString& section) {
    return ScanSection(file, section.toLatin1(), [](const EntryLine&) { return true; }).found;
}

QByteArray WithNewEntries(const QByteArray& file, const QString& section,
                          const std::vector<std::pair<QString, QString>>& entries) {
    if (entries.empty())
        return file;
    const QByteArray sectionBytes = section.toLatin1();
    const SectionScan scan =
        ScanSection(file, sectionBytes, [](const EntryLine&) { return false; });
    QByteArrayList lines;
    lines.reserve(static_cast<qsizetype>(entries.size()));
    for (const auto& [key, value] : entries)
        lines.append(key.toLatin1() + '=' + value.toLatin1());
    return Inserted(file, sectionBytes, scan, lines);
}

} // namespace IniText

IniFile::IniFile(const QString& fileName) : fileName_(fileName) {}

void IniFile::ThrowUnableToWrite(const QString& fileName) {
    const QString path = QDir::toNativeSeparators(QFileInfo(fileName).absoluteFilePath());
    throw EMorvishError(QString::fromLatin1(UnableToWrite).arg(path).toStdString());
}

std::optional<QByteArray> IniFile::ReadBytes(const QString& fileName) {
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    return file.readAll();
}

bool IniFile::Exists() const {
    return QFileInfo(fileName_).isFile();
}

QStringList IniFile::ReadSection(const QString& section) const {
    const auto bytes = ReadBytes(fileName_);
    return bytes ? IniText::KeyNames(*bytes, section) : QStringList();
}

QString IniFile::ReadString(const QString& section, const QString& key,
                            const QString& defaultValue) const {
    const auto bytes = ReadBytes(fileName_);
    if (!bytes)
        return defaultValue;
    return IniText::Value(*bytes, section, key).value_or(defaultValue);
}

void IniFile::WriteString(const QString& section, const QString& key, const QString& value) {
    QByteArray old;
    const QFileInfo info(fileName_);
    if (info.exists()) {
        // Refuse before anything is written: the rename must not replace a read-only file, and
        // a file that cannot be read would lose its other entries.
        if (!info.isFile() || !info.isWritable())
            ThrowUnableToWrite(fileName_);
        const auto bytes = ReadBytes(fileName_);
        if (!bytes)
            ThrowUnableToWrite(fileName_);
        old = *bytes;
    }
    WriteBytes(fileName_, IniText::WithValue(old, section, key, value));
}

void IniFile::WriteBytes(const QString& fileName, const QByteArray& updated) {
    const QFileInfo info(fileName);
    // The rename must not replace a read-only file.
    if (info.exists() && (!info.isFile() || !info.isWritable()))
        ThrowUnableToWrite(fileName);
    QSaveFile file(fileName);
    if (!file.open(QIODevice::WriteOnly))
        ThrowUnableToWrite(fileName);
    // An uncommitted QSaveFile removes its temporary file, leaving the old file as it was.
    // The explicit flush matters: a small file sits in Qt's write buffer until commit, and
    // Qt 6.4's commit renames the file into place even when that last write falls short (a
    // full disk), which would replace the library with a truncated copy.
    if (file.write(updated) != updated.size() || !file.flush() || !file.commit())
        ThrowUnableToWrite(fileName);
}
