// The main window on the in-memory MIDI system, with an output and an input open, for tests
// that drive the program from outside as a user would (the Orca test). Errors are recorded,
// not shown in boxes. Runs until it is closed or ended by a signal.
#include "support/WindowSupport.h"

#include "app/TApplication.h"
#include "app/Unit1.h"

int main(int argc, char** argv) {
    TApplication application(argc, argv);
    WindowSupport::MemoryWindow window;
    window.form->show();
    return application.exec();
}
