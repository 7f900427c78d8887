#pragma once
#include <array>
#include <cstdint>

#include "core/EnumNames.hpp"
#include "core/io/Stream.hpp"

namespace Varnok::Communication::Teskar::Zel::Model {

// A radio receive test: test byte, channel, u16 time-out, u32 serial number (8 bytes).
class ReceiveTestData {
public:
    VARNOK_CLASS_ENUM(RXTest, std::int32_t,
        ConstantReceiveTest = 0,
        EdpointMessageMobileDataRate = 1,
        MobileMessageDataRate = 2,
        EndpointMessageFixedDataRate = 3,
        GatewayMessageFixedDataRate = 4);

    ReceiveTestData() = default;

    RXTest RxTest = RXTest::ConstantReceiveTest;
    std::uint8_t Channel = 0;
    std::uint16_t Timeout = 0;
    std::uint32_t SerialNumber = 0;

    void WriteTo(IO::Stream& stream) const;
};

}  // namespace Varnok::Communication::Teskar::Zel::Model
