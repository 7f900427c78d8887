#pragma once
// The product line or technology a device record belongs to. The values are
// stored and exchanged; never renumber them.
#include <cstdint>

#include "core/EnumNames.hpp"

namespace Varnok::Devices::Model {

VARNOK_ENUM(DeviceTechnology, std::int32_t,
    TeskarMox = 0,
    TeskarVorHc = 1,
    Teskar4 = 2,
    Teskar1 = 3,
    NembraTr2 = 4,
    NembraTr3 = 5,
    TeskarDax = 6,
    CrevinV3 = 7,
    Lostar3 = 8,
    LostarX = 9,
    Laptop = 10,
    Itron = 11,
    TeskarVor = 12,
    Pelagon = 13,
    // Deliberately the largest value rather than the next one.
    NA = 2147483647);

}  // namespace Varnok::Devices::Model
