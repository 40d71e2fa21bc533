#pragma once

#include "app/TApplication.h"
#include "app/Unit1.h"
#include "core/StoredSettings.h"
#include "support/MemoryMidiBackend.h"
#include "support/WindowSupport.h"

#include <QTemporaryDir>

#include <cstdlib>
#include <memory>

// The main window on the in-memory MIDI system, with its settings and library in a temporary
// folder, kept for the whole fuzzing run.
struct FuzzWindow {
    QTemporaryDir dir;
    std::shared_ptr<MemoryMidiBus> bus = std::make_shared<MemoryMidiBus>();
    std::unique_ptr<TForm1> form;
};

// Creates the application and the window with output device "out" open, and input device "in"
// too when `withInput`. Called once, from LLVMFuzzerInitialize.
inline FuzzWindow* StartFuzzWindow(int* argc, char*** argv, bool withInput) {
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    new TApplication(*argc, *argv);
    auto* world = new FuzzWindow;
    WindowSupport::UseSettingsFolder(world->dir.path());
    world->bus->outputNames = {"out"};
    WindowSupport::StoreSetting(StoredSettings::KeyOut, QStringLiteral("0"));
    if (withInput) {
        world->bus->inputNames = {"in"};
        WindowSupport::StoreSetting(StoredSettings::KeyIn, QStringLiteral("0"));
    }
    world->form = WindowSupport::StartWindow(std::make_unique<MemoryMidiSystem>(world->bus),
                                             world->dir.path());
    return world;
}
