/*
 * Names the numeric codes in the Zel records. The values are the wire values, so renumbering one
 * changes both what is sent and how received bytes are read. In memory the codes are 32 bits wide,
 * so writers narrow them themselves.
 */
#pragma once
// The small code lists of the Zel edition's records; each travels as one byte.
#include <array>
#include <cstdint>

#include "core/EnumNames.hpp"
#include "endpoint/common/EndpointCodes.hpp"

namespace Varnok::Communication::Teskar::Zel::Model {

// 255 is the largest code that fits in the single byte.
VARNOK_ENUM(FirmwareType, std::int32_t,
    TeskarMox = 0,
    TeskarVor = 1,
    MBus868Radio = 2,
    TeskarRepeater = 3,
    Valve = 4,
    TeskarMoxTest = 255);

VARNOK_ENUM(RepeaterOperationalMode, std::int32_t,
    SleepMode = 0,
    VortoVorMobileMode = 1,
    ZeltoZelMobileMode = 2,
    MoxtoMoxFixedMode = 3,
    VortoMoxFixedMode = 4,
    DiscoveryMode = 5,
    TestMode = 6,
    ErrorMode = 7);

VARNOK_ENUM(PowerLevel, std::int32_t,
    Mobile = 0,
    Fixed = 1);

VARNOK_ENUM(PreambleType, std::int32_t,
    Short = 0,
    Long = 1);

VARNOK_ENUM(TransmitMode, std::int32_t,
    Narrowband = 0,
    FHSS = 1,
    Mode3 = 2,
    Mode4 = 3);

VARNOK_ENUM(TXTest, std::int32_t,
    ContinuousCarrier = 0,
    ContinuousSpaceTX = 1,
    ContinuousMarkTX = 2,
    ContinuousModulated = 3,
    GatewayCommunicationsTest = 4,
    GatewayOverload = 5);

VARNOK_ENUM(FirmwareUpgradeResponse, std::int32_t,
    Acknowledge = 0,
    Retry = 1,
    Abort = 2);

// Has the same numbers as FirmwareUpgradeResponse but stays a separate type.
VARNOK_ENUM(AcknowledgementResponse, std::int32_t,
    Acknowledged = 0,
    Retry = 1,
    Abort = 2);

// Codes 1 to 4 name a cause of failure, where the two lists above name an action.
VARNOK_ENUM(TransceiverAcknowledgementResponse, std::int32_t,
    Ok = 0,
    ChecksumFailure = 1,
    NotEnoughMemory = 2,
    QueueFull = 3,
    WrongNumberOfBytes = 4);

// The gas status layouts already decode this one; the Zel records share it.
using Teskar::MeterDirection;

}  // namespace Varnok::Communication::Teskar::Zel::Model
