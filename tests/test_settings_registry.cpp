// The settings in the Windows registry: every value is text (REG_SZ) under
// HKEY_CURRENT_USER\software\zolvane\morvish\setup, whether the program wrote it or a user did.
#include "core/StoredSettings.h"

#include <gtest/gtest.h>

#include <QSettings>

#include <windows.h>

#include <optional>
#include <string>

namespace {

// The path is a literal here, not built from StoredSettings' constants: if one of those changes,
// ReadRaw no longer finds what the program wrote and the test fails.
const wchar_t* const SetupKey = L"software\\zolvane\\morvish\\setup";

struct RegistryText {
    DWORD type = REG_NONE;
    std::wstring text;
};

// Asks twice: the first call has no buffer and gives the size in bytes, the second fills a buffer
// of that size. A value that is missing or cannot be read gives nullopt. Every registry type is
// let through, so a value of the wrong type reaches the caller's check instead of looking absent.
std::optional<RegistryText> ReadRaw(const char* name) {
    const std::wstring value = QString::fromLatin1(name).toStdWString();
    DWORD type = 0;
    DWORD bytes = 0;
    if (RegGetValueW(HKEY_CURRENT_USER, SetupKey, value.c_str(), RRF_RT_ANY | RRF_NOEXPAND, &type,
                     nullptr, &bytes) != ERROR_SUCCESS)
        return std::nullopt;
    std::wstring text(bytes / sizeof(wchar_t), L'\0');
    if (RegGetValueW(HKEY_CURRENT_USER, SetupKey, value.c_str(), RRF_RT_ANY | RRF_NOEXPAND, &type,
                     text.data(), &bytes) != ERROR_SUCCESS)
        return std::nullopt;
    // The size counts the terminating null: "125" takes 8 bytes, so 4 characters, cut here to 3 to
    // compare equal to the expected text.
    text.resize(wcsnlen(text.c_str(), text.size()));
    return RegistryText{type, text};
}

// Goes round StoredSettings, as a user with a registry editor would, and creates the key if there
// is none. A failed ASSERT leaves this helper, not the test that called it.
void WriteRaw(const char* name, const std::wstring& text) {
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, SetupKey, 0, nullptr, 0, KEY_SET_VALUE, nullptr,
                              &key, nullptr),
              ERROR_SUCCESS);
    const std::wstring value = QString::fromLatin1(name).toStdWString();
    // REG_SZ data includes its terminating null: L"7" is (1 + 1) * 2 = 4 bytes, and empty text
    // still writes 2.
    const auto bytes = static_cast<DWORD>((text.size() + 1) * sizeof(wchar_t));
    // EXPECT, because ASSERT would return before the key is closed.
    EXPECT_EQ(RegSetValueExW(key, value.c_str(), 0, REG_SZ,
                             reinterpret_cast<const BYTE*>(text.c_str()), bytes),
              ERROR_SUCCESS);
    RegCloseKey(key);
}

// The user's own settings are put back after each test.
class RegistrySettings : public testing::Test {
protected:
    void SetUp() override {
        QSettings store(Organisation(), Application());
        store.beginGroup(QLatin1String(StoredSettings::Group));
        for (const QString& name : store.childKeys())
            saved_.append({name, store.value(name)});
        // An empty name removes everything in the current group. The check of a missing value
        // relies on this.
        store.remove(QString());
    }
    void TearDown() override {
        QSettings store(Organisation(), Application());
        store.beginGroup(QLatin1String(StoredSettings::Group));
        // Setting the saved values alone would leave behind those that the test added and the user
        // never had.
        store.remove(QString());
        for (const auto& [name, value] : saved_)
            store.setValue(name, value);
    }
    static QString Organisation() { return QLatin1String(StoredSettings::Organisation); }
    static QString Application() { return QLatin1String(StoredSettings::Application); }

private:
    QList<std::pair<QString, QVariant>> saved_;
};

TEST_F(RegistrySettings, WrittenValuesAreTextUnderTheSetupKey) {
    struct Case {
        const char* key;
        void (*write)(StoredSettings&);
        const wchar_t* text;
    } cases[] = {
        {StoredSettings::KeyOut, [](StoredSettings& s) { s.WriteInt(StoredSettings::KeyOut, 3); },
         L"3"},
        {StoredSettings::KeyIn,
         [](StoredSettings& s) { s.WriteInt(StoredSettings::KeyIn, StoredSettings::DeviceNotSet); },
         L"-2"},
        {StoredSettings::KeyDinLimit,
         [](StoredSettings& s) { s.WriteBool(StoredSettings::KeyDinLimit, true); }, L"1"},
        {StoredSettings::KeyOutName,
         [](StoredSettings& s) {
             s.WriteString(StoredSettings::KeyOutName, QString::fromUtf8("Synth \u00e9 1"));
         },
         L"Synth \u00e9 1"},
        {StoredSettings::KeyZoom,
         [](StoredSettings& s) { s.WriteInt(StoredSettings::KeyZoom, 125); }, L"125"},
    };
    {
        // All cases go through one object and one Save, which must succeed before the registry is
        // read directly.
        StoredSettings settings;
        for (const Case& c : cases)
            c.write(settings);
        ASSERT_EQ(settings.Save(), QSettings::NoError);
    }
    for (const Case& c : cases) {
        const auto raw = ReadRaw(c.key);
        ASSERT_TRUE(raw) << c.key << " is not in the registry";
        // QSettings by itself stores an int as REG_DWORD, so the type is checked as well as the
        // text.
        EXPECT_EQ(raw->type, static_cast<DWORD>(REG_SZ)) << c.key;
        EXPECT_EQ(raw->text, c.text) << c.key;
    }
}

// Spaces around a number are ignored, and both 0x and $ mark hexadecimal: "0x1F" is 31, "$a" is
// 10. Text that is no number, empty text included, gives the caller's default; 99 is used because
// no readable case yields it.
TEST_F(RegistrySettings, TextWrittenByHandIsRead) {
    struct Case {
        const wchar_t* text;
        std::int32_t expected;
    } cases[] = {
        {L"7", 7},   {L" 12 ", 12},  {L"0x1F", 31}, {L"$a", 10},
        {L"-1", -1}, {L"seven", 99}, {L"", 99},
    };
    for (const Case& c : cases) {
        WriteRaw(StoredSettings::KeyEa1Ch, c.text);
        // A new object for each text, made after the write, so no earlier reading can answer for
        // it.
        const StoredSettings settings;
        EXPECT_EQ(settings.ReadInt(StoredSettings::KeyEa1Ch, 99), c.expected)
            << QString::fromStdWString(c.text).toStdString();
    }
    const StoredSettings settings;
    EXPECT_EQ(settings.ReadInt(StoredSettings::KeyEr1Ch, 99), 99) << "a missing value";
}

} // namespace
