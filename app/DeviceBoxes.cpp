#include "DeviceBoxes.h"

#include "core/DeviceLink.h"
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

#include <type_traits>

namespace {

// What the boxes list, for a look from outside the window (QT_LOGGING_RULES).
Q_LOGGING_CATEGORY(deviceBoxes, "morvish.devices", QtWarningMsg)

const QString VirtualPort = QLatin1String(DeviceNames::VirtualPort);
constexpr const char* NoController = "(none)";
using State = DeviceLink::State;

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
void restorePort(Port& port, const QString& name, std::int32_t number, const Choose& choose,
                 const DeviceBoxes::Step& step) {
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

DeviceBoxes::DeviceBoxes(IMidiSystem& system, TMidiOutput& output, TMidiInput& input,
                         QComboBox* outbox, QComboBox* inbox, QWidget* window)
    : system_(system), output_(output), input_(input), outbox_(outbox), inbox_(inbox),
      window_(window) {
    retry_.setSingleShot(true);
    retry_.setInterval(DeviceLink::RetryMs);
    QObject::connect(&retry_, &QTimer::timeout, [this] { Refresh(); });
    // An edit made once the server is back, before the watch has seen it, goes to the device.
    output_.SetOnLost([this] {
        if (!lostLook_.isValid() || lostLook_.elapsed() >= DeviceLink::SendLookMs) {
            lostLook_.start();
            Refresh();
        }
    });
}

DeviceBoxes::~DeviceBoxes() {
    output_.SetOnLost(nullptr);
}

void DeviceBoxes::AddController(std::function<TMidiInput*()> makePort, QComboBox* box) {
    makeController_ = std::move(makePort);
    controllerBox_ = box;
}

QString DeviceBoxes::OutputChoice() const {
    return output_.Link().Choice();
}

QString DeviceBoxes::InputChoice() const {
    return input_.Link().Choice();
}

QString DeviceBoxes::ControllerChoice() const {
    return controller_ ? controller_->Link().Choice() : QString();
}

// Needs the box that AddController sets.
void DeviceBoxes::ControllerPicked() {
    const int index = controllerBox_->currentIndex();
    ChooseController(index >= 0 ? controllerBox_->itemData(index).toString() : QString());
}

void DeviceBoxes::ChooseController(const QString& name) {
    if (!controllerBox_)
        return;
    if (controller_)
        controller_->Close();
    if (name.isEmpty() && !controller_) {
        showController();
        return;
    }
    if (!controller_)
        controller_ = makeController_();
    controller_->Link().Choose(name);
    // Its box shows the devices the In box does.
    const bool reachable = system_.reachable();
    if (reachable && !name.isEmpty()) {
        input_.Relist();
        controller_->Relist();
    }
    follow(*controller_, reachable);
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
        output_, settings.ReadString(S::KeyOutName), settings.ReadInt(S::KeyOut, S::DeviceNotSet),
        [this](const QString& name) { ChooseOutput(name); }, step);
    restorePort(
        input_, settings.ReadString(S::KeyInName), settings.ReadInt(S::KeyIn, S::DeviceNotSet),
        [this](const QString& name) { ChooseInput(name); }, step);
    if (controllerBox_) {
        if (const QString name = settings.ReadString(S::KeyControllerName); !name.isEmpty())
            ChooseController(name);
    }
    showOutput();
    showInput();
    showController();
}

void DeviceBoxes::StoreNames(StoredSettings& settings) const {
    if (!OutputChoice().isEmpty())
        settings.WriteString(StoredSettings::KeyOutName, OutputChoice());
    if (!InputChoice().isEmpty())
        settings.WriteString(StoredSettings::KeyInName, InputChoice());
    if (controllerBox_) // none is a choice too
        settings.WriteString(StoredSettings::KeyControllerName, ControllerChoice());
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
    output_.Link().Choose(name);
    // With the system out of reach (its server gone) the devices listed before stay, to be
    // found by name once it is back.
    const bool reachable = system_.reachable();
    if (reachable)
        output_.Relist();
    follow(output_, reachable);
    showOutput();
}

void DeviceBoxes::ChooseInput(const QString& name) {
    input_.Close();
    input_.Link().Choose(name);
    const bool reachable = system_.reachable();
    if (reachable)
        input_.Relist();
    follow(input_, reachable);
    showInput();
}

template <class Port> void DeviceBoxes::follow(Port& port, bool reachable) {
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

void DeviceBoxes::Refresh() {
    // With the server gone the lists say nothing; the devices listed before stay, to be found
    // by name once it is back, and the boxes show the devices as not connected.
    const bool reachable = system_.reachable();
    if (reachable) {
        output_.Relist();
        input_.Relist();
        if (controller_ && !ControllerChoice().isEmpty())
            controller_->Relist();
    }
    reconnect(reachable);
    showOutput();
    showInput();
    showController();
}

void DeviceBoxes::reconnect(bool reachable) {
    follow(output_, reachable);
    follow(input_, reachable);
    if (controller_)
        follow(*controller_, reachable);
    const bool retry = output_.Link().WantsRetry() || input_.Link().WantsRetry() ||
                       (controller_ && controller_->Link().WantsRetry());
    if (retry && !retry_.isActive())
        retry_.start();
}

void DeviceBoxes::showOutput() {
    fill(outbox_, output_.DeviceNames(), output_.Link(), QStringLiteral("MIDI output"));
}

void DeviceBoxes::showInput() {
    fill(inbox_, input_.DeviceNames(), input_.Link(), QStringLiteral("MIDI input"));
}

void DeviceBoxes::showController() {
    if (controllerBox_)
        fill(controllerBox_, input_.DeviceNames(), controller_ ? controller_->Link() : DeviceLink(),
             QStringLiteral("Controller input"), true);
}

void DeviceBoxes::fill(QComboBox* box, const QStringList& listed, const DeviceLink& link,
                       const QString& kind, bool offersNone) {
    // While the system is in trouble (its server gone) no device is there to pick.
    const std::string trouble = system_.trouble();
    const QStringList devices = trouble.empty() ? listed : QStringList();
    const QString& choice = link.Choice();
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
    if (!choice.isEmpty()) {
        // A device listed is shown as chosen while it is tried again; the program's own port
        // is shown as chosen while its server is away: it opens with the server.
        const State state = link.state();
        const bool connected = choice == VirtualPort
                                   ? offersVirtual
                                   : state != State::NoServer && state != State::NotListed;
        shown = connected ? choice : DeviceNames::NotConnected(choice);
        if (!connected)
            entries.append({shown, choice});
    }

    const QSignalBlocker blocker(box);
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
    box->setCurrentIndex(shown.isEmpty() ? -1 : box->findText(shown, Qt::MatchExactly));

    QString hint = kind + QStringLiteral(" — ") + QString::fromStdString(system_.displayName());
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
