#pragma once
// The small code lists of the Zel edition's records; each travels as one byte.
#include <array>
#include <cstdint>

#include "core/EnumNames.hpp"
#include "endpoint/common/EndpointCodes.hpp"

namespace Varnok::Communication::Teskar::Zel::Model {

enum class FirmwareType : std::int32_t {
    TeskarMox = 0,
    TeskarVor = 1,
    MBus868Radio = 2,
    TeskarRepeater = 3,
    Valve = 4,
    TeskarMoxTest = 255,
};

enum class RepeaterOperationalMode : std::int32_t {
    SleepMode = 0,
    VortoVorMobileMode = 1,
    ZeltoZelMobileMode = 2,
    MoxtoMoxFixedMode = 3,
    VortoMoxFixedMode = 4,
    DiscoveryMode = 5,
    TestMode = 6,
    ErrorMode = 7,
};

enum class PowerLevel : std::int32_t {
    Mobile = 0,
    Fixed = 1,
};

enum class PreambleType : std::int32_t {
    Short = 0,
    Long = 1,
};

enum class TransmitMode : std::int32_t {
    Narrowband = 0,
    FHSS = 1,
    Mode3 = 2,
    Mode4 = 3,
};

enum class TXTest : std::int32_t {
    ContinuousCarrier = 0,
    ContinuousSpaceTX = 1,
    ContinuousMarkTX = 2,
    ContinuousModulated = 3,
    GatewayCommunicationsTest = 4,
    GatewayOverload = 5,
};

enum class FirmwareUpgradeResponse : std::int32_t {
    Acknowledge = 0,
    Retry = 1,
    Abort = 2,
};

enum class AcknowledgementResponse : std::int32_t {
    Acknowledged = 0,
    Retry = 1,
    Abort = 2,
};

enum class TransceiverAcknowledgementResponse : std::int32_t {
    Ok = 0,
    ChecksumFailure = 1,
    NotEnoughMemory = 2,
    QueueFull = 3,
    WrongNumberOfBytes = 4,
};

// The gas status layouts already decode this one; the Zel records share it.
using Teskar::MeterDirection;

}  // namespace Varnok::Communication::Teskar::Zel::Model

template <>
struct Varnok::EnumNames<Varnok::Communication::Teskar::Zel::Model::FirmwareType> {
    using E = Varnok::Communication::Teskar::Zel::Model::FirmwareType;
    static constexpr std::array<EnumEntry<E>, 6> Entries{{
        {E::TeskarMox, "TeskarMox"},
        {E::TeskarVor, "TeskarVor"},
        {E::MBus868Radio, "MBus868Radio"},
        {E::TeskarRepeater, "TeskarRepeater"},
        {E::Valve, "Valve"},
        {E::TeskarMoxTest, "TeskarMoxTest"},
    }};
};

template <>
struct Varnok::EnumNames<Varnok::Communication::Teskar::Zel::Model::RepeaterOperationalMode> {
    using E = Varnok::Communication::Teskar::Zel::Model::RepeaterOperationalMode;
    static constexpr std::array<EnumEntry<E>, 8> Entries{{
        {E::SleepMode, "SleepMode"},
        {E::VortoVorMobileMode, "VortoVorMobileMode"},
        {E::ZeltoZelMobileMode, "ZeltoZelMobileMode"},
        {E::MoxtoMoxFixedMode, "MoxtoMoxFixedMode"},
        {E::VortoMoxFixedMode, "VortoMoxFixedMode"},
        {E::DiscoveryMode, "DiscoveryMode"},
        {E::TestMode, "TestMode"},
        {E::ErrorMode, "ErrorMode"},
    }};
};

template <>
struct Varnok::EnumNames<Varnok::Communication::Teskar::Zel::Model::PowerLevel> {
    using E = Varnok::Communication::Teskar::Zel::Model::PowerLevel;
    static constexpr std::array<EnumEntry<E>, 2> Entries{{{E::Mobile, "Mobile"}, {E::Fixed, "Fixed"}}};
};

template <>
struct Varnok::EnumNames<Varnok::Communication::Teskar::Zel::Model::PreambleType> {
    using E = Varnok::Communication::Teskar::Zel::Model::PreambleType;
    static constexpr std::array<EnumEntry<E>, 2> Entries{{{E::Short, "Short"}, {E::Long, "Long"}}};
};

template <>
struct Varnok::EnumNames<Varnok::Communication::Teskar::Zel::Model::TransmitMode> {
    using E = Varnok::Communication::Teskar::Zel::Model::TransmitMode;
    static constexpr std::array<EnumEntry<E>, 4> Entries{{
        {E::Narrowband, "Narrowband"},
        {E::FHSS, "FHSS"},
        {E::Mode3, "Mode3"},
        {E::Mode4, "Mode4"},
    }};
};

template <>
struct Varnok::EnumNames<Varnok::Communication::Teskar::Zel::Model::TXTest> {
    using E = Varnok::Communication::Teskar::Zel::Model::TXTest;
    static constexpr std::array<EnumEntry<E>, 6> Entries{{
        {E::ContinuousCarrier, "ContinuousCarrier"},
        {E::ContinuousSpaceTX, "ContinuousSpaceTX"},
        {E::ContinuousMarkTX, "ContinuousMarkTX"},
        {E::ContinuousModulated, "ContinuousModulated"},
        {E::GatewayCommunicationsTest, "GatewayCommunicationsTest"},
        {E::GatewayOverload, "GatewayOverload"},
    }};
};

template <>
struct Varnok::EnumNames<Varnok::Communication::Teskar::Zel::Model::FirmwareUpgradeResponse> {
    using E = Varnok::Communication::Teskar::Zel::Model::FirmwareUpgradeResponse;
    static constexpr std::array<EnumEntry<E>, 3> Entries{{
        {E::Acknowledge, "Acknowledge"},
        {E::Retry, "Retry"},
        {E::Abort, "Abort"},
    }};
};

template <>
struct Varnok::EnumNames<Varnok::Communication::Teskar::Zel::Model::AcknowledgementResponse> {
    using E = Varnok::Communication::Teskar::Zel::Model::AcknowledgementResponse;
    static constexpr std::array<EnumEntry<E>, 3> Entries{{
        {E::Acknowledged, "Acknowledged"},
        {E::Retry, "Retry"},
        {E::Abort, "Abort"},
    }};
};

template <>
struct Varnok::EnumNames<Varnok::Communication::Teskar::Zel::Model::TransceiverAcknowledgementResponse> {
    using E = Varnok::Communication::Teskar::Zel::Model::TransceiverAcknowledgementResponse;
    static constexpr std::array<EnumEntry<E>, 5> Entries{{
        {E::Ok, "Ok"},
        {E::ChecksumFailure, "ChecksumFailure"},
        {E::NotEnoughMemory, "NotEnoughMemory"},
        {E::QueueFull, "QueueFull"},
        {E::WrongNumberOfBytes, "WrongNumberOfBytes"},
    }};
};
