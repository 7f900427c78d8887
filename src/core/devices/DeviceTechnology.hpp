#pragma once
// The product line or technology a device record belongs to. The values are
// stored and exchanged; never renumber them.
#include <array>
#include <cstdint>

#include "core/EnumNames.hpp"

namespace Varnok::Devices::Model {

enum class DeviceTechnology : std::int32_t {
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
    NA = 2147483647,
};

}  // namespace Varnok::Devices::Model

namespace Varnok {

template <>
struct EnumNames<Devices::Model::DeviceTechnology> {
    using E = Devices::Model::DeviceTechnology;
    static constexpr std::array<EnumEntry<E>, 15> Entries{{
        {E::TeskarMox, "TeskarMox"},
        {E::TeskarVorHc, "TeskarVorHc"},
        {E::Teskar4, "Teskar4"},
        {E::Teskar1, "Teskar1"},
        {E::NembraTr2, "NembraTr2"},
        {E::NembraTr3, "NembraTr3"},
        {E::TeskarDax, "TeskarDax"},
        {E::CrevinV3, "CrevinV3"},
        {E::Lostar3, "Lostar3"},
        {E::LostarX, "LostarX"},
        {E::Laptop, "Laptop"},
        {E::Itron, "Itron"},
        {E::TeskarVor, "TeskarVor"},
        {E::Pelagon, "Pelagon"},
        {E::NA, "NA"},
    }};
};

}  // namespace Varnok
