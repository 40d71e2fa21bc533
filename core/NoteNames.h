#pragma once

#include <QString>

// Names of MIDI notes as the program shows them: a letter with its sharp, then the octave,
// with note 60 as "C4".
namespace NoteNames {

// "C4" for 60, "A#-1" for 10. A number outside 0..127 still gets a letter and an octave.
QString Name(int note);

} // namespace NoteNames
