/*
 * Finds a MIDI device in a list even when the system has renumbered it, by comparing names with
 * those numbers cut out.
 */
#include "DeviceNames.h"

#include <QRegularExpression>

namespace DeviceNames {

QString WithoutChangingNumbers(const QString& name) {
    static const QRegularExpression alsaNumbers(QStringLiteral("\\s+\\d+:\\d+$"));
    static const QRegularExpression a2jNumber(QStringLiteral("\\s\\[\\d+\\]"));
    QString stable = name;
    stable.remove(alsaNumbers);
    stable.remove(a2jNumber);
    return stable;
}

int Find(const QStringList& listed, const QString& wanted) {
    if (wanted.isEmpty())
        return -1;
    // The exact name is sought in the whole list first, so of two devices that differ only in
    // their numbers the one asked for wins.
    if (const qsizetype exact = listed.indexOf(wanted); exact >= 0)
        return static_cast<int>(exact);
    const QString stable = WithoutChangingNumbers(wanted);
    for (qsizetype i = 0; i < listed.size(); ++i)
        if (WithoutChangingNumbers(listed[i]) == stable)
            return static_cast<int>(i);
    return -1;
}

QString NotConnected(const QString& name) {
    return name + QStringLiteral(" (not connected)");
}

bool IsOwnPort(const QString& portName, const QString& clientName) {
    // The colon keeps out a longer name that merely begins with the client's.
    return portName == clientName || portName.startsWith(clientName + QLatin1Char(':'));
}

} // namespace DeviceNames
