// Any bytes as a setup file: the reader either refuses them with a message that names the file
// and a line, or gives values inside every field's list; values it gives come back unchanged
// from the text the writer makes of them.
#include "core/Errors.h"
#include "core/ParameterMap.h"
#include "core/SetupFile.h"

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <cstdlib>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QByteArray text(reinterpret_cast<const char*>(data), qsizetype(size));
    const QString fileName = QStringLiteral("/fuzz/input.morvish");
    Sound values{};
    try {
        values = SetupFile::Parse(text, fileName);
    } catch (const EMorvishError& error) {
        if (std::strstr(error.what(), "Cannot open setup /fuzz/input.morvish: line ") == nullptr)
            std::abort();
        return 0;
    }
    std::size_t field = 0;
    for (const auto& g : ParameterMap::groups())
        for (const auto& f : g.fields) {
            const int count = int(ParameterMap::items(f.values).size());
            if (values[field] < 0 || values[field] >= count)
                std::abort();
            ++field;
        }
    if (SetupFile::Parse(SetupFile::Write(values), fileName) != values)
        std::abort();
    return 0;
}
