#include "NoteNames.h"

namespace NoteNames {

QString Name(int note) {
    static const char* const Letters[] = {"C",  "C#", "D",  "D#", "E",  "F",
                                          "F#", "G",  "G#", "A",  "A#", "B"};
    // Truncating division and remainder, as the names of notes 0..127 need; a negative
    // number still gets a letter rather than an out-of-range index.
    const int letter = ((note % 12) + 12) % 12;
    return QStringLiteral("%1%2").arg(QLatin1String(Letters[letter])).arg(note / 12 - 1);
}

} // namespace NoteNames
