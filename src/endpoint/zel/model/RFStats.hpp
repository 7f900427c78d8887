#pragma once
#include <cstdint>

#include "core/io/Stream.hpp"

namespace Varnok::Communication::Teskar::Zel::Model {

// The radio's six u32 counters (24 bytes), in this order on the wire.
class RFStats {
public:
    static constexpr std::size_t Size = 24;

    RFStats() = default;
    explicit RFStats(IO::Stream& stream);

    std::uint32_t TXCounter = 0;
    std::uint32_t TXRetryCnt = 0;
    std::uint32_t RXCounter = 0;
    std::uint32_t SyncErrCnt = 0;
    std::uint32_t CrcErrCnt = 0;
    std::uint32_t FalseLkCnt = 0;

    void WriteToStream(IO::Stream& stream) const;
};

}  // namespace Varnok::Communication::Teskar::Zel::Model
