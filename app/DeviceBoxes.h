#pragma once

#include <QElapsedTimer>
#include <QString>
#include <QStringList>
#include <QTimer>

#include <functional>
#include <memory>

class DeviceLink;
class DeviceWatch;
class IMidiSystem;
class QComboBox;
class QWidget;
class StoredSettings;
class TMidiInput;
class TMidiOutput;

// The Out and In boxes and the devices their ports are on. A device is chosen by its name and
// kept by it: the boxes follow the devices that come and go, a chosen device that is not
// connected (gone, or its server gone) is shown as "<name> (not connected)" and taken again as
// soon as a device of that name is back. Each box also offers the program's own port for other
// programs where the system has one. What each port is chosen for and whether it is on it is
// the port's DeviceLink, which also rules when to try again; the boxes only show it.
class DeviceBoxes {
public:
    DeviceBoxes(IMidiSystem& system, TMidiOutput& output, TMidiInput& input, QComboBox* outbox,
                QComboBox* inbox, QWidget* window);
    ~DeviceBoxes();
    DeviceBoxes(const DeviceBoxes&) = delete;
    DeviceBoxes& operator=(const DeviceBoxes&) = delete;

    // The hardware controller's port and its box, kept by name as the others are; none by
    // default. Called before Restore. The port is made by `makePort` when a device is first
    // chosen for it (under JACK it is a client of its own, which the program then has).
    void AddController(std::function<TMidiInput*()> makePort, QComboBox* box);
    void ControllerPicked();
    // An empty name chooses none.
    void ChooseController(const QString& name);
    QString ControllerChoice() const;

    // Lists the devices in the boxes and starts following them.
    void Start();
    // At start-up: the stored names win; only a port without a stored name takes the stored
    // number, raising EmidioutputError / EMidiInputError for a number beyond the list. Each
    // port's part runs through `step`, which reports its error and goes on.
    using Step = std::function<void(const std::function<void()>&)>;
    void Restore(const StoredSettings& settings, const Step& step);
    void StoreNames(StoredSettings& settings) const;

    // The entry the box shows now, as the user picked it.
    void OutputPicked();
    void InputPicked();
    // Opens the device of that name (or the program's own port for VirtualPort); a name not
    // listed is kept, shown as not connected, and nothing else is opened in its place.
    void ChooseOutput(const QString& name);
    void ChooseInput(const QString& name);
    // The names chosen; empty for none.
    QString OutputChoice() const;
    QString InputChoice() const;

    // Lists the devices anew and reconnects; called when the system reports a change.
    void Refresh();

    // A chosen device listed but refused is tried again (DeviceLink::RetryMs).
    bool Retrying() const { return retry_.isActive(); }

private:
    // Each port's link applied to what the system shows now; `reachable` is the system's.
    void reconnect(bool reachable);
    // One port's: opens, closes or keeps it as its link rules, and starts an input opened.
    template <class Port> void follow(Port& port, bool reachable);
    void showOutput();
    void showInput();
    void showController();
    void fill(QComboBox* box, const QStringList& devices, const DeviceLink& link,
              const QString& kind, bool offersNone = false);

    IMidiSystem& system_;
    TMidiOutput& output_;
    TMidiInput& input_;
    QComboBox* outbox_;
    QComboBox* inbox_;
    QWidget* window_;
    std::function<TMidiInput*()> makeController_;
    TMidiInput* controller_ = nullptr; // made with the first choice of a device
    QComboBox* controllerBox_ = nullptr;
    std::unique_ptr<DeviceWatch> watch_;
    QTimer retry_;
    QElapsedTimer lostLook_; // since a send through a lost connection last looked
};
