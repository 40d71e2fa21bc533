/*
 * Runs SansFallbackFamily over a table of font situations and checks which substitute family, if
 * any, it picks.
 */
#include "core/FallbackFont.h"

#include <gtest/gtest.h>

TEST(FallbackFont, TakesTheFirstUsableSansOnlyWhenTheDefaultIsDrawnInAnotherFamily) {
    const struct {
        const char* name;
        QString defaultFamily;
        QString resolved;
        // Order here carries no preference: Verdana, Arial, Tahoma must still give Tahoma.
        // Matching ignores case, yet the result keeps this list's spelling, as in "liberation
        // sans".
        QStringList usable;
        // Left as {} where no substitute is due; QString's == treats null and empty alike, so
        // either passes.
        QString expected;
    } cases[] = {
        {"drawn in itself", "Segoe UI", "Segoe UI", {"Tahoma"}, {}},
        {"drawn in itself, other case", "tahoma", "Tahoma", {"Arial"}, {}},
        {"an alias drawn in a sans of the list", "MS Shell Dlg 2", "Tahoma", {"Arial"}, {}},
        {"an alias drawn in a serif",
         "MS Shell Dlg",
         "C059",
         {"Verdana", "Arial", "Tahoma"},
         "Tahoma"},
        {"the usable spelling is kept",
         "MS Shell Dlg",
         "Serif",
         {"liberation sans"},
         "liberation sans"},
        {"no sans usable", "MS Shell Dlg", "C059", {"Times New Roman"}, {}},
        {"nothing usable", "MS Shell Dlg", "C059", {}, {}},
    };
    // EXPECT_EQ lets later rows run after a failure, and the streamed name tells which row failed.
    for (const auto& c : cases)
        EXPECT_EQ(SansFallbackFamily(c.defaultFamily, c.resolved, c.usable), c.expected) << c.name;
}
