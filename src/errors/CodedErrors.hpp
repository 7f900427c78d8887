#pragma once
// The catalogue of standard coded errors. Every factory builds a new record,
// so callers may change what they get without affecting anyone else.
#include <cstdint>
#include <exception>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>

#include "errors/CodedError.hpp"

namespace Varnok::Ostrel::Model {

class CodedErrors {
public:
    CodedErrors() = delete;

    using OptionalText = std::optional<std::string>;

    // DI-100
    static CodedError UnableToOpenComm(const std::exception& ex, OptionalText action = "Read");
    // DI-102
    static CodedError CommunicationTimeout(const std::exception& ex, OptionalText action = "Read");
    // DI-102 when the only device that answered was a Vor endpoint refusing
    // the sign-on: names the two settings to check, never their values.
    static CodedError VorSignOnRefused(const std::exception& ex, OptionalText action = "Read");
    // DI-103, the exception's message appended.
    static CodedError UnknownError(const std::exception& ex, OptionalText action = "Read");
    // DI-103, the device's 16-bit status in hexadecimal.
    static CodedError UnknownPelagonError(std::uint16_t status, OptionalText action = "Read");
    // DI-104
    static CodedError UnknownFirmwareError(std::uint16_t status, OptionalText action = "Read");
    // DI-107
    static CodedError UnknownDevice();
    // DI-108
    static CodedError ValveMovementFailed();
    // DI-109
    static CodedError UnsupportedDevice();
    // DI-110
    static CodedError NoActiveAlarmsToClear();
    // DI-113
    static CodedError NoComPort();
    // DI-115
    static CodedError NoDownloadDirectory();
    // DI-118
    static CodedError ProgrammingJsonParsingError(OptionalText reason);
    // DI-119: the failed task, a line break, then the hint.
    static CodedError PossibleMovedIRCable(OptionalText failedTask, OptionalText action = "Read");
    // DI-119: a written key the device did not accept.
    static CodedError SomeParametersNotProgrammed();
    // DI-120: the device answered a program packet with a non-zero code.
    static CodedError ParametersNotProgrammed();
    // DI-127: the programming screen could not be read.
    static CodedError FailedToReadProgrammableItems();
    // DI-129
    static CodedError UnsupportedMeterSize(std::int32_t size);
    // DI-130
    static CodedError UnsupportedUnitOfMeasure(std::int32_t uom);
    // DI-131
    static CodedError UnsupportedMeterSizeUom(std::int32_t size, std::int32_t uom);
    // DI-133: the value of the operating-mode command's action (Start 0 ...
    // TestMode 5), named by its member name or, outside it, by its number.
    static CodedError InvalidOperatingMode(std::int32_t action);
    template <typename E>
    requires std::is_enum_v<E>
    static CodedError InvalidOperatingMode(E action) { return InvalidOperatingMode(static_cast<std::int32_t>(action)); }
    // DI-134
    static CodedError SetOperatingModeFailed();
    // DI-135
    static CodedError ActionNotSupported();
    // DI-136: the firmware versions in their text form (major.minor.revision).
    static CodedError MinimumFirmwareVersion(std::string_view minVer, std::string_view currVer);
    // DI-137
    static CodedError DownloadDirectorySettingCorrupt();
    // DI-138
    static CodedError ReadonlyDirectory();
    // DI-139
    static CodedError ActionCanceled(OptionalText action = "Read");
    // DI-140
    static CodedError InvalidSerialPort();
    // The same, with the port that would not open and the system's reason beside the settings link.
    static CodedError InvalidSerialPortNamed(std::string port, std::string reason);
    // DI-141
    static CodedError NoZelRfComPort();
    // DI-144
    static CodedError NotAFob();
    // DI-145
    static CodedError FobRequiresUpdate();
    // DI-146
    static CodedError NoVorRfComPort();
    // DI-153
    static CodedError DrisselLcdLocked(OptionalText action);
    // DI-154
    static CodedError DrisselLcdCommunicationsError();
    // DI-155: the register's program response (Success 6, CommandLocked 10,
    // ChecksumFailure 98), named like the operating-mode action above.
    static CodedError DrisselLcdUnknownError(std::int32_t status);
    template <typename E>
    requires std::is_enum_v<E>
    static CodedError DrisselLcdUnknownError(E status) {
        return DrisselLcdUnknownError(static_cast<std::int32_t>(status));
    }
    // DI-156
    static CodedError DrisselLcdParsingError(OptionalText reason = std::nullopt);
    // DI-157
    static CodedError DrisselLcdProgrammingError(OptionalText reason = std::nullopt);
    // DI-158
    static CodedError DrisselLcdSerialNumber();
};

}  // namespace Varnok::Ostrel::Model
