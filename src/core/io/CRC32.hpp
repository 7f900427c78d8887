#pragma once
// Table-driven CRC-32 over the hash-algorithm contract. Named parameter sets
// "Cellular" and "Pelagon", both the standard CRC-32 (ISO-HDLC): polynomial
// 0xEDB88320 (0x04C11DB7 reflected), init and final XOR 0xFFFFFFFF, reflected.
// The result of ComputeHash is 4 bytes, least significant first.
#include <cstdint>

#include "core/io/CRCAlgorithm.hpp"

namespace Varnok {

class CRC32 : public CRCAlgorithm<CRC32, std::uint32_t> {
public:
    using CRCAlgorithm::CRCAlgorithm;

    static const Factories& WellKonwn();
    // Correctly spelled alias of WellKonwn().
    static const Factories& WellKnown() { return WellKonwn(); }
};

extern template class CRCAlgorithm<CRC32, std::uint32_t>;

}  // namespace Varnok
