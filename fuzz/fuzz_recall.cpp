// Any stored patch value recalled into each kind of group: every field stays inside its list,
// and a bad pair ends the recall with the conversion error.
#include "FuzzWindow.h"

#include "controls/TDragTweak.h"
#include "controls/TParamGroup.h"
#include "core/Errors.h"

#include <QByteArray>
#include <QFile>

#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace {
FuzzWindow* world = nullptr;
} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    world = StartFuzzWindow(argc, argv, false);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1)
        return 0;
    TForm1& form = *world->form;
    TParamGroup* group = form.Groups[data[0] % form.Groups.size()];
    // The value is written into the library as one line's text.
    QByteArray value(reinterpret_cast<const char*>(data + 1), qsizetype(size - 1));
    value.replace('\r', ' ').replace('\n', ' ');
    QFile file(form.LibraryPath());
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        std::abort();
    file.write("[patch]\nfuzz=" + value + "\n");
    file.close();

    world->bus->clearSent();
    bool failed = false;
    try {
        form.RecallPatch(QStringLiteral("fuzz"), group);
    } catch (const EConvertError& e) {
        failed = true;
        if (std::strstr(e.what(), "is not a valid integer value") == nullptr)
            std::abort();
    }
    for (TDragTweak* field : group->Fields) {
        const int p = field->Position();
        if (p < 0 || p >= field->Items().size())
            std::abort();
    }
    // Three controller messages per field sent, never more than the group has.
    const auto sent = world->bus->sent().size();
    if (sent % 3 != 0 || sent / 3 > group->Fields.size())
        std::abort();
    (void)failed;
    return 0;
}
