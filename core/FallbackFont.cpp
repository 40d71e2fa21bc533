#include "core/FallbackFont.h"

namespace {
// Windows' own interface fonts first, then those a Wine or Linux system has.
constexpr const char* SansFamilies[] = {"Segoe UI",        "Tahoma",      "Arial",
                                        "Liberation Sans", "DejaVu Sans", "Verdana"};
} // namespace

QString SansFallbackFamily(const QString& defaultFamily, const QStringList& installedFamilies) {
    if (installedFamilies.contains(defaultFamily, Qt::CaseInsensitive))
        return {};
    for (const char* family : SansFamilies)
        for (const QString& installed : installedFamilies)
            if (installed.compare(QLatin1String(family), Qt::CaseInsensitive) == 0)
                return installed;
    return {};
}
