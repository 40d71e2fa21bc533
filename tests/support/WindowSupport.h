#pragma once

#include "support/RecordingPrompts.h"

#include "midi/MidiBackend.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <memory>
#include <optional>
#include <vector>

class MemoryMidiBus;
class QComboBox;
class TForm1;

// Helpers shared by every window test, the fuzz targets and the benchmark.
namespace WindowSupport {

using Message = std::vector<unsigned char>;

// Points the user settings at `folder`, so that a test never reads or writes the real ones.
void UseSettingsFolder(const QString& folder);
// A stored setting as text in the settings group, as the program writes it.
void StoreSetting(const char* key, const QString& value);
QString StoredSetting(const char* key);
void ClearSettings();

// A main window on `midi` with its library in `folder`; the settings must point at a folder
// of the test's (UseSettingsFolder) first.
// `prompts` takes its error boxes and questions (real boxes when null).
std::unique_ptr<TForm1> StartWindow(std::unique_ptr<IMidiSystem> midi, const QString& folder,
                                    Prompts* prompts);
// Runs the event loop until the window has opened its devices, as it does once drawn (or at
// the next turn of the loop when not shown). StartWindow waits for it.
void WaitForDevices(TForm1& form);

// The devices stored for a window on the in-memory system to open at start: device 0 of each
// kind named.
enum class StoredDevices { None, Output, OutputAndInput };
// A main window on the in-memory system of `bus`, with its library in `folder`, after storing
// `devices` as the devices to open; the settings must point at a folder of the caller's first.
std::unique_ptr<TForm1> StartMemoryWindow(const std::shared_ptr<MemoryMidiBus>& bus,
                                          const QString& folder, StoredDevices devices,
                                          Prompts* prompts);

// A main window on the in-memory system, with its settings and its library in a temporary
// folder of its own: output device "out" open, and input device "in" too when `withInput`.
// Its errors are recorded and its questions answered yes. Not shown. A QApplication must exist.
struct MemoryWindow {
    explicit MemoryWindow(bool withInput = true);
    ~MemoryWindow();
    MemoryWindow(const MemoryWindow&) = delete;
    MemoryWindow& operator=(const MemoryWindow&) = delete;

    QTemporaryDir dir;
    std::shared_ptr<MemoryMidiBus> bus;
    RecordingPrompts prompts;
    std::unique_ptr<TForm1> form;
};

// Writes a library file whole; false when it cannot be written.
bool WriteLibraryFile(const QString& path, const QByteArray& bytes);

// The entries a box lists, in order.
QStringList Entries(const QComboBox* box);

// Picks the entry called `name` and raises the box's change handler, as a pick from the
// list does. Returns the entry's index, -1 when the name is not listed.
int ChooseDevice(TForm1& form, QComboBox* box, const QString& name);

// One NRPN sequence as it went out.
struct NrpnSent {
    int status, msb, lsb, value;
    bool operator==(const NrpnSent&) const = default;
};
// The NRPN sequences in `messages`, three messages each; nullopt when the messages are not
// whole sequences (a message of another kind, a broken or mixed-channel sequence).
std::optional<std::vector<NrpnSent>> ReadNrpnSequences(const std::vector<Message>& messages);

} // namespace WindowSupport
