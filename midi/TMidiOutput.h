#pragma once

#include "MidiBackend.h"
#include "core/DeviceLink.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <memory>

// The MIDI output port. The device count is taken when the port is created and again on
// each Relist().
class TMidiOutput {
public:
    explicit TMidiOutput(std::unique_ptr<IMidiOutBackend> backend);
    ~TMidiOutput();
    TMidiOutput(const TMidiOutput&) = delete;
    TMidiOutput& operator=(const TMidiOutput&) = delete;

    int NumDevs() const { return numDevs_; }
    std::int32_t DeviceID() const { return deviceId_; }
    // -1 selects the system's MIDI mapper, which this platform does not have: the port
    // accepts it, and opening it fails silently.
    void SetDeviceID(std::int32_t id);
    QString ProductName() const { return productName_; }

    // Lists the devices there are now; NumDevs and the device numbers follow the new list.
    void Relist();
    // The devices as listed last, in device-number order.
    QStringList DeviceNames() const { return names_; }

    bool IsOpen() const { return open_; }
    bool IsVirtual() const { return open_ && virtual_; }
    // Open on a connection whose server has gone.
    bool IsLost() const { return open_ && backend_->lost(); }
    // Opening never reports failure: the port just stays closed.
    void Open();
    // Opens the device listed under that name now (whatever its number, which the port then
    // takes), in place of the one open; false when none of that name is there or it does
    // not open.
    bool OpenByName(const QString& name);
    // Opens the program's own port for other programs, connected to no device.
    bool OpenVirtual();
    void Close();
    // The device the user chose and whether the port is on it. While the port is closed, a
    // send names the device: "<name> is not connected".
    DeviceLink& Link() { return link_; }
    const DeviceLink& Link() const { return link_; }
    QString ChosenName() const { return link_.Choice(); }
    // Called by a send that finds the port's connection lost (its server gone), before the
    // send goes on: the owner may take the device again on a server that is back meanwhile.
    void SetOnLost(std::function<void()> handler) { onLost_ = std::move(handler); }

    // Raises EmidioutputError when no device is open or the system refuses the message.
    void PutShort(std::uint8_t status, std::uint8_t data1, std::uint8_t data2);

    IMidiOutBackend& backend() { return *backend_; }

private:
    std::unique_ptr<IMidiOutBackend> backend_;
    int numDevs_ = 0;
    std::int32_t deviceId_ = 0;
    QString productName_;
    QStringList names_;
    DeviceLink link_;
    std::function<void()> onLost_;
    bool open_ = false;
    bool virtual_ = false;
};
