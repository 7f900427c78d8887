/*
 * Holds the named CRC-16 parameter sets in one table, built on first use; each factory call makes
 * a new object.
 */
#include "core/io/CRC16.hpp"

namespace Varnok {

const CRC16::Factories& CRC16::WellKnown() {
    static const Factories table{
        {"Vor", [] { return std::make_unique<CRC16>(0x3D65, 0x0000, 0xFFFF, false); }},
        {"Nembra", [] { return std::make_unique<CRC16>(0x8408, 0x0000, 0x0000, true); }},
    };
    return table;
}

}  // namespace Varnok
