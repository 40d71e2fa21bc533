/*
 * Compares names with letter case ignored and sorts them stably by that one comparison.
 */
#include "PatchNameOrder.h"

#include <algorithm>

bool PatchNamePrecedes(const QString& a, const QString& b) {
    return QString::compare(a, b, Qt::CaseInsensitive) < 0;
}

void SortPatchNames(QStringList& names) {
    std::stable_sort(names.begin(), names.end(), PatchNamePrecedes);
}
