#include "core/LibraryStep.h"

#include <gtest/gtest.h>

#include <optional>

namespace {

const QByteArray Library =
    "; kept\r\n[patch]\r\nbass=01\r\nhat=02\r\nvoice=03\r\n[other]\r\nx=1\r\n";

QByteArray with(QByteArray bytes, const char* from, const char* to) {
    return bytes.replace(from, to);
}

// The undo of a step made to a file that another program changed since: the step's lines change
// where they are found, the other change stays; where the two meet, nothing.
TEST(LibraryStep, AStepIsUndoneInAFileChangedElsewhere) {
    const QByteArray noHat = with(Library, "hat=02\r\n", "");
    const QByteArray renamed = with(Library, "bass=01", "Bass 2=01");
    const QByteArray imported = with(Library, "[other]", "new=05\r\nnext=06\r\n[other]");
    const struct {
        const char* what;
        QByteArray after, now; // the file the step left, and as another program left it
        std::optional<QByteArray> undone;
    } cases[] = {
        {"unchanged since", noHat, noHat, Library},
        {"delete; a patch stored at the end", noHat, with(noHat, "[other]", "pad=04\r\n[other]"),
         with(Library, "[other]", "pad=04\r\n[other]")},
        {"delete; another section changed", noHat, with(noHat, "x=1", "x=2"),
         with(Library, "x=1", "x=2")},
        {"delete; the same name stored again", noHat, with(noHat, "[other]", "hat=09\r\n[other]"),
         std::nullopt},
        {"delete; its neighbour deleted", noHat, with(noHat, "bass=01\r\n", ""), std::nullopt},
        {"rename; another patch changed", renamed, with(renamed, "voice=03", "voice=7F"),
         with(Library, "voice=03", "voice=7F")},
        {"rename; the renamed patch changed", renamed, with(renamed, "Bass 2=01", "Bass 2=7F"),
         std::nullopt},
        {"rename; the old name taken", renamed, with(renamed, "[other]", "bass=09\r\n[other]"),
         std::nullopt},
        {"import; a patch stored behind it", imported,
         with(imported, "[other]", "pad=04\r\n[other]"),
         with(Library, "[other]", "pad=04\r\n[other]")},
        {"import; its patches deleted", imported, Library, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(LibraryStep::Reapplied(c.after, Library, c.now), c.undone);
    }
}

} // namespace
