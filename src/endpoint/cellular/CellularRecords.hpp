#pragma once
// The small fixed records and the enumerations of the cellular edition.
// Integers little-endian; text NUL-terminated 7-bit ASCII; cellular time u32
// seconds since 2010-01-01 00:00:00 UTC.
#include <array>
#include <cstdint>
#include <string>

#include "core/DateTime.hpp"
#include "core/EnumNames.hpp"
#include "core/io/StreamBase.hpp"
#include "endpoint/zel/ir/SetResponse.hpp"

namespace Varnok::Communication::Teskar::Cellular {

VARNOK_ENUM(BatteryType, std::int32_t,
    Undifined = 0,
    CCell = 1,
    DCell = 2);

VARNOK_ENUM(CellularPowerRail, std::int32_t,
    V5 = 0,
    VW = 1);

VARNOK_ENUM(ContinualTransmitMode, std::int32_t,
    Stop = 0,
    Start850 = 1,
    Start1900 = 2);

// No named members: the adaptor byte is carried as it came.
enum class EncoderAdaptorType : std::int32_t {};

VARNOK_ENUM(EncoderChannelType, std::int32_t,
    NotSpecified = 0,
    MagneticStandard = 1,
    MagneticLow = 2,
    MagneticHigh = 3,
    NeptuneSerial = 4,
    SensusSerial = 5,
    AmcoSerial = 6,
    Pulse = 7,
    DrisselXLCD = 8,
    DrisselKavlo = 9,
    MagMeter = 10,
    Permalog = 11);

VARNOK_ENUM(LowPowerTestType, std::int32_t,
    DeepSleep = 0);

VARNOK_ENUM(NetworkType, std::int32_t,
    NotSpecified = 0,
    CDMA = 1,
    GPRS = 2,
    TESKARMOXFixedNetwork = 4);

VARNOK_ENUM(ResetType, std::int32_t,
    None = 0,
    Magnet = 1,
    Bootload = 2,
    WatchDogTimeout = 3,
    Unexpected = 4,
    Software = 5);

// Reads and writes of the cellular encodings, shared by the records and the facade.
namespace Wire {
DateTime ReadCellularTime(IO::StreamBase& reader);
// A time before 2010 fails ("time") before anything is written.
void WriteCellularTime(IO::StreamBase& writer, const DateTime& value);
}  // namespace Wire

class BatteryInfo {
public:
    BatteryInfo() = default;
    explicit BatteryInfo(IO::StreamBase& reader);

    BatteryType Type = BatteryType::Undifined;
    std::uint8_t FuelGauge = 0;
    std::uint16_t PrimaryBatteryVoltage = 0;
    std::uint16_t SecondaryBatteryVoltage = 0;
    // Only the byte 1 means charging.
    bool IsCharging = false;
};

class BootloadCommandResponse {
public:
    BootloadCommandResponse() = default;
    explicit BootloadCommandResponse(IO::StreamBase& reader);

    SetResponse Response = SetResponse::Ok;
    std::uint8_t State = 0;
    // The image offset from which the endpoint wants the next block.
    std::uint32_t FileIndex = 0;
};

class ChannelConfiguration {
public:
    ChannelConfiguration() = default;
    explicit ChannelConfiguration(IO::StreamBase& reader);

    EncoderChannelType ChannelType = EncoderChannelType::NotSpecified;
    EncoderAdaptorType AdaptorType{};
};

class EncoderConfiguration {
public:
    EncoderConfiguration() = default;
    explicit EncoderConfiguration(IO::StreamBase& reader);

    std::string SerialNumber;
    DateTime LastReading;
};

class ModemHostConfiguration {
public:
    ModemHostConfiguration() = default;
    explicit ModemHostConfiguration(IO::StreamBase& reader);

    std::string HostName;
    std::uint16_t HostPort = 0;

    void WriteTo(IO::StreamBase& writer) const;
};

class ProfileTimings {
public:
    ProfileTimings() = default;
    explicit ProfileTimings(IO::StreamBase& reader);

    std::uint32_t TimeSlot = 0;
    std::uint32_t ProfileInterval = 0;

    void WriteTo(IO::StreamBase& writer) const;
};

class TransmitTimings {
public:
    TransmitTimings() = default;
    explicit TransmitTimings(IO::StreamBase& reader);

    DateTime TimeSlot;
    std::uint32_t Interval = 0;
    std::uint32_t RetryInterval = 0;
    std::uint32_t InitialInterval = 0;
    std::uint32_t TransmitPingInterval = 0;

    // A TimeSlot before 2010 fails ("time") before anything is written.
    void WriteTo(IO::StreamBase& writer) const;
};

}  // namespace Varnok::Communication::Teskar::Cellular
