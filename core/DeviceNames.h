#pragma once

#include "core/ProgramName.h"

#include <QString>
#include <QStringList>

// How MIDI devices are named, found again by name and shown in the device boxes.
namespace DeviceNames {

// The name the program gives itself in every MIDI system; ports of that name are its own.
inline constexpr const char* OwnClient = ProgramName;
// The entry that leaves the program's own port open, unconnected, for other programs.
inline constexpr const char* VirtualPort = "Morvish pad (virtual port)";

// The name without the numbers a MIDI system gives a device afresh each time it appears:
// ALSA's trailing "client:port" ("synthB:synthB MIDI 1 128:0" gives "synthB:synthB MIDI 1")
// and the "[client]" that a2j puts into JACK names ("a2j:synthB [24] (capture): synthB MIDI 1").
QString WithoutChangingNumbers(const QString& name);

// The index of `wanted` in `listed`: the exact name, or else the first name equal to it once
// both are without their changing numbers; -1 when neither is listed.
int Find(const QStringList& listed, const QString& wanted);

// "<name> (not connected)": how a box shows a chosen device that is not listed now.
QString NotConnected(const QString& name);

// True for a port of the program itself, as a system lists it: named after the program's
// client ("Morvish pad:…"), or the program's name alone (CoreMIDI's virtual ports).
bool IsOwnPort(const QString& portName, const QString& clientName = QLatin1String(OwnClient));

} // namespace DeviceNames
