/*
 * Chooses a sans family to replace a default font that is drawn in some other family.
 */
#include "core/FallbackFont.h"

QStringList SansFamilies() {
    // Windows' own interface fonts first, then those a Wine or Linux system has.
    return {QStringLiteral("Segoe UI"),    QStringLiteral("Tahoma"),
            QStringLiteral("Arial"),       QStringLiteral("Liberation Sans"),
            QStringLiteral("DejaVu Sans"), QStringLiteral("Verdana")};
}

QString SansFallbackFamily(const QString& defaultFamily, const QString& resolved,
                           const QStringList& usableFamilies) {
    const QStringList sans = SansFamilies();
    if (resolved.compare(defaultFamily, Qt::CaseInsensitive) == 0 ||
        sans.contains(resolved, Qt::CaseInsensitive))
        return {};
    // The order of the sans list decides, not that of the usable families: from Verdana and Arial
    // it takes Arial. The name is returned as the usable list spells it.
    for (const QString& family : sans)
        for (const QString& usable : usableFamilies)
            if (usable.compare(family, Qt::CaseInsensitive) == 0)
                return usable;
    return {};
}
