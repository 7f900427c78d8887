/*
 * Builds the named CRC-32 parameter sets once, on the first call, and hands every caller that same
 * table.
 */
#include "core/io/CRC32.hpp"

namespace Varnok {

const CRC32::Factories& CRC32::WellKonwn() {
    static const Factories table{
        {"Cellular", [] { return std::make_unique<CRC32>(0xEDB88320u, 0xFFFFFFFFu, 0xFFFFFFFFu, true); }},
        {"Pelagon", [] { return std::make_unique<CRC32>(0xEDB88320u, 0xFFFFFFFFu, 0xFFFFFFFFu, true); }},
    };
    return table;
}

}  // namespace Varnok
