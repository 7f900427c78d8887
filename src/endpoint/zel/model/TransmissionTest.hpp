#pragma once
#include <cstdint>

#include "core/io/Stream.hpp"
#include "endpoint/zel/model/ZelEnumerations.hpp"

namespace Varnok::Communication::Teskar::Zel::Model {

// A radio transmission test: test byte, channel, u16 time-out, power level (5 bytes).
class TransmissionTest {
public:
    TransmissionTest() = default;

    TXTest TransmitTest = TXTest::ContinuousCarrier;
    std::uint8_t Channel = 0;
    std::uint16_t Timeout = 0;
    PowerLevel Powerlevel = PowerLevel::Mobile;

    void WriteTo(IO::Stream& stream) const;
};

}  // namespace Varnok::Communication::Teskar::Zel::Model
