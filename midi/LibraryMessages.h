#pragma once

// The MIDI libraries (alsa-lib, libjack) print their own error and information lines on the
// terminal, for instance when the program looks for a sequencer or a server that is not
// there. RouteLibraryMessages() takes those lines into the program's log instead, as debug
// messages of the category "morvish.midi.libraries", hidden unless asked for:
//
//     QT_LOGGING_RULES="morvish.midi.libraries.debug=true" morvish
//
// What goes wrong for the user is said by the program itself. Safe to call more than once
// and from any thread; the first call installs the handlers.
void RouteLibraryMessages();
