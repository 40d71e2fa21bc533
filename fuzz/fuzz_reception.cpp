// Arbitrary byte streams into the input port: no field ever leaves its list, and reception
// sends nothing.
#include "app/TApplication.h"
#include "app/Unit1.h"
#include "controls/TDragTweak.h"
#include "midi/MemoryMidiBackend.h"
#include "midi/TMidiInput.h"

#include <QSettings>
#include <QTemporaryDir>

#include <cstdint>
#include <cstdlib>
#include <memory>

namespace {
struct World {
    QTemporaryDir dir;
    std::shared_ptr<MemoryMidiBus> bus = std::make_shared<MemoryMidiBus>();
    std::unique_ptr<TForm1> form;
};
World* world = nullptr;
} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    new TApplication(*argc, *argv);
    world = new World;
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, world->dir.path());
    world->bus->outputNames = {"out"};
    world->bus->inputNames = {"in"};
    QSettings settings(QStringLiteral("zolvane"), QStringLiteral("morvish"));
    settings.setValue(QStringLiteral("setup/out"), QStringLiteral("0"));
    settings.setValue(QStringLiteral("setup/in"), QStringLiteral("0"));
    settings.sync();
    world->form = std::make_unique<TForm1>(std::make_unique<MemoryMidiSystem>(world->bus),
                                           world->dir.path());
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    TForm1& form = *world->form;
    world->bus->clearSent();
    // The stream is cut into messages: a length byte (1..4), then that many bytes.
    std::size_t i = 0;
    while (i < size) {
        const std::size_t n = 1 + data[i] % 4;
        ++i;
        if (i + n > size)
            break;
        form.MidiInput1->receive(0.001, data + i, n);
        i += n;
    }
    form.MidiInput1MidiInput(form.MidiInput1);
    for (TDragTweak* field : form.AllFields) {
        const int p = field->Position();
        if (p < 0 || p >= field->Items().size())
            std::abort();
    }
    if (!world->bus->sent().empty())
        std::abort();
    return 0;
}
