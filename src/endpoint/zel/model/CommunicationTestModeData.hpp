#pragma once
#include <array>
#include <cstdint>

#include "core/EnumNames.hpp"
#include "core/io/Stream.hpp"

namespace Varnok::Communication::Teskar::Zel::Model {

// Settings of the gateway communications test (11 bytes): destination, u32
// gateway address, channel, gateway transmit power, push, delay, u16 rate.
// The ranged settings refuse a value outside their range and keep the old one.
class CommunicationTestModeData {
public:
    VARNOK_CLASS_ENUM(Destinations, std::int32_t,
        Handheld = 0,
        Gateway = 1);

    CommunicationTestModeData() = default;

    Destinations Destination = Destinations::Handheld;
    std::uint32_t GatewayAddress = 0;
    std::uint16_t CommRate = 0;

    std::uint8_t Channel() const { return channel_; }
    // 1 to 50.
    void SetChannel(std::uint8_t value);
    std::uint8_t GwTxPwr() const { return gwTxPwr_; }
    // 10 to 30.
    void SetGwTxPwr(std::uint8_t value);
    std::uint8_t GwPush() const { return gwPush_; }
    // 0 or 1.
    void SetGwPush(std::uint8_t value);
    std::uint8_t GwDelay() const { return gwDelay_; }
    // 0 or 1.
    void SetGwDelay(std::uint8_t value);

    void WriteTo(IO::Stream& stream) const;

private:
    std::uint8_t channel_ = 0;
    std::uint8_t gwTxPwr_ = 0;
    std::uint8_t gwPush_ = 0;
    std::uint8_t gwDelay_ = 0;
};

}  // namespace Varnok::Communication::Teskar::Zel::Model
