#pragma once

#include <QString>
#include <QStringList>

// The family the program's text is shown in when the platform's default family is not
// installed: Qt then takes whatever it finds, often a serif (as under Wine). The first sans
// family of a short list that is installed; empty to keep the default, when it is installed or
// none of the list is.
QString SansFallbackFamily(const QString& defaultFamily, const QStringList& installedFamilies);
