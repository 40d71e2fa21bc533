#include "session/Devices.h"

#include "core/DeviceLink.h"
#include "core/DeviceNames.h"
#include "core/StoredSettings.h"
#include "midi/DeviceWatch.h"
#include "midi/MidiBackend.h"
#include "midi/TMidiInput.h"
#include "midi/TMidiOutput.h"

#include <type_traits>

namespace {

const QString VirtualPort = QLatin1String(DeviceNames::VirtualPort);

// The device of the name chosen as listed now: the name itself, or the same device under
// new numbers; empty when it is not listed.
QString listedAs(const QStringList& devices, const QString& choice) {
    const int index = DeviceNames::Find(devices, choice);
    return index >= 0 ? devices[index] : QString();
}

// One port's part of Devices::Restore: a stored name is chosen through `choose`; else a
// stored number is opened, and the device listed under it becomes the choice (none for the
// output's -1, the system's mapper, which is accepted but is no device of the list).
template <class Port, class Choose>
void restorePort(Port& port, const QString& name, std::int32_t number, const Choose& choose,
                 const Devices::Step& step) {
    if (!name.isEmpty()) {
        choose(name);
    } else if (number != StoredSettings::DeviceNotSet) {
        step([&] {
            port.SetDeviceID(number);
            port.Open();
            port.Link().Choose(port.DeviceNames().value(port.DeviceID()));
            if (!port.Link().Choice().isEmpty())
                port.Link().Opened(port.IsOpen());
        });
    }
}

} // namespace

Devices::Devices(IMidiSystem& system, TMidiOutput& output, TMidiInput& input, QObject* parent)
    : QObject(parent), system_(system), output_(output), input_(input) {
    retry_.setSingleShot(true);
    retry_.setInterval(DeviceLink::RetryMs);
    connect(&retry_, &QTimer::timeout, this, [this] { Refresh(); });
    // An edit made once the server is back, before the watch has seen it, goes to the device.
    output_.SetOnLost([this] {
        if (!lostLook_.isValid() || lostLook_.elapsed() >= DeviceLink::SendLookMs) {
            lostLook_.start();
            Refresh();
        }
    });
}

Devices::~Devices() {
    output_.SetOnLost(nullptr);
}

void Devices::AddController(std::function<TMidiInput*()> makePort) {
    makeController_ = std::move(makePort);
}

QString Devices::OutputChoice() const {
    return output_.Link().Choice();
}

QString Devices::InputChoice() const {
    return input_.Link().Choice();
}

QString Devices::ControllerChoice() const {
    return controller_ ? controller_->Link().Choice() : QString();
}

const DeviceLink& Devices::OutputLink() const {
    return output_.Link();
}

const DeviceLink& Devices::InputLink() const {
    return input_.Link();
}

const DeviceLink& Devices::ControllerLink() const {
    static const DeviceLink none;
    return controller_ ? controller_->Link() : none;
}

QStringList Devices::OutputDevices() const {
    return output_.DeviceNames();
}

QStringList Devices::InputDevices() const {
    return input_.DeviceNames();
}

void Devices::ChooseController(const QString& name) {
    if (!makeController_)
        return;
    if (controller_)
        controller_->Close();
    if (name.isEmpty() && !controller_) {
        emit changed();
        return;
    }
    if (!controller_)
        controller_ = makeController_();
    controller_->Link().Choose(name);
    // It is offered the devices the input is.
    const bool reachable = system_.reachable();
    if (reachable && !name.isEmpty()) {
        input_.Relist();
        controller_->Relist();
    }
    follow(*controller_, reachable);
    emit changed();
}

void Devices::Start(QObject* window) {
    watch_ = std::make_unique<DeviceWatch>(
        system_, [this] { Refresh(); }, window);
    emit changed();
}

void Devices::Restore(const StoredSettings& settings, const Step& step) {
    using S = StoredSettings;
    restorePort(
        output_, settings.ReadString(S::KeyOutName), settings.ReadInt(S::KeyOut, S::DeviceNotSet),
        [this](const QString& name) { ChooseOutput(name); }, step);
    restorePort(
        input_, settings.ReadString(S::KeyInName), settings.ReadInt(S::KeyIn, S::DeviceNotSet),
        [this](const QString& name) { ChooseInput(name); }, step);
    if (makeController_) {
        if (const QString name = settings.ReadString(S::KeyControllerName); !name.isEmpty())
            ChooseController(name);
    }
    emit changed();
}

void Devices::StoreNames(StoredSettings& settings) const {
    if (!OutputChoice().isEmpty())
        settings.WriteString(StoredSettings::KeyOutName, OutputChoice());
    if (!InputChoice().isEmpty())
        settings.WriteString(StoredSettings::KeyInName, InputChoice());
    if (makeController_) // none is a choice too
        settings.WriteString(StoredSettings::KeyControllerName, ControllerChoice());
}

void Devices::ChooseOutput(const QString& name) {
    output_.Close();
    output_.Link().Choose(name);
    // With the system out of reach (its server gone) the devices listed before stay, to be
    // found by name once it is back.
    const bool reachable = system_.reachable();
    if (reachable)
        output_.Relist();
    follow(output_, reachable);
    emit changed();
}

void Devices::ChooseInput(const QString& name) {
    input_.Close();
    input_.Link().Choose(name);
    const bool reachable = system_.reachable();
    if (reachable)
        input_.Relist();
    follow(input_, reachable);
    emit changed();
}

template <class Port> void Devices::follow(Port& port, bool reachable) {
    DeviceLink& link = port.Link();
    const bool own = link.Choice() == VirtualPort;
    const QString device = own ? link.Choice() : listedAs(port.DeviceNames(), link.Choice());
    const bool listed = own ? system_.offersVirtualPorts() : !device.isEmpty();
    const bool onIt = port.IsOpen() && !port.IsLost() &&
                      (own ? port.IsVirtual() : !port.IsVirtual() && port.ProductName() == device);
    switch (link.Look({reachable, listed, onIt})) {
    case DeviceLink::Action::None:
        break;
    case DeviceLink::Action::Close:
        port.Close(); // a send now says the device is not connected
        break;
    case DeviceLink::Action::Open: {
        link.Rename(device);
        const bool opened = own ? port.OpenVirtual() : port.OpenByName(device);
        if constexpr (std::is_same_v<Port, TMidiInput>) {
            if (opened)
                port.Start();
        }
        link.Opened(opened);
        break;
    }
    }
}

void Devices::Refresh() {
    // With the server gone the lists say nothing; the devices listed before stay, to be found
    // by name once it is back, and are shown as not connected.
    const bool reachable = system_.reachable();
    if (reachable) {
        output_.Relist();
        input_.Relist();
        if (controller_ && !ControllerChoice().isEmpty())
            controller_->Relist();
    }
    reconnect(reachable);
    emit changed();
}

void Devices::reconnect(bool reachable) {
    follow(output_, reachable);
    follow(input_, reachable);
    if (controller_)
        follow(*controller_, reachable);
    const bool retry = output_.Link().WantsRetry() || input_.Link().WantsRetry() ||
                       (controller_ && controller_->Link().WantsRetry());
    if (retry && !retry_.isActive())
        retry_.start();
}
