#pragma once

#include <QString>
#include <QStringList>

// The family the program's text is shown in when the platform's default family does not
// resolve to itself: Qt then takes whatever it finds, often a serif (under Wine "MS Shell Dlg"
// is listed but drawn in a serif). `resolved` is the family the default is drawn in;
// `usableFamilies` are those that are drawn in themselves. The first sans family of a short list
// that is usable; empty to keep the default, when it is drawn in itself or in a family of the
// list, or when none of the list is usable.
QString SansFallbackFamily(const QString& defaultFamily, const QString& resolved,
                           const QStringList& usableFamilies);

// The sans families tried, in order.
QStringList SansFamilies();
