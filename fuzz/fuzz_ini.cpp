// Any bytes as a library file: writing one key changes that key's line only, and the key then
// reads back the value written.
#include "core/IniFile.h"

#include <QByteArray>
#include <algorithm>

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 2)
        return 0;
    // First byte picks the key, the rest is the file.
    static const char* const Keys[] = {"bass", "Lead", "x y", "pad 1", "BASS"};
    const QString key = QLatin1String(Keys[data[0] % 5]);
    const QByteArray file(reinterpret_cast<const char*>(data + 1), qsizetype(size - 1));
    const QString value = QStringLiteral("0A1B2C");

    const QByteArray out = IniText::WithValue(file, QStringLiteral("patch"), key, value);
    const auto readBack = IniText::Value(out, QStringLiteral("patch"), key);
    if (!readBack || *readBack != value)
        std::abort();

    // Apart from one stretch, the bytes are the old file's: either one line's value was
    // replaced in place (no line break on either side of the change), or text was inserted.
    const qsizetype limit = std::min(file.size(), out.size());
    qsizetype prefix = 0;
    while (prefix < limit && file[prefix] == out[prefix])
        ++prefix;
    qsizetype suffix = 0;
    while (suffix < limit - prefix &&
           file[file.size() - 1 - suffix] == out[out.size() - 1 - suffix])
        ++suffix;
    const QByteArray oldMiddle = file.mid(prefix, file.size() - prefix - suffix);
    const QByteArray newMiddle = out.mid(prefix, out.size() - prefix - suffix);
    const bool inPlace = !oldMiddle.contains('\n') && !newMiddle.contains('\n');
    if (!inPlace && !oldMiddle.isEmpty())
        std::abort();
    return 0;
}
