#pragma once
// The kind of device a device record describes. The values are stored and
// exchanged; never renumber them.
#include <cstdint>

#include "core/EnumNames.hpp"

namespace Varnok::Devices::Model {

VARNOK_ENUM(DeviceType, std::int32_t,
    Endpoint = 0,
    Gateway = 1,
    Repeater = 2,
    Handheld = 3,
    Meter = 4);

}  // namespace Varnok::Devices::Model
