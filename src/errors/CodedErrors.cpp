/*
 * Turns a known failure into a filled error record that the caller receives by value. Each factory
 * fixes the code and wording, and the file-local helpers at the top do the assembly: Make for a
 * failure described by text alone, MakeWithException when a caught exception is to be recorded
 * too. Factories then add what the helpers leave empty, such as a reason or the settings link in
 * Data. Nothing is shared between calls. Codes are not unique to a factory: DI-102, DI-103, DI-119
 * and DI-140 each come from two of them, so only the message or data tells those cases apart.
 */
#include "errors/CodedErrors.hpp"

#include <fmt/format.h>

#include <utility>

namespace Varnok::Ostrel::Model {

namespace {

// Fills only the three members given. Severity keeps the "Error" set by the CodedError
// constructor, and the reason, exception details and Data stay absent until a factory adds them.
// An action of std::nullopt leaves Action absent, which is different from an empty text.
CodedError Make(const char* code, std::string message, CodedErrors::OptionalText action) {
    CodedError error;
    error.Code = code;
    error.Message = std::move(message);
    error.Action = std::move(action);
    return error;
}

CodedError MakeWithException(const char* code, std::string message, const std::exception& ex,
                             CodedErrors::OptionalText action) {
    CodedError error;
    // SetException clears Data as well as the stack trace and source, so it runs on the fresh
    // record. Data added before this call would be lost; a factory that needs both must add its
    // data to the returned record.
    error.SetException(ex);
    error.Code = code;
    error.Message = std::move(message);
    error.Action = std::move(action);
    return error;
}

// Points the front end at its settings page.
CodedError WithSettingsLink(CodedError error) {
    // Assigns a whole new map, so entries already in Data are dropped. Apply this first and add
    // further entries afterwards, as InvalidSerialPortNamed does. It also guarantees that Data
    // holds a map on return.
    error.Data = std::map<std::string, std::string>{{"link", "Settings"}};
    return error;
}

// Two lower-case hexadecimal digits at least; a negative value shows as its
// 32-bit two's complement.
std::string LowerHex2(std::int32_t value) { return fmt::format("{:02x}", static_cast<std::uint32_t>(value)); }

// Supplies the word quoted in the DI-133 message. Values 0 to 5 have names; any other value is
// written in decimal, so 7 gives "7" and -1 gives "-1".
std::string OperatingModeActionName(std::int32_t value) {
    switch (value) {
        case 0: return "Start";
        case 1: return "Stop";
        case 2: return "Pause";
        case 3: return "Activate";
        case 4: return "Hibernate";
        case 5: return "TestMode";
        default: return std::to_string(value);
    }
}

// Supplies the last word of the DI-155 message. The three known codes are not consecutive, so a
// value between them, such as 11, falls through to its decimal text "11".
std::string ProgramResponseName(std::int32_t value) {
    switch (value) {
        case 6: return "Success";
        case 10: return "CommandLocked";
        case 98: return "ChecksumFailure";
        default: return std::to_string(value);
    }
}

}  // namespace

// The message is the same whatever the cause was; the text of ex is kept apart in
// ExceptionMessage. The same holds for the timeout and sign-on factories below.
CodedError CodedErrors::UnableToOpenComm(const std::exception& ex, OptionalText action) {
    return MakeWithException("DI-100",
                             "Unable to open communications. Ensure other applications are not using the same COM port",
                             ex, std::move(action));
}

CodedError CodedErrors::CommunicationTimeout(const std::exception& ex, OptionalText action) {
    return MakeWithException("DI-102",
                             "Communication timed out. Please ensure that the IR Programming Cable is properly "
                             "aligned. If aligned properly, check that you are using the correct COM port.",
                             ex, std::move(action));
}

// Shares DI-102 with CommunicationTimeout, so code that tests only Code treats a refused sign-on
// as a timeout. The message alone separates them.
CodedError CodedErrors::VorSignOnRefused(const std::exception& ex, OptionalText action) {
    return MakeWithException("DI-102",
                             "A Vor endpoint answered but refused the sign-on. Please check the settings "
                             "VNK.TeskarVorWakeUpSender.SignOnWord and VNK.LegacyPasswordGenerator.MasterKey.",
                             ex, std::move(action));
}

CodedError CodedErrors::UnknownError(const std::exception& ex, OptionalText action) {
    // Appending a null pointer to a std::string is undefined, so a null what() becomes an empty
    // text here and the message ends after the colon. SetException makes its own null check and
    // leaves ExceptionMessage absent in that case.
    const char* what = ex.what();
    return MakeWithException("DI-103", std::string("Unknown Error Encountered: ") + (what != nullptr ? what : ""), ex,
                             std::move(action));
}

// The status is padded to four upper-case digits, so 255 reads 0x00FF. The code is the same as for
// UnknownError, but no exception is recorded.
CodedError CodedErrors::UnknownPelagonError(std::uint16_t status, OptionalText action) {
    return Make("DI-103", fmt::format("Unknown Error Encountered: 0x{:04X}", status), std::move(action));
}

// Formats the status as UnknownPelagonError does, but under its own code and with a message that
// names the firmware as the source.
CodedError CodedErrors::UnknownFirmwareError(std::uint16_t status, OptionalText action) {
    return Make("DI-104",
                fmt::format("Unknown Error Encountered. The firmware returned the following status: 0x{:04X}", status),
                std::move(action));
}

CodedError CodedErrors::UnknownDevice() {
    return Make("DI-107", "Unknown device detected. Please ensure that the device is compatible with software.",
                std::nullopt);
}

CodedError CodedErrors::ValveMovementFailed() { return Make("DI-108", "Valve movement failed", "Valve Movement"); }

CodedError CodedErrors::UnsupportedDevice() {
    return Make("DI-109", "Unsupported device detected. Please ensure that the device is compatible with software.",
                std::nullopt);
}

CodedError CodedErrors::NoActiveAlarmsToClear() {
    return Make("DI-110", "This device does not have any active alarms to clear.", "Clear Alarms");
}

// The link in Data is what sets the configuration errors apart from the rest: here and in the
// other factories wrapped in WithSettingsLink, the front end is told where the user can correct
// the setting.
CodedError CodedErrors::NoComPort() {
    return WithSettingsLink(Make("DI-113", "The IR COM Port has not been configured", std::nullopt));
}

CodedError CodedErrors::NoDownloadDirectory() {
    return WithSettingsLink(Make("DI-115",
                                 "This command writes a file to your Download directory.  Please go to the settings "
                                 "page to configure your Download directory.",
                                 std::nullopt));
}

// The user sees only the general message; the parsing detail travels in Reason. A reason of
// std::nullopt leaves that member absent.
CodedError CodedErrors::ProgrammingJsonParsingError(OptionalText reason) {
    auto error = Make("DI-118", "Programming failed.  Please contact technical support.", "Programming - JSON Parsing");
    error.Reason = std::move(reason);
    return error;
}

// Without a failed task the message starts with the line break, followed by the hint. The line
// break is part of Message, so whatever displays it has to cope with two lines.
CodedError CodedErrors::PossibleMovedIRCable(OptionalText failedTask, OptionalText action) {
    return Make("DI-119",
                failedTask.value_or("") + "\nCheck that the IR Programming Cable was not moved to another device.",
                std::move(action));
}

// Has the same code as PossibleMovedIRCable, but a fixed message and no action.
CodedError CodedErrors::SomeParametersNotProgrammed() {
    return Make("DI-119", "Some Parameters Were Not Programmed Successfully", std::nullopt);
}

CodedError CodedErrors::ParametersNotProgrammed() {
    return Make("DI-120", "The Parameters Were Not Programmed Successfully", std::nullopt);
}

CodedError CodedErrors::FailedToReadProgrammableItems() {
    return Make("DI-127", "Failed to Read Programmable Items", "Read Programmable Items");
}

// The prefix 0x is written here because LowerHex2 returns bare digits: 5 reads 0x05, 26 reads 0x1a
// and -1 reads 0xffffffff.
CodedError CodedErrors::UnsupportedMeterSize(std::int32_t size) {
    return Make("DI-129", "Unsupported meter size: 0x" + LowerHex2(size), std::nullopt);
}

CodedError CodedErrors::UnsupportedUnitOfMeasure(std::int32_t uom) {
    return Make("DI-130", "Unsupported volume Unit-of-Measure: 0x" + LowerHex2(uom), std::nullopt);
}

CodedError CodedErrors::UnsupportedMeterSizeUom(std::int32_t size, std::int32_t uom) {
    return Make("DI-131",
                "Unsupported meter size/volume unit combination: Meter-Size=0x" + LowerHex2(size) +
                    ", Unit-of-Measure=0x" + LowerHex2(uom),
                std::nullopt);
}

// An action of 2 gives "'Pause' is not a valid operating mode", while 9 gives "'9' is not a valid
// operating mode". The Action member is always "SetOperatingMode", not the mode that was asked
// for.
CodedError CodedErrors::InvalidOperatingMode(std::int32_t action) {
    return Make("DI-133", "'" + OperatingModeActionName(action) + "' is not a valid operating mode",
                "SetOperatingMode");
}

CodedError CodedErrors::SetOperatingModeFailed() {
    return Make("DI-134", "Operating Mode change failed.  The Operating Mode has not been changed.",
                "SetOperatingMode");
}

CodedError CodedErrors::ActionNotSupported() {
    return Make("DI-135", "This device does not support that action.", std::nullopt);
}

// Both versions are inserted as given, with no parsing or comparison; the caller has already
// decided that the current one is too old. The views are copied into strings, so the record does
// not depend on the caller's buffers.
CodedError CodedErrors::MinimumFirmwareVersion(std::string_view minVer, std::string_view currVer) {
    return Make("DI-136",
                "That command is only available with firmware " + std::string(minVer) +
                    " and above.  Your current firmware version is " + std::string(currVer),
                "EndpointActivation");
}

CodedError CodedErrors::DownloadDirectorySettingCorrupt() {
    return WithSettingsLink(Make("DI-137",
                                 "The Download Directory setting has become corrupt.  Please go to the settings page "
                                 "to re-configure your Download directory (you can select the same directory).",
                                 std::nullopt));
}

CodedError CodedErrors::ReadonlyDirectory() {
    return Make("DI-138",
                "The configuration cannot be written to the location that you chose .  Please retry, and choose a "
                "different directory.",
                "IrCommunicationDevice WriteConfiguration");
}

CodedError CodedErrors::ActionCanceled(OptionalText action) {
    // The message must be finished before action is moved into the record. Built inside the call
    // to Make, it could read action after the move, since the order in which arguments are
    // evaluated is not fixed. With no action the message ends after the colon.
    std::string message = "The following action was canceled during its operation: " + action.value_or("");
    return Make("DI-139", std::move(message), std::move(action));
}

CodedError CodedErrors::InvalidSerialPort() {
    return WithSettingsLink(Make("DI-140", "Serial port invalid or already in use.", std::nullopt));
}

CodedError CodedErrors::InvalidSerialPortNamed(std::string port, std::string reason) {
    CodedError error = InvalidSerialPort();
    // Using Data without a check relies on InvalidSerialPort having set it through
    // WithSettingsLink; if that link were removed, this would dereference an empty optional. The
    // record ends up with three entries: link, port and reason. The reason goes into Data here,
    // not into the Reason member.
    error.Data->emplace("port", std::move(port));
    error.Data->emplace("reason", std::move(reason));
    return error;
}

CodedError CodedErrors::NoZelRfComPort() {
    return WithSettingsLink(Make("DI-141", "The Zel RF COM Port has not been configured", std::nullopt));
}

// Uses the same action text as ReadonlyDirectory and FobRequiresUpdate, so the three are told
// apart by code and not by Action.
CodedError CodedErrors::NotAFob() {
    return Make("DI-144",
                "The drive you selected does not appear to be an IR Communication Device.  Please verify that the USB "
                "cable is plugged in to the IR Communication Device, and that you have selected the correct drive.",
                "IrCommunicationDevice WriteConfiguration");
}

CodedError CodedErrors::FobRequiresUpdate() {
    return Make("DI-145",
                "The IR Communication Device requires a firmware update in order to configure the device for the "
                "desired country when activating Teskar Cellular VREB endpoints.  Please see the Sarvik Downloads "
                "page for updated firmware and installation instructions.\nIf further assistance is required, please "
                "contact Technical Support with any questions.",
                "IrCommunicationDevice WriteConfiguration");
}

CodedError CodedErrors::NoVorRfComPort() {
    return WithSettingsLink(Make("DI-146", "The Vor RF COM Port has not been configured", std::nullopt));
}

CodedError CodedErrors::DrisselLcdLocked(OptionalText action) {
    return Make("DI-153", "Cannot program meter.  Device locked.", std::move(action));
}

CodedError CodedErrors::DrisselLcdCommunicationsError() {
    return Make("DI-154", "Communication error.  Please try again.", "Drissel LCD Zero Totalizer");
}

// A status of 10 ends the message with "CommandLocked", and an unlisted 42 ends it with "42". Even
// 6 is accepted and reads "Success".
CodedError CodedErrors::DrisselLcdUnknownError(std::int32_t status) {
    return Make("DI-155", "An unknown error has occurred. The command returned " + ProgramResponseName(status),
                "Drissel LCD Zero Totalizer");
}

CodedError CodedErrors::DrisselLcdParsingError(OptionalText reason) {
    auto error =
        Make("DI-156", "There was a problem processing the requested change.  Please re-read the meter, and try again.",
             "DrisselLcd Programming - JSON Parsing");
    // The message stays general for the user, and the caller's detail is kept in Reason, absent
    // when none was passed. DrisselLcdProgrammingError does the same.
    error.Reason = std::move(reason);
    return error;
}

CodedError CodedErrors::DrisselLcdProgrammingError(OptionalText reason) {
    auto error = Make("DI-157",
                      "There was a problem processing the requested change.  Try pressing 'Save' again.  If that "
                      "fails, please re-read the meter and try again.",
                      "DrisselLcd Programming");
    error.Reason = std::move(reason);
    return error;
}

CodedError CodedErrors::DrisselLcdSerialNumber() {
    return Make("DI-158", "Serial Number mismatch.  Did you move the IR head to a different meter?",
                "DrisselLcd Programming");
}

}  // namespace Varnok::Ostrel::Model
