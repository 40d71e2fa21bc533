#pragma once

#include "app/TApplication.h"
#include "app/Unit1.h"
#include "support/MemoryMidiBackend.h"
#include "support/WindowSupport.h"

#include <cstdlib>

// The main window on the in-memory MIDI system, with its settings and library in a temporary
// folder, kept for the whole fuzzing run.
using FuzzWindow = WindowSupport::MemoryWindow;

// Creates the application and the window with output device "out" open, and input device "in"
// too when `withInput`. Called once, from LLVMFuzzerInitialize.
inline FuzzWindow* StartFuzzWindow(int* argc, char*** argv, bool withInput) {
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    new TApplication(*argc, *argv);
    return new FuzzWindow(withInput);
}
