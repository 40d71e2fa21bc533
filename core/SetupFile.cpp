/*
 * Converts a Sound to setup text and back, and moves that text to and from disk. Save passes the
 * result of Write to a QSaveFile; Read loads a bounded number of bytes and hands them to Parse,
 * which builds the Sound line by line. Both directions rest on two tables made once from the
 * parameter map, one from field number to name and list length, the other from name to field
 * number. The tables, Write and Sound all number fields by the same walk over groups and their
 * fields, so that order must stay the same in each. Failures leave as EMorvishError through fail.
 */
#include "SetupFile.h"

#include "core/Errors.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>
#include <QSaveFile>
#include <QStringDecoder>

#include <optional>

namespace SetupFile {

namespace {

constexpr const char* CannotOpen = "Cannot open setup %1: %2";
constexpr const char* CannotSave = "Cannot save setup %1: %2";

// "<caption>/<label>" with the blanks around both taken away: the name a line gives a field.
QString keyOf(QStringView caption, QStringView label) {
    // Writer's names and file's names meet here: "EA-1 Part 1 / Porta" and "EA-1 Part 1/Porta"
    // both give "EA-1 Part 1/Porta". Blanks inside a caption or label still count.
    return caption.trimmed().toString() + QLatin1Char('/') + label.trimmed().toString();
}

struct FieldInfo {
    QString name; // "EA-1 Part 1 / Porta", as written
    int count;    // entries in the field's list
};

const std::array<FieldInfo, ParameterMap::FieldCount>& fieldInfos() {
    static const auto infos = [] {
        // The array is filled without a bounds check, so the groups together must hold exactly
        // FieldCount fields.
        std::array<FieldInfo, ParameterMap::FieldCount> all;
        std::size_t field = 0;
        for (const auto& g : ParameterMap::groups())
            for (const auto& f : g.fields)
                all[field++] = {g.captionText() + QStringLiteral(" / ") + f.labelText(),
                                int(ParameterMap::items(f.values).size())};
        return all;
    }();
    return infos;
}

const QHash<QString, int>& fieldsByKey() {
    static const auto byKey = [] {
        QHash<QString, int> keys;
        int field = 0;
        // The number runs on across groups. Inserting a key twice would replace the first number,
        // so each caption and label pair must be unique or the earlier field could not be reached
        // from a file.
        for (const auto& g : ParameterMap::groups())
            for (const auto& f : g.fields)
                keys.insert(keyOf(g.captionText(), f.labelText()), field++);
        return keys;
    }();
    return byKey;
}

[[noreturn]] void fail(const char* what, const QString& fileName, const QString& problem) {
    // Both texts go in with one arg call, so a "%2" inside the path is not taken for a
    // placeholder.
    throw EMorvishError(QString::fromLatin1(what).arg(ShownPath(fileName), problem).toStdString());
}

[[noreturn]] void failAt(const QString& fileName, int line, const QString& problem) {
    fail(CannotOpen, fileName, QStringLiteral("line %1: %2").arg(line).arg(problem));
}

// What the first line says: the version, or the problem with it when it names no version of
// this format read here.
struct Header {
    int minor = 0;
    // When this is set, minor carries no information and stays 0.
    std::optional<QString> problem;
};

Header readHeader(const QString& line) {
    // At most nine digits per number keeps toInt within range: 999999999 still fits an int. The
    // anchors refuse anything before or after the version.
    static const QRegularExpression header(
        QStringLiteral("^%1 (\\d{1,9})\\.(\\d{1,9})$")
            .arg(QRegularExpression::escape(QString::fromLatin1(FormatName))));
    const auto match = header.match(line.trimmed());
    if (!match.hasMatch())
        return {0, QStringLiteral("not a %1 file").arg(QString::fromLatin1(FormatName))};
    const int major = match.captured(1).toInt();
    if (major > MajorVersion)
        return {0, QStringLiteral("version %1.%2 is later than this program reads (%3.x)")
                       .arg(match.captured(1), match.captured(2))
                       .arg(MajorVersion)};
    if (major < MajorVersion)
        return {0, QStringLiteral("version %1.%2 is not one this program reads (%3.x)")
                       .arg(match.captured(1), match.captured(2))
                       .arg(MajorVersion)};
    return {match.captured(2).toInt(), std::nullopt};
}

} // namespace

QString ShownPath(const QString& fileName) {
    // absoluteFilePath does not need the file to exist, so this also works for a path that could
    // not be opened.
    return QDir::toNativeSeparators(QFileInfo(fileName).absoluteFilePath());
}

QByteArray Write(const Sound& sound) {
    QString text = QStringLiteral("%1 %2.%3\n")
                       .arg(QString::fromLatin1(FormatName))
                       .arg(MajorVersion)
                       .arg(MinorVersion);
    // Counts through all groups without starting again, in step with fieldInfos() and the Sound's
    // own numbering.
    int field = 0;
    for (const auto& g : ParameterMap::groups()) {
        text += QLatin1Char('\n');
        for (std::size_t i = 0; i < g.fields.size(); ++i, ++field)
            text += QStringLiteral("%1 = %2\n")
                        .arg(fieldInfos()[std::size_t(field)].name)
                        .arg(sound[field]);
    }
    return text.toUtf8();
}

Sound Parse(const QByteArray& text, const QString& fileName) {
    QByteArrayView rest(text);
    // A byte order mark, as some editors write at the start of UTF-8 text.
    if (rest.startsWith("\xEF\xBB\xBF"))
        rest = rest.sliced(3);

    // Starting from the layout gives every field the text leaves out its value.
    Sound sound = Sound::Layout();
    // The line on which each field was given; 0 means not yet, which is free for this because line
    // numbers start at 1.
    std::array<int, ParameterMap::FieldCount> givenOn{};
    int lineNumber = 0;
    bool first = true;
    // Names a later minor version may have added are passed over; in a version this program
    // writes, a name it does not know is a mistake (a typing error, a wrong letter case).
    bool passOverUnknown = false;
    do {
        ++lineNumber;
        // The last line may end without a line break, as many editors save it.
        const qsizetype end = rest.indexOf('\n');
        QByteArrayView bytes = end < 0 ? rest : rest.first(end);
        // Cutting at the byte is sound before decoding, because in UTF-8 a line feed byte is never
        // part of a longer character.
        rest = end < 0 ? QByteArrayView() : rest.sliced(end + 1);
        if (bytes.endsWith('\r'))
            bytes.chop(1);

        // Stateless makes a character cut short at the end of the line an error at once, instead
        // of being held back for more input.
        QStringDecoder decode(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
        // The decoding happens in this conversion to QString, so hasError() means something only
        // after it. A zero byte is valid UTF-8 and needs its own test.
        const QString line = decode(bytes);
        if (decode.hasError() || bytes.contains('\0'))
            failAt(fileName, lineNumber, QStringLiteral("binary data, not UTF-8 text"));

        if (first) {
            first = false;
            const Header header = readHeader(line);
            if (header.problem)
                failAt(fileName, lineNumber, *header.problem);
            passOverUnknown = header.minor > MinorVersion;
            continue;
        }
        const QString trimmed = line.trimmed();
        if (trimmed.isEmpty() || trimmed.startsWith(QLatin1Char('#')))
            continue;

        const qsizetype equals = line.indexOf(QLatin1Char('='));
        if (equals < 0)
            failAt(fileName, lineNumber,
                   QStringLiteral("expected \"<group> / <field> = <number>\""));
        const QStringView key = QStringView(line).first(equals);
        const QString valueText = QStringView(line).sliced(equals + 1).trimmed().toString();
        // The first "/" after the caption divides the name, so a label may hold another one but a
        // caption may not. For "EA-1 Part 1 / Porta = 25" the parts are "EA-1 Part 1", "Porta" and
        // "25".
        const qsizetype slash = key.indexOf(QLatin1Char('/'));
        const auto found =
            slash < 0 ? fieldsByKey().constEnd()
                      : fieldsByKey().constFind(keyOf(key.first(slash), key.sliced(slash + 1)));
        // An unknown name is passed over before its value is looked at, so a later version may
        // give it something other than a number. The line still needs its "=".
        if (found == fieldsByKey().constEnd()) {
            if (passOverUnknown)
                continue;
            failAt(fileName, lineNumber,
                   QStringLiteral("no field \"%1\"").arg(key.trimmed().toString()));
        }
        const int field = found.value();
        const FieldInfo& info = fieldInfos()[std::size_t(field)];

        bool isNumber = false;
        // Base 10 refuses "0x10". The 64-bit type lets a number such as 3000000000 reach the range
        // check and be reported as out of range, rather than wrap when made an int.
        const qlonglong value = valueText.toLongLong(&isNumber, 10);
        if (!isNumber)
            failAt(fileName, lineNumber,
                   QStringLiteral("\"%1\" is not a number for %2").arg(valueText, info.name));
        if (value < 0 || value >= info.count)
            failAt(fileName, lineNumber,
                   QStringLiteral("%1 lies outside 0 to %2 for %3")
                       .arg(valueText)
                       .arg(info.count - 1)
                       .arg(info.name));
        if (givenOn[std::size_t(field)] != 0)
            failAt(fileName, lineNumber,
                   QStringLiteral("%1 was given already on line %2")
                       .arg(info.name)
                       .arg(givenOn[std::size_t(field)]));
        givenOn[std::size_t(field)] = lineNumber;
        sound[field] = int(value);
    } while (!rest.isEmpty());
    return sound;
}

Sound Read(const QString& fileName) {
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        fail(CannotOpen, fileName, file.errorString());
    if (file.size() > MaxBytes)
        fail(CannotOpen, fileName, QStringLiteral("larger than 1 MB, too large for a setup"));
    // Read one byte past the limit: a file that grows meanwhile, or reports no size, is caught too.
    const QByteArray text = file.read(MaxBytes + 1);
    // read returns what it got before a failure, so without this test a broken read could pass for
    // a shorter setup with fields left at their layout values.
    if (file.error() != QFileDevice::NoError)
        fail(CannotOpen, fileName, file.errorString());
    if (text.size() > MaxBytes)
        fail(CannotOpen, fileName, QStringLiteral("larger than 1 MB, too large for a setup"));
    return Parse(text, fileName);
}

void Save(const QString& fileName, const Sound& sound) {
    QSaveFile file(fileName);
    if (!file.open(QIODevice::WriteOnly))
        fail(CannotSave, fileName, file.errorString());
    const QByteArray text = Write(sound);
    // commit runs only after every byte was accepted. If either step fails, the exception destroys
    // the QSaveFile, which drops the unfinished data and leaves the old file in place.
    if (file.write(text) != text.size() || !file.commit())
        fail(CannotSave, fileName, file.errorString());
}

} // namespace SetupFile
