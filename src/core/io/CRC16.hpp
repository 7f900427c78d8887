#pragma once
// Table-driven CRC-16 over the hash-algorithm contract. Named parameter sets:
//   "Vor"    CRC-16/EN-13757: polynomial 0x3D65, init 0x0000, final XOR 0xFFFF, direct
//   "Nembra" CRC-16/KERMIT:   polynomial 0x8408 (0x1021 reflected), init 0, final XOR 0, reflected
// The result of ComputeHash is 2 bytes, least significant first.
#include <cstdint>

#include "core/io/CRCAlgorithm.hpp"

namespace Varnok {

class CRC16 : public CRCAlgorithm<CRC16, std::uint16_t> {
public:
    using CRCAlgorithm::CRCAlgorithm;

    static const Factories& WellKnown();
};

extern template class CRCAlgorithm<CRC16, std::uint16_t>;

}  // namespace Varnok
