/*
 * Keeps up to three drop-downs in step with the session's Devices. Data goes round in a loop: a
 * pick passes a device name to Devices, whose changed signal runs show, and fill then rebuilds
 * each box from the device list and the state of its link. Signals are blocked while a box is
 * filled, so showing a choice is not taken for making one. The boxes are first filled at the first
 * changed signal, not by the constructor.
 */
#include "DeviceBoxes.h"

#include "core/DeviceLink.h"
#include "core/DeviceNames.h"
#include "midi/MidiBackend.h"

#include <QComboBox>
#include <QLoggingCategory>
#include <QSignalBlocker>

namespace {

// What the boxes list, for a look from outside the window (QT_LOGGING_RULES).
Q_LOGGING_CATEGORY(deviceBoxes, "morvish.devices", QtWarningMsg)

const QString VirtualPort = QLatin1String(DeviceNames::VirtualPort);
// Only the text shown: the entry's data is an empty name, which is what picking it chooses.
constexpr const char* NoController = "(none)";
using State = DeviceLink::State;

} // namespace

DeviceBoxes::DeviceBoxes(Devices& devices, QComboBox* outbox, QComboBox* inbox,
                         QComboBox* controllerBox)
    : devices_(devices), outbox_(outbox), inbox_(inbox), controllerBox_(controllerBox) {
    connect(&devices_, &Devices::changed, this, [this] { show(); });
}

void DeviceBoxes::ShowRoutedByHost(std::initializer_list<QComboBox*> boxes) {
    for (QComboBox* box : boxes) {
        if (!box)
            continue;
        // Without this, clearing and filling the box would report index changes to whoever follows
        // it.
        const QSignalBlocker blocker(box);
        box->clear();
        box->addItem(QLatin1String(RoutedByHost));
        box->setCurrentIndex(0);
        box->setEnabled(false);
        const QString kind =
            box->accessibleName().isEmpty() ? QStringLiteral("MIDI") : box->accessibleName();
        const QString says = QStringLiteral("%1: routed by the DAW. The plugin sends and "
                                            "receives the MIDI; connect its ports in the DAW.")
                                 .arg(kind);
        box->setAccessibleDescription(says);
        box->setToolTip(says);
    }
}

void DeviceBoxes::OutputPicked() {
    // The name comes from the entry's data, not its text, so picking "<name> (not connected)"
    // still chooses the plain name. With no entry current, the index is -1 and an empty name is
    // chosen.
    const int index = outbox_->currentIndex();
    devices_.ChooseOutput(index >= 0 ? outbox_->itemData(index).toString() : QString());
}

void DeviceBoxes::InputPicked() {
    const int index = inbox_->currentIndex();
    devices_.ChooseInput(index >= 0 ? inbox_->itemData(index).toString() : QString());
}

void DeviceBoxes::ControllerPicked() {
    const int index = controllerBox_->currentIndex();
    devices_.ChooseController(index >= 0 ? controllerBox_->itemData(index).toString() : QString());
}

void DeviceBoxes::show() {
    fill(outbox_, devices_.OutputDevices(), devices_.OutputLink(), QStringLiteral("MIDI output"));
    fill(inbox_, devices_.InputDevices(), devices_.InputLink(), QStringLiteral("MIDI input"));
    // The controller's box shows the devices the In box does.
    if (controllerBox_)
        fill(controllerBox_, devices_.InputDevices(), devices_.ControllerLink(),
             QStringLiteral("Controller input"), true);
}

void DeviceBoxes::fill(QComboBox* box, const QStringList& listed, const DeviceLink& link,
                       const QString& kind, bool offersNone) {
    // While the system is in trouble (its server gone) no device is there to pick.
    const std::string trouble = devices_.System().trouble();
    // An empty list here hides the devices but not the choice, which is added below as not
    // connected.
    const QStringList devices = trouble.empty() ? listed : QStringList();
    const QString& choice = link.Choice();
    // Each entry: the text shown, and the name that picking it chooses.
    QList<std::pair<QString, QString>> entries;
    if (offersNone)
        entries.append({QLatin1String(NoController), QString()});
    for (const QString& device : devices)
        entries.append({device, device});
    const bool offersVirtual = devices_.System().offersVirtualPorts();
    if (offersVirtual)
        entries.append({VirtualPort, VirtualPort});
    QString shown;
    if (!choice.isEmpty()) {
        // A device listed is shown as chosen while it is tried again; the program's own port
        // is shown as chosen while its server is away: it opens with the server.
        const State state = link.state();
        // For a device, only NoServer and NotListed count as not connected. The program's own port
        // goes by whether the system offers such ports, whatever its link's state.
        const bool connected = choice == VirtualPort
                                   ? offersVirtual
                                   : state != State::NoServer && state != State::NotListed;
        shown = connected ? choice : DeviceNames::NotConnected(choice);
        // The extra entry carries the plain name as its data, so a missing device stays visible
        // and can be picked again.
        if (!connected)
            entries.append({shown, choice});
    }

    const QSignalBlocker blocker(box);
    // Texts and names are both compared, and the box is rebuilt only when one differs or the count
    // does; an unchanged list keeps its entries.
    bool same = box->count() == entries.size();
    for (int i = 0; same && i < box->count(); ++i)
        same = box->itemText(i) == entries[i].first &&
               box->itemData(i).toString() == entries[i].second;
    if (!same) {
        box->clear();
        for (const auto& [text, name] : entries)
            box->addItem(text, name);
    }
    if (shown.isEmpty() && offersNone)
        shown = QLatin1String(NoController);
    // Index -1 leaves the box blank: nothing is chosen and the box has no "(none)" entry to show
    // instead.
    box->setCurrentIndex(shown.isEmpty() ? -1 : box->findText(shown, Qt::MatchExactly));

    // The hint reads kind, system, then the trouble if there is one, else the entry shown, as in
    // "MIDI input — <system>: <device>".
    QString hint =
        kind + QStringLiteral(" — ") + QString::fromStdString(devices_.System().displayName());
    if (!trouble.empty())
        hint += QStringLiteral(": ") + QString::fromStdString(trouble);
    else if (!shown.isEmpty())
        hint += QStringLiteral(": ") + shown;
    box->setToolTip(hint);
    qCDebug(deviceBoxes, "%s box: %lld entries [%s], shown \"%s\"; %s", qUtf8Printable(kind),
            static_cast<long long>(entries.size()),
            qUtf8Printable(QStringList(devices).join(QLatin1String(", "))), qUtf8Printable(shown),
            qUtf8Printable(hint));
}
