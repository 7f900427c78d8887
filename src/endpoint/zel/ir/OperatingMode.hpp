#pragma once
#include <array>
#include <cstdint>

#include "core/EnumNames.hpp"

namespace Varnok::Communication::Teskar {

// The endpoint's operating mode, one byte on the wire. SleepMode doubles as
// the valve's storage mode.
VARNOK_ENUM(OperatingMode, std::int32_t,
    SleepMode = 0,
    WakeOnComsumption = 1,
    MobileMode = 2,
    FixedMode = 3,
    DiscoveryMode = 4,
    TestMode = 5,
    ErrorMode = 6,
    Hibernate = 7,
    Startup = 8,
    AcceleratedData = 9,
    NormalData = 10,
    DormantData = 11,
    Manufacturing = 12,
    Unknown = 255);

}  // namespace Varnok::Communication::Teskar
