/*
 * Prepares settings, starts main windows for tests and decodes what they sent. The settings
 * functions share one organisation, application and group, and each opens a QSettings of its own
 * for the call. Order matters: the folder is set first, the devices are stored next, and only then
 * is the window built and the event loop run until its devices are open. MemoryWindow takes these
 * steps in that order.
 */
#include "WindowSupport.h"

#include "MemoryMidiBackend.h"

#include "app/Unit1.h"
#include "core/StoredSettings.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QFile>
#include <QSettings>

namespace WindowSupport {

namespace {
QString keyPath(const char* key) {
    return QLatin1String(StoredSettings::Group) + QLatin1Char('/') + QLatin1String(key);
}
} // namespace

// setPath affects only QSettings objects created afterwards, so this comes before a window or a
// helper opens the settings.
void UseSettingsFolder(const QString& folder) {
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, folder);
#ifdef Q_OS_WIN
    // The native settings are in the registry, whatever the folder: a new folder starts with
    // no settings, as a new settings file would; the same folder again keeps them.
    static QString last;
    // `last` lives as long as the process: folders A, A, B clear at the first and third calls
    // only.
    if (folder != last)
        ClearSettings();
    last = folder;
#endif
}

void StoreSetting(const char* key, const QString& value) {
    QSettings settings{QLatin1String(StoredSettings::Organisation),
                       QLatin1String(StoredSettings::Application)};
    settings.setValue(keyPath(key), value);
    settings.sync();
}

QString StoredSetting(const char* key) {
    QSettings settings{QLatin1String(StoredSettings::Organisation),
                       QLatin1String(StoredSettings::Application)};
    // A key that was never stored gives a null string, so isEmpty() cannot tell it from a stored
    // empty value.
    return settings.value(keyPath(key)).toString();
}

void ClearSettings() {
    QSettings settings{QLatin1String(StoredSettings::Organisation),
                       QLatin1String(StoredSettings::Application)};
    // Removes all the application's keys, not just those in the settings group.
    settings.clear();
    settings.sync();
}

std::unique_ptr<TForm1> StartWindow(std::unique_ptr<IMidiSystem> midi, const QString& folder,
                                    Prompts* prompts) {
    auto form = std::make_unique<TForm1>(std::move(midi), folder, prompts);
    WaitForDevices(*form);
    return form;
}

// Has no time limit: it returns only once DevicesOpen() is true.
void WaitForDevices(TForm1& form) {
    // The window opens its devices at the next turn of the event loop.
    while (!form.DevicesOpen())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
}

std::unique_ptr<TForm1> StartMemoryWindow(const std::shared_ptr<MemoryMidiBus>& bus,
                                          const QString& folder, StoredDevices devices,
                                          Prompts* prompts) {
    // None stores nothing and removes nothing, so devices stored earlier stay in force.
    if (devices != StoredDevices::None)
        StoreSetting(StoredSettings::KeyOut, QStringLiteral("0"));
    if (devices == StoredDevices::OutputAndInput)
        StoreSetting(StoredSettings::KeyIn, QStringLiteral("0"));
    return StartWindow(std::make_unique<MemoryMidiSystem>(bus), folder, prompts);
}

MemoryWindow::MemoryWindow(bool withInput) : bus(std::make_shared<MemoryMidiBus>()) {
    UseSettingsFolder(dir.path());
    // The names must be on the bus before the window starts, because the stored "0" picks the
    // first of them.
    bus->outputNames = {"out"};
    if (withInput)
        bus->inputNames = {"in"};
    form = StartMemoryWindow(bus, dir.path(),
                             withInput ? StoredDevices::OutputAndInput : StoredDevices::Output,
                             &prompts);
}

// Defined here, where TForm1 is a complete type, as unique_ptr needs to delete it. The form goes
// before the prompts, bus and folder it uses, since members are destroyed in reverse order.
MemoryWindow::~MemoryWindow() = default;

bool WriteLibraryFile(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    // A short write or an error (-1) differs from the size, so both give false.
    return file.write(bytes) == bytes.size();
}

QStringList Entries(const QComboBox* box) {
    QStringList list;
    for (int i = 0; i < box->count(); ++i)
        list.append(box->itemText(i));
    return list;
}

int ChooseDevice(TForm1& form, QComboBox* box, const QString& name) {
    const int index = box->findText(name, Qt::MatchExactly);
    if (index < 0)
        return -1;
    box->setCurrentIndex(index);
    // The handler is called directly, even when the entry was already the current one.
    if (box == form.outbox)
        form.outboxChange();
    else if (box == form.inbox)
        form.inboxChange();
    return index;
}

// B9 63 02, B9 62 03, B9 06 7F (hex) becomes {0xB9, 2, 3, 127}. No messages give an empty list,
// not nullopt.
std::optional<std::vector<NrpnSent>> ReadNrpnSequences(const std::vector<Message>& messages) {
    if (messages.size() % 3 != 0)
        return std::nullopt;
    std::vector<NrpnSent> out;
    for (std::size_t i = 0; i < messages.size(); i += 3) {
        const Message& a = messages[i];
        const Message& b = messages[i + 1];
        const Message& c = messages[i + 2];
        // The sizes are tested first, so the indexing after them stays in range. Any channel
        // passes, but all three messages must share it.
        const bool whole = a.size() == 3 && b.size() == 3 && c.size() == 3 &&
                           (a[0] & 0xF0) == 0xB0 && b[0] == a[0] && c[0] == a[0] && a[1] == 99 &&
                           b[1] == 98 && c[1] == 6;
        if (!whole)
            return std::nullopt;
        out.push_back({a[0], a[2], b[2], c[2]});
    }
    return out;
}

} // namespace WindowSupport
