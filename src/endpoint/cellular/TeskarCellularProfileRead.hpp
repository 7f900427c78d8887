#pragma once
// One record of the cellular interval history (24 bytes, little-endian):
// device time (seconds since 2000), reading, raw meter status, endpoint
// status word, temperature, maximum, minimum.
#include <cstddef>
#include <cstdint>

#include "core/io/Stream.hpp"
#include "endpoint/zel/history/TeskarProfileRead.hpp"

namespace Varnok::Communication::Teskar::Cellular {

class TeskarCellularProfileRead : public TeskarProfileRead {
public:
    static constexpr std::size_t RecordLength = 24;

    // Reads one record from the stream's position.
    explicit TeskarCellularProfileRead(IO::Stream& stream);

    std::uint32_t RawMeterStatus = 0;
    std::uint16_t EndpointStatus = 0;
    // Tenths as the endpoint reports them, times ten.
    std::int32_t Temperature = 0;
    std::uint32_t Maximum = 0;
    std::uint32_t Minimum = 0;
};

}  // namespace Varnok::Communication::Teskar::Cellular
