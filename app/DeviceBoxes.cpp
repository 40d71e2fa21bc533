/*
 * Keeps each MIDI port on a device chosen by name while devices come and go. A pick in a box
 * becomes a name; the matching Choose method closes the port, lists the devices again if the
 * system can be reached, opens the device if it is listed and refills the box. From Start on, a
 * DeviceWatch calls Refresh, which lists again and lets reconnect bring the ports back to their
 * choices. The choice strings are the shared state: they outlast a lost device and take the name
 * it is listed under when it is opened again.
 */
#include "DeviceBoxes.h"

#include "core/DeviceNames.h"
#include "core/StoredSettings.h"
#include "midi/DeviceWatch.h"
#include "midi/MidiBackend.h"
#include "midi/TMidiInput.h"
#include "midi/TMidiOutput.h"

#include <QComboBox>
#include <QLoggingCategory>
#include <QSignalBlocker>
#include <QWidget>

namespace {

// What the boxes list, for a look from outside the window (QT_LOGGING_RULES).
Q_LOGGING_CATEGORY(deviceBoxes, "morvish.devices", QtWarningMsg)

const QString VirtualPort = QLatin1String(DeviceNames::VirtualPort);
// Only the text of the entry. The name stored with it is empty, which is what ChooseController
// takes as none.
constexpr const char* NoController = "(none)";

// The device of the name chosen as listed now: the name itself, or the same device under
// new numbers; empty when it is not listed.
QString listedAs(const QStringList& devices, const QString& choice) {
    const int index = DeviceNames::Find(devices, choice);
    return index >= 0 ? devices[index] : QString();
}

// One port's part of DeviceBoxes::Restore: a stored name is chosen through `choose`; else a
// stored number is opened, and the device listed under it becomes the choice (none for the
// output's -1, the system's mapper, which is accepted but is no device of the list).
template <class Port, class Choose>
void restorePort(Port& port, QString& choice, const QString& name, std::int32_t number,
                 const Choose& choose, const DeviceBoxes::Step& step) {
    // A stored name wins even when its device is not listed now: it is kept as the choice, and the
    // number is not tried instead.
    if (!name.isEmpty()) {
        choose(name);
    } else if (number != StoredSettings::DeviceNotSet) {
        // If setting the number or opening the port throws, the last line is skipped and the
        // choice stays as it was. value gives an empty name for an index outside the list, such as
        // -1.
        step([&] {
            port.SetDeviceID(number);
            port.Open();
            choice = port.DeviceNames().value(port.DeviceID());
        });
    }
}

} // namespace

DeviceBoxes::DeviceBoxes(IMidiSystem& system, TMidiOutput& output, TMidiInput& input,
                         QComboBox* outbox, QComboBox* inbox, QWidget* window)
    : system_(system), output_(output), input_(input), outbox_(outbox), inbox_(inbox),
      window_(window) {
    // Single shot, so each further try has to be asked for by reconnect, which counts them.
    retry_.setSingleShot(true);
    retry_.setInterval(RetryMs);
    QObject::connect(&retry_, &QTimer::timeout, [this] { Refresh(); });
}

// Defined here because the unique_ptr needs the complete DeviceWatch to delete it, and the header
// only declares that class.
DeviceBoxes::~DeviceBoxes() = default;

void DeviceBoxes::AddController(std::function<TMidiInput*()> makePort, QComboBox* box) {
    makeController_ = std::move(makePort);
    controllerBox_ = box;
}

// Needs the box that AddController sets.
void DeviceBoxes::ControllerPicked() {
    const int index = controllerBox_->currentIndex();
    ChooseController(index >= 0 ? controllerBox_->itemData(index).toString() : QString());
}

void DeviceBoxes::ChooseController(const QString& name) {
    if (!controllerBox_)
        return;
    // The port is closed but kept, so a later choice uses the same object again instead of calling
    // makePort twice. This class never deletes it.
    if (controller_)
        controller_->Close();
    controllerChoice_ = name;
    if (name.isEmpty()) {
        showController();
        return;
    }
    if (!controller_)
        controller_ = makeController_();
    // Its box shows the devices the In box does.
    if (system_.reachable()) {
        input_.Relist();
        controller_->Relist();
    }
    openOn(*controller_, controllerChoice_);
    // The device may not be listed or may refuse to open; the choice is kept all the same and a
    // later Refresh tries again.
    if (controller_->IsOpen())
        controller_->Start();
    showController();
}

void DeviceBoxes::Start() {
    // The callback uses this object, and the watch is a member, so it goes when the object does.
    watch_ = std::make_unique<DeviceWatch>(
        system_, [this] { Refresh(); }, window_);
    showOutput();
    showInput();
    showController();
}

