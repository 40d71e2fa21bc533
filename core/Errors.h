#pragma once

#include <stdexcept>
#include <string>

// Every error the program shows to the user carries its text; the error box prints what().
class EMorvishError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class EmidioutputError : public EMorvishError {
public:
    using EMorvishError::EMorvishError;
};

class EMidiInputError : public EMorvishError {
public:
    using EMorvishError::EMorvishError;
};

// The text-to-integer conversion failure ("'%s' is not a valid integer value").
class EConvertError : public EMorvishError {
public:
    using EMorvishError::EMorvishError;
};

namespace MidiText {
inline constexpr const char* ChangeWhileOpen = "Change to DeviceID while device was open";
inline constexpr const char* InvalidDeviceId = "Invalid device ID";
inline constexpr const char* NoOutputOpen = "No MIDI output device is open";
inline constexpr const char* NotAccepting = "The MIDI output is not accepting data";
inline constexpr const char* ServerGone = "The JACK server has shut down";
// After the name of a chosen device that is not there: "synthB:in is not connected".
inline constexpr const char* NotConnectedSuffix = " is not connected";
} // namespace MidiText
