/*
 * Reads and writes settings as text through QSettings, with known_ remembering what this instance
 * last saw for each key. The typed writers all pass through write, which compares with known_
 * before touching the store.
 */
#include "StoredSettings.h"

#include "core/IntegerText.h"

StoredSettings::StoredSettings()
    : settings_(QLatin1String(Organisation), QLatin1String(Application)) {
    // The group stays open for the object's life, so every later key is relative to it.
    settings_.beginGroup(QLatin1String(Group));
    for (const QString& key : settings_.childKeys())
        known_.insert(key, settings_.value(key).toString());
}

std::int32_t StoredSettings::ReadText(const QString& text, std::int32_t fallback) {
    return ParseInteger(text.trimmed(), true).value_or(fallback);
}

std::int32_t StoredSettings::ReadInt(const char* key, std::int32_t fallback) const {
    const QString name = QLatin1String(key);
    if (!settings_.contains(name))
        return fallback;
    return ReadText(settings_.value(name).toString(), fallback);
}

QString StoredSettings::ReadString(const char* key) const {
    return settings_.value(QLatin1String(key)).toString();
}

bool StoredSettings::ReadBool(const char* key, bool fallback) const {
    // Any integer but 0 counts as true; text that is no integer gives the fallback.
    return ReadInt(key, fallback ? 1 : 0) != 0;
}

void StoredSettings::write(const char* key, const QString& text) {
    const QString name = QLatin1String(key);
    // Compared with known_ rather than settings_, which may already hold another program's value.
    // If this instance read "3" and another wrote "5", writing "3" here leaves "5".
    if (const auto known = known_.constFind(name); known != known_.cend() && *known == text)
        return;
    known_.insert(name, text);
    settings_.setValue(name, text);
}

void StoredSettings::WriteInt(const char* key, std::int32_t value) {
    write(key, QString::number(value));
}

void StoredSettings::WriteString(const char* key, const QString& value) {
    write(key, value);
}

void StoredSettings::WriteBool(const char* key, bool value) {
    write(key, value ? QStringLiteral("1") : QStringLiteral("0"));
}

QSettings::Status StoredSettings::Save() {
    settings_.sync();
    return settings_.status();
}
