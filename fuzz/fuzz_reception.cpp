// Arbitrary byte streams into the input port: no field ever leaves its list, and reception
// sends nothing.
#include "FuzzWindow.h"

#include "controls/TDragTweak.h"
#include "midi/TMidiInput.h"

#include <cstdint>
#include <cstdlib>

namespace {
FuzzWindow* world = nullptr;
} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    world = StartFuzzWindow(argc, argv, true);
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
