#pragma once

#include "MidiBackend.h"

#include <QString>

#include <cstdint>
#include <memory>

// The MIDI output port. The device count is taken once, when the port is created.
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

    bool IsOpen() const { return open_; }
    // Opening never reports failure: the port just stays closed.
    void Open();
    void Close();

    // Raises EmidioutputError when no device is open or the system refuses the message.
    void PutShort(std::uint8_t status, std::uint8_t data1, std::uint8_t data2);

    IMidiOutBackend& backend() { return *backend_; }

private:
    std::unique_ptr<IMidiOutBackend> backend_;
    int numDevs_ = 0;
    std::int32_t deviceId_ = 0;
    QString productName_;
    bool open_ = false;
};
