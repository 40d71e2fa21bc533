/*
 * Pins down the text form of a patch: BuildPatchString turns numbers into pairs of hex digits,
 * PatchPair reads one pair back by its index, and PatchNameProblem judges whether a name can serve
 * as a key in the ini text that holds the result. The last test joins these parts by storing built
 * strings under accepted names and reading them back. The tests share no state, so their order
 * does not matter.
 */
#include "core/Errors.h"
#include "core/IniFile.h"
#include "core/PatchString.h"

#include <gtest/gtest.h>

#include <optional>

namespace {

TEST(PatchString, BuildsTwoUpperCaseDigitsPerField) {
    EXPECT_EQ(BuildPatchString({64, 64, 127, 64, 0, 64}), "40407F400040");
    EXPECT_EQ(BuildPatchString({2, 75, 75, 0, 0, 64, 127, 64, 0, 64}), "024B4B0000407F400040");
    EXPECT_EQ(BuildPatchString({25, 0, 0, 0, 127, 0, 0, 64, 100, 0, 64, 64, 64, 0, 25, 75, 0}),
              "190000007F000040640040404000194B00");
    EXPECT_EQ(BuildPatchString({}), "");
}

TEST(PatchString, ReadsPairsUntilTheValueEnds) {
    // Pair k begins at character 2k, counted from 0. "40407" therefore gives 0x40 for pair 0, the
    // lone last digit as 7 for pair 2, and no number for pair 3, which would begin past the five
    // characters.
    const struct {
        const char* value;
        int k;
        std::optional<int> number;
    } cases[] = {
        {"40407", 0, 0x40}, {"40407", 2, 7}, {"40407", 3, {}}, {"", 0, {}},
        {"7f", 0, 127},     {"Ab0C", 1, 12}, {"00", -1, {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(PatchPair(c.value, c.k), c.number) << c.value << " pair " << c.k;
}

TEST(PatchString, RefusesPairsThatAreNotHexDigits) {
    // The \x01 literal is split in two because a hex escape swallows the hex digits after it:
    // joined, \x011 would be the single character 0x11.
    const struct {
        const char* value;
        int k;
        const char* message;
    } cases[] = {
        {"40G1", 1, "'$G1' is not a valid integer value"},
        {"4040 1", 2, "'$ 1' is not a valid integer value"},
        {"40-", 1, "'$-' is not a valid integer value"},
        {"0x", 0, "'$0x' is not a valid integer value"},
        {"4040\x01"
         "1",
         2, "'$?1' is not a valid integer value"},
    };
    for (const auto& c : cases) {
        try {
            PatchPair(c.value, c.k);
            // Without this, a call that returned normally would pass unnoticed.
            ADD_FAILURE() << c.value << " pair " << c.k << " was accepted";
        } catch (const EConvertError& e) {
            EXPECT_EQ(std::string(e.what()), c.message);
        }
    }
}

TEST(PatchName, RefusesNamesAnIniKeyCannotCarry) {
    const QString names[] = {
        "a=b",
        "two\nlines",
        "cr\r",
        "tab\tx",
        QString(QChar(0x7F)),
        ";c",
        "[s]",
        "#c",
        " lead",
        "lead ",
        "",
        "   ",
        QStringLiteral("\u20ACuro"),
        QStringLiteral("x\U0001F600"),
    };
    for (const QString& name : names)
        EXPECT_FALSE(PatchNameProblem(name).isEmpty()) << name.toStdString();
    EXPECT_EQ(
        PatchNameProblem("a=b"),
        "A patch name cannot contain \"=\", which the library file puts between name and value");
    EXPECT_EQ(PatchNameProblem(QStringLiteral("\u20ACuro")),
              QStringLiteral("A patch name cannot contain the character \"\u20AC\": the library "
                             "file holds 8-bit text only"));
}

TEST(PatchName, OtherNamesStoreAndReadBackUnchanged) {
    const QStringList names = {"Bass 1", QString::fromLatin1("\xC4\xD6\xFC"), "a;b", "x[1]", "]x"};
    QByteArray file;
    for (qsizetype i = 0; i < names.size(); ++i) {
        EXPECT_EQ(PatchNameProblem(names[i]), "") << names[i].toStdString();
        // The index serves as the value, so a name that overwrote or matched another would read
        // back the wrong number.
        file = IniText::WithValue(file, "patch", names[i], BuildPatchString({int(i)}));
    }
    EXPECT_EQ(IniText::KeyNames(file, "patch"), names);
    for (qsizetype i = 0; i < names.size(); ++i)
        EXPECT_EQ(IniText::Value(file, "patch", names[i]), BuildPatchString({int(i)}));
}

} // namespace
