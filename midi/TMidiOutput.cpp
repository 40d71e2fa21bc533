/*
 * Sends three-byte MIDI messages through an owned backend, one connection at a time. Relist takes
 * the snapshot of names that device numbers index; SetDeviceID picks from it while the port is
 * closed, then Open connects. OpenByName and OpenVirtual drop the current connection first.
 */
#include "TMidiOutput.h"

#include "ListedDevices.h"
#include "core/Errors.h"

#include <stdexcept>

namespace {
constexpr const char* MapperName = "MIDI Mapper";
}

TMidiOutput::TMidiOutput(std::unique_ptr<IMidiOutBackend> backend) : backend_(std::move(backend)) {
    Relist();
    if (numDevs_ > 0)
        productName_ = names_.front();
}

void TMidiOutput::Relist() {
    names_ = ListedDevices(*backend_);
    numDevs_ = static_cast<int>(names_.size());
}

TMidiOutput::~TMidiOutput() {
    Close();
}

void TMidiOutput::SetDeviceID(std::int32_t id) {
    if (open_)
        throw EmidioutputError(MidiText::ChangeWhileOpen);
    if (id == -1) {
        deviceId_ = id;
        productName_ = MapperName;
        return;
    }
    if (id < 0 || id >= numDevs_)
        throw EmidioutputError(MidiText::InvalidDeviceId);
    deviceId_ = id;
    productName_ = QString::fromStdString(backend_->portName(id));
}

void TMidiOutput::Open() {
    // Checked again because Relist may have shortened the list: number 2 of three devices stays
    // closed once only two remain. The mapper's -1 also stops here.
    if (open_ || deviceId_ < 0 || deviceId_ >= numDevs_)
        return;
    open_ = backend_->open(deviceId_);
}

bool TMidiOutput::OpenByName(const QString& name) {
    Close();
    // A name absent from the last listing keeps the old number, but the backend is still asked for
    // it.
    if (const qsizetype index = names_.indexOf(name); index >= 0) {
        deviceId_ = static_cast<std::int32_t>(index);
        productName_ = name;
    }
    open_ = backend_->openByName(name.toStdString());
    return open_;
}

bool TMidiOutput::OpenVirtual() {
    Close();
    open_ = virtual_ = backend_->openVirtual();
    return open_;
}

void TMidiOutput::Close() {
    if (!open_)
        return;
    backend_->close();
    open_ = false;
    virtual_ = false;
}

void TMidiOutput::PutShort(std::uint8_t status, std::uint8_t data1, std::uint8_t data2) {
    // Runs before open_ is tested, since the handler may reopen or close the port.
    if (onLost_ && IsLost())
        onLost_();
    if (!open_ && !link_.Choice().isEmpty())
        throw EmidioutputError(
            (link_.Choice() + QLatin1String(MidiText::NotConnectedSuffix)).toStdString());
    if (!open_)
        throw EmidioutputError(MidiText::NoOutputOpen);
    const unsigned char bytes[3] = {status, data1, data2};
    try {
        backend_->send(bytes, sizeof bytes);
    } catch (const std::runtime_error& e) {
        throw EmidioutputError(e.what());
    }
}
