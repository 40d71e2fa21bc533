#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QTimer>

#include <functional>
#include <memory>

class DeviceLink;
class DeviceWatch;
class IMidiSystem;
class StoredSettings;
class TMidiInput;
class TMidiOutput;

// The devices of one session: the Out, In and controller ports, each kept on a device chosen
// by its name. The ports follow the devices that come and go: a chosen device that is not
// connected (gone, or its server gone) is taken again as soon as a device of that name is
// back. What each port is chosen for and whether it is on it is the port's DeviceLink, which
// also rules when to try again; this applies it to what the system shows and says when the
// state may have changed. The program's own port for other programs is chosen like a device.
class Devices : public QObject {
    Q_OBJECT
public:
    Devices(IMidiSystem& system, TMidiOutput& output, TMidiInput& input, QObject* parent = nullptr);
    ~Devices() override;

    // The hardware controller's port, kept by name as the others are; none by default. Called
    // before Restore. The port is made by `makePort` when a device is first chosen for it
    // (under JACK it is a client of its own, which the program then has).
    void AddController(std::function<TMidiInput*()> makePort);
    bool HasController() const { return bool(makeController_); }
    // An empty name chooses none.
    void ChooseController(const QString& name);
    QString ControllerChoice() const;

    // Starts following the devices; `window` is the window whose showing the watch follows
    // where the system must be polled.
    void Start(QObject* window);
    // At start-up: the stored names win; only a port without a stored name takes the stored
    // number, raising EmidioutputError / EMidiInputError for a number beyond the list. Each
    // port's part runs through `step`, which reports its error and goes on.
    using Step = std::function<void(const std::function<void()>&)>;
    void Restore(const StoredSettings& settings, const Step& step);
    void StoreNames(StoredSettings& settings) const;

    // Opens the device of that name (or the program's own port for VirtualPort); a name not
    // listed is kept, shown as not connected, and nothing else is opened in its place.
    void ChooseOutput(const QString& name);
    void ChooseInput(const QString& name);
    // The names chosen; empty for none.
    QString OutputChoice() const;
    QString InputChoice() const;

    // Each port's choice and state; the controller's is a link with none chosen until it has
    // a port.
    const DeviceLink& OutputLink() const;
    const DeviceLink& InputLink() const;
    const DeviceLink& ControllerLink() const;
    // The devices listed for output and for input (the controller's are the input's).
    QStringList OutputDevices() const;
    QStringList InputDevices() const;
    IMidiSystem& System() const { return system_; }

    // Lists the devices anew and reconnects; called when the system reports a change.
    void Refresh();

    // A chosen device listed but refused is tried again (DeviceLink::RetryMs).
    bool Retrying() const { return retry_.isActive(); }

signals:
    // A choice, a state or the devices listed may have changed.
    void changed();

private:
    // Each port's link applied to what the system shows now; `reachable` is the system's.
    void reconnect(bool reachable);
    // One port's: opens, closes or keeps it as its link rules, and starts an input opened.
    template <class Port> void follow(Port& port, bool reachable);

    IMidiSystem& system_;
    TMidiOutput& output_;
    TMidiInput& input_;
    std::function<TMidiInput*()> makeController_;
    TMidiInput* controller_ = nullptr; // made with the first choice of a device
    std::unique_ptr<DeviceWatch> watch_;
    QTimer retry_;
    QElapsedTimer lostLook_; // since a send through a lost connection last looked
};
