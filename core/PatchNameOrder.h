#pragma once

#include <QString>
#include <QStringList>

// The order of the library's name list: alphabetical, letter case ignored.
bool PatchNamePrecedes(const QString& a, const QString& b);

// Sorts names into that order; names equal but for case keep their order.
void SortPatchNames(QStringList& names);