void DeviceBoxes::Restore(const StoredSettings& settings, const Step& step) {
    using S = StoredSettings;
    restorePort(
        output_, outChoice_, settings.ReadString(S::KeyOutName),
        settings.ReadInt(S::KeyOut, S::DeviceNotSet),
        [this](const QString& name) { ChooseOutput(name); }, step);
    output_.SetChosenName(outChoice_); // a send while the port is closed names it
    restorePort(
        input_, inChoice_, settings.ReadString(S::KeyInName),
        settings.ReadInt(S::KeyIn, S::DeviceNotSet),
        [this](const QString& name) { ChooseInput(name); }, step);
    // The controller is stored by name only, so there is no number to fall back on.
    if (controllerBox_) {
        if (const QString name = settings.ReadString(S::KeyControllerName); !name.isEmpty())
            ChooseController(name);
    }
    // Needed after a port was opened by its stored number: that way sets the choice without
    // touching the box.
    showOutput();
    showInput();
    showController();
}

void DeviceBoxes::StoreNames(StoredSettings& settings) const {
    // An empty output or input choice is not written, so a name stored earlier stays in the
    // settings. For the controller the empty name is written, or a controller the user has
    // switched off would come back at the next start.
    if (!outChoice_.isEmpty())
        settings.WriteString(StoredSettings::KeyOutName, outChoice_);
    if (!inChoice_.isEmpty())
        settings.WriteString(StoredSettings::KeyInName, inChoice_);
    if (controllerBox_) // none is a choice too
        settings.WriteString(StoredSettings::KeyControllerName, controllerChoice_);
}

void DeviceBoxes::OutputPicked() {
    const int index = outbox_->currentIndex();
    ChooseOutput(index >= 0 ? outbox_->itemData(index).toString() : QString());
}

void DeviceBoxes::InputPicked() {
    const int index = inbox_->currentIndex();
    ChooseInput(index >= 0 ? inbox_->itemData(index).toString() : QString());
}

void DeviceBoxes::ChooseOutput(const QString& name) {
    output_.Close();
    // With the system out of reach (its server gone) the devices listed before stay, to be
    // found by name once it is back.
    if (system_.reachable())
        output_.Relist();
    // Set before the device is looked up, so that a name not listed now stays the choice and
    // reconnect can find it later.
    outChoice_ = name;
    output_.SetChosenName(name);
    if (name == VirtualPort) {
        if (system_.offersVirtualPorts())
            output_.OpenVirtual();
    } else if (const QString device = listedAs(output_.DeviceNames(), name); !device.isEmpty()) {
        // From here on the name as listed now is the choice, because fill and reconnect compare
        // names exactly.
        outChoice_ = device;
        output_.SetChosenName(device);
        output_.OpenByName(device);
    }
    showOutput();
}

void DeviceBoxes::ChooseInput(const QString& name) {
    input_.Close();
    if (system_.reachable())
        input_.Relist();
    inChoice_ = name;
    openOn(input_, inChoice_);
    input_.Start();
    showInput();
}

// Does not start the port; the callers do that. A name that is not listed leaves both the port and
// the choice alone.
void DeviceBoxes::openOn(TMidiInput& port, QString& choice) {
    if (choice == VirtualPort) {
        if (system_.offersVirtualPorts())
            port.OpenVirtual();
    } else if (const QString device = listedAs(port.DeviceNames(), choice); !device.isEmpty()) {
        choice = device;
        port.OpenByName(device);
    }
}

// True also covers "nothing to do" and "device gone", since trying again soon would help neither.
// Only a listed device that refuses to open gives false and so leads to a retry.
bool DeviceBoxes::reconnectInput(TMidiInput& port, QString& choice) {
    if (choice.isEmpty() || choice == VirtualPort)
        return true;
    const QString device = listedAs(port.DeviceNames(), choice);
    if (device.isEmpty()) {
        port.Close();
        return true;
    }
    // A port already on the right device is left alone, so a change to some other device does not
    // interrupt it.
    if (port.IsOpen() && port.ProductName() == device)
        return true;
    choice = device;
    if (!port.OpenByName(device))
        return false;
    port.Start();
    return true;
}

void DeviceBoxes::Refresh() {
    if (!system_.reachable())
        return; // its lists say nothing now; the ports report the trouble when used
    // All lists are renewed before reconnect, which looks the chosen names up in them.
    output_.Relist();
    input_.Relist();
    if (controller_ && !controllerChoice_.isEmpty())
        controller_->Relist();
    reconnect();
    showOutput();
    showInput();
    showController();
}

