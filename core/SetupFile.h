#pragma once

#include "core/ParameterMap.h"
#include "core/Sound.h"

#include <QByteArray>
#include <QString>

#include <array>
#include <cstdint>

// A setup: the values of all fields of both instruments, stored as a text file of its own.
//
//   Morvish pad setup 1.0
//   # Lines starting with '#' and blank lines are passed over.
//   EA-1 Part 1 / Porta = 25
//   EA-1 Part 1 / osc 1 = 3
//   ...
//
// The first line names the format and its version. Every other line gives one field by its
// group caption and its label, and the index of the entry of the field's list that it holds
// (for a field of words, 0 is the first word); names are matched as written, letter case
// included. The file is UTF-8; each line ends with a line break, which the last one may lack.
// A reader of major version 1 passes over names it does not know in a file of a later minor
// version, so that such a version may add fields, and refuses them in a file of its own; a
// field the file does not name takes its layout value.
namespace SetupFile {

inline constexpr const char* FormatName = "Morvish pad setup";
inline constexpr int MajorVersion = 1;
inline constexpr int MinorVersion = 0;
inline constexpr const char* Extension = "morvish";
inline constexpr const char* MimeType = "application/x-morvish-setup";
// Larger files are refused unread.
inline constexpr std::int64_t MaxBytes = 1024 * 1024;

// The text of a setup holding `sound`.
QByteArray Write(const Sound& sound);

// The sound of a setup's text; `fileName` names the file in the error. Throws EMorvishError
// naming the file and the line when the text is no setup, is of a later major version, or holds
// a line that is not "<caption> / <label> = <index>", a name of no field (unless the file is
// of a later minor version), an index that is no number or lies outside its field's list, a
// field named twice, or bytes that are not UTF-8 text.
Sound Parse(const QByteArray& text, const QString& fileName);

// Reads and parses the file; throws EMorvishError when it cannot be read or is over MaxBytes.
Sound Read(const QString& fileName);

// Writes the file in one step (the old file stays whole until the new one is complete); throws
// EMorvishError naming the file and the reason when it fails.
void Save(const QString& fileName, const Sound& sound);

// The text that shows the path in a message: absolute, with the system's separators.
QString ShownPath(const QString& fileName);

} // namespace SetupFile
