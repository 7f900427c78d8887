#pragma once
#include <cstdint>

#include "core/DateTime.hpp"
#include "core/io/Stream.hpp"

namespace Varnok::Communication::Teskar::Zel::Model {

// One record of the gateway communications test log (7 bytes): device time,
// channel, gateway RSSI, endpoint RSSI. 0xFF (0xFFFFFFFF for the time) marks
// a slot the test has not filled.
class CommunicationTestDataBlock {
public:
    static constexpr std::size_t Size = 7;

    CommunicationTestDataBlock() = default;
    explicit CommunicationTestDataBlock(IO::Stream& stream);

    DateTime BlockDateTime;
    std::uint8_t Channel = 0xFF;
    std::uint8_t GwRSSI = 0xFF;
    std::uint8_t EndpointRSSI = 0xFF;
    bool Complete = false;
};

}  // namespace Varnok::Communication::Teskar::Zel::Model
