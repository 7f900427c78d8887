#pragma once
// What an endpoint is attached to, as its status bytes code it.
#include <array>
#include <cstdint>

#include "core/EnumNames.hpp"

namespace Varnok::Communication::Teskar {

// 10..18 are the two-meter forms of 0..8 (the value plus 10); 20..23 the
// repeater and what it repeats. There is no 9, 12 or 19.
enum class EndpointType : std::int32_t {
    YKT = -3,
    Unknown = -2,
    Gas = -1,
    QXN = 0,
    KPX = 1,
    GasIntegral = 2,
    XLCD = 3,
    Permalog = 4,
    GasRemote = 5,
    MagMeter = 6,
    ReedSwitch = 7,
    Drissel = 8,
    DualQXN = 10,
    DualKPX = 11,
    DualXLCD = 13,
    DualPermalog = 14,
    DualGasRemote = 15,
    DualMagMeter = 16,
    DualReedSwitch = 17,
    DualDrissel = 18,
    Repeater = 20,
    RepeatedGas = 21,
    RepeatedWater = 22,
    RepeatedPermalog = 23,
};

namespace EndpointTypeExtensions {

// Gas endpoints report a tamper as a magnetic tamper.
bool IsGas(EndpointType endpointType);

}  // namespace EndpointTypeExtensions

}  // namespace Varnok::Communication::Teskar

template <>
struct Varnok::EnumNames<Varnok::Communication::Teskar::EndpointType> {
    using E = Varnok::Communication::Teskar::EndpointType;
    static constexpr std::array<EnumEntry<E>, 24> Entries{{
        {E::YKT, "YKT"},
        {E::Unknown, "Unknown"},
        {E::Gas, "Gas"},
        {E::QXN, "QXN"},
        {E::KPX, "KPX"},
        {E::GasIntegral, "GasIntegral"},
        {E::XLCD, "XLCD"},
        {E::Permalog, "Permalog"},
        {E::GasRemote, "GasRemote"},
        {E::MagMeter, "MagMeter"},
        {E::ReedSwitch, "ReedSwitch"},
        {E::Drissel, "Drissel"},
        {E::DualQXN, "DualQXN"},
        {E::DualKPX, "DualKPX"},
        {E::DualXLCD, "DualXLCD"},
        {E::DualPermalog, "DualPermalog"},
        {E::DualGasRemote, "DualGasRemote"},
        {E::DualMagMeter, "DualMagMeter"},
        {E::DualReedSwitch, "DualReedSwitch"},
        {E::DualDrissel, "DualDrissel"},
        {E::Repeater, "Repeater"},
        {E::RepeatedGas, "RepeatedGas"},
        {E::RepeatedWater, "RepeatedWater"},
        {E::RepeatedPermalog, "RepeatedPermalog"},
    }};
};
