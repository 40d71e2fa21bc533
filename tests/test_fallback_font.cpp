#include "core/FallbackFont.h"

#include <gtest/gtest.h>

TEST(FallbackFont, TakesTheFirstInstalledSansOnlyWhenTheDefaultIsMissing) {
    const struct {
        const char* name;
        QString defaultFamily;
        QStringList installed;
        QString expected;
    } cases[] = {
        {"default installed", "MS Shell Dlg 2", {"MS Shell Dlg 2", "Tahoma"}, {}},
        {"default installed, other case", "tahoma", {"Tahoma"}, {}},
        {"missing: first of the list", "MS Shell Dlg 2", {"Times New Roman", "Arial", "Tahoma"},
         "Tahoma"},
        {"missing: installed spelling kept", "Segoe UI", {"liberation sans", "Serif"},
         "liberation sans"},
        {"missing, no sans installed", "Segoe UI", {"Times New Roman"}, {}},
        {"nothing installed", "Segoe UI", {}, {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SansFallbackFamily(c.defaultFamily, c.installed), c.expected) << c.name;
}
