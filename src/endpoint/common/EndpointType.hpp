#pragma once
// What an endpoint is attached to, as its status bytes code it.
#include <array>
#include <cstdint>

#include "core/EnumNames.hpp"

namespace Varnok::Communication::Teskar {

// 10..18 are the two-meter forms of 0..8 (the value plus 10); 20..23 the
// repeater and what it repeats. There is no 9, 12 or 19.
VARNOK_ENUM(EndpointType, std::int32_t,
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
    RepeatedPermalog = 23);

namespace EndpointTypeExtensions {

// Gas endpoints report a tamper as a magnetic tamper.
bool IsGas(EndpointType endpointType);

}  // namespace EndpointTypeExtensions

}  // namespace Varnok::Communication::Teskar