void DeviceBoxes::reconnect() {
    // The program's own port chosen before its system could be reached (no JACK server yet).
    if (system_.offersVirtualPorts()) {
        if (outChoice_ == VirtualPort && !output_.IsOpen())
            output_.OpenVirtual();
        if (inChoice_ == VirtualPort && !input_.IsOpen() && input_.OpenVirtual())
            input_.Start();
    }
    if (controller_ && controllerChoice_ == VirtualPort && system_.offersVirtualPorts() &&
        !controller_->IsOpen() && controller_->OpenVirtual())
        controller_->Start();
    bool failed = false; // a chosen device is listed but did not connect
    if (!outChoice_.isEmpty() && outChoice_ != VirtualPort) {
        const QString device = listedAs(output_.DeviceNames(), outChoice_);
        // The choice is not cleared, so the box can show the device as not connected and a later
        // pass can find it again.
        if (device.isEmpty()) {
            output_.Close(); // gone: a send now says so
        } else if (!output_.IsOpen() || output_.ProductName() != device) {
            outChoice_ = device;
            output_.SetChosenName(device);
            output_.OpenByName(device);
            failed = !output_.IsOpen();
        }
    }
    // Failures are only noted, not returned at once, so one port that will not open does not keep
    // the others from being tried.
    if (!reconnectInput(input_, inChoice_))
        failed = true;
    if (controller_ && !reconnectInput(*controller_, controllerChoice_))
        failed = true;
    // A pass without a failure resets the count. With 250 ms and 40 tries the retries last about
    // ten seconds; after that the count stays at 40 and no timer is started, though a change
    // reported by the watch still gives one more try.
    if (!failed) {
        retries_ = 0;
    } else if (retries_ < RetryLimit) {
        ++retries_;
        retry_.start();
    }
}

void DeviceBoxes::showOutput() {
    fill(outbox_, output_.DeviceNames(), outChoice_, QStringLiteral("MIDI output"));
}

void DeviceBoxes::showInput() {
    fill(inbox_, input_.DeviceNames(), inChoice_, QStringLiteral("MIDI input"));
}

// Uses the In port's list because the controller port does not exist until a device is first
// chosen for it.
void DeviceBoxes::showController() {
    if (controllerBox_)
        fill(controllerBox_, input_.DeviceNames(), controllerChoice_,
             QStringLiteral("Controller input"), true);
}

void DeviceBoxes::fill(QComboBox* box, const QStringList& devices, const QString& choice,
                       const QString& kind, bool offersNone) {
    // Each entry: the text shown, and the name that picking it chooses.
    QList<std::pair<QString, QString>> entries;
    if (offersNone)
        entries.append({QLatin1String(NoController), QString()});
    for (const QString& device : devices)
        entries.append({device, device});
    const bool offersVirtual = system_.offersVirtualPorts();
    if (offersVirtual)
        entries.append({VirtualPort, VirtualPort});
    QString shown;
    // A choice that is not listed gets an entry of its own, whose stored name is the plain one
    // without the "not connected" text. Picking it therefore chooses the same device again.
    if (!choice.isEmpty()) {
        const bool listed = choice == VirtualPort ? offersVirtual : devices.contains(choice);
        shown = listed ? choice : DeviceNames::NotConnected(choice);
        if (!listed)
            entries.append({shown, choice});
    }

    // Keeps the box's own signals quiet, so that refilling it is not taken for a pick by the user.
    const QSignalBlocker blocker(box);
    // The box is rebuilt only when an entry differs, as Refresh can run often. The counts are
    // compared first, which keeps the index in the loop within both lists.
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
    // Index -1 leaves the box blank, which is how an output or input without a choice looks.
    box->setCurrentIndex(shown.isEmpty() ? -1 : box->findText(shown, Qt::MatchExactly));

    QString hint = kind + QStringLiteral(" — ") + QString::fromStdString(system_.displayName());
    // Trouble with the MIDI system takes the place of the device name in the hint.
    if (const std::string trouble = system_.trouble(); !trouble.empty())
        hint += QStringLiteral(": ") + QString::fromStdString(trouble);
    else if (!shown.isEmpty())
        hint += QStringLiteral(": ") + shown;
    box->setToolTip(hint);
    qCDebug(deviceBoxes, "%s box: %lld entries [%s], shown \"%s\"; %s", qUtf8Printable(kind),
            static_cast<long long>(entries.size()),
            qUtf8Printable(QStringList(devices).join(QLatin1String(", "))), qUtf8Printable(shown),
            qUtf8Printable(hint));
}
