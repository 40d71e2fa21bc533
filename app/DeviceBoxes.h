#pragma once

#include <QString>
#include <QStringList>
#include <QTimer>

#include <functional>
#include <memory>

class DeviceWatch;
class IMidiSystem;
class QComboBox;
class QWidget;
class StoredSettings;
class TMidiInput;
class TMidiOutput;

// The Out and In boxes and the devices their ports are on. A device is chosen by its name and
// kept by it: the boxes follow the devices that come and go, a chosen device that goes is
// shown as "<name> (not connected)" and taken again as soon as a device of that name is back.
// Each box also offers the program's own port for other programs where the system has one.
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
    QString ControllerChoice() const { return controllerChoice_; }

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
    QString OutputChoice() const { return outChoice_; }
    QString InputChoice() const { return inChoice_; }

    // Lists the devices anew and reconnects; called when the system reports a change.
    void Refresh();

    // A chosen device that is listed but cannot be connected yet (its port may be announced
    // before it accepts connections) is tried again every RetryMs, up to RetryLimit times in
    // a row, until it connects or goes away.
    static constexpr int RetryMs = 250;
    static constexpr int RetryLimit = 40;
    bool Retrying() const { return retry_.isActive(); }

private:
    void reconnect();
    // Opens an input on the device `choice` names as that device is listed now (the program's
    // own port for the virtual one); `choice` takes the name it is listed under.
    void openOn(TMidiInput& port, QString& choice);
    // Brings an input chosen by name back onto its device: closed while the device is not
    // listed, opened and started once it is. False when it is listed but would not open.
    bool reconnectInput(TMidiInput& port, QString& choice);
    void showOutput();
    void showInput();
    void showController();
    void fill(QComboBox* box, const QStringList& devices, const QString& choice,
              const QString& kind, bool offersNone = false);

    IMidiSystem& system_;
    TMidiOutput& output_;
    TMidiInput& input_;
    QComboBox* outbox_;
    QComboBox* inbox_;
    QWidget* window_;
    QString outChoice_;
    QString inChoice_;
    std::function<TMidiInput*()> makeController_;
    TMidiInput* controller_ = nullptr; // made with the first choice of a device
    QComboBox* controllerBox_ = nullptr;
    QString controllerChoice_;
    std::unique_ptr<DeviceWatch> watch_;
    QTimer retry_;
    int retries_ = 0;
};
