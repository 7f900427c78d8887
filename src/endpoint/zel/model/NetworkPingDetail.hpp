#pragma once
#include <cstdint>

#include "core/DateTime.hpp"
#include "core/io/Stream.hpp"

namespace Varnok::Communication::Teskar::Zel::Model {

// What a gateway answered to a network ping (9 payload bytes): u32 gateway
// serial, gateway RSSI (signed), gateway channel, two spare bytes, endpoint RSSI.
class NetworkPingDetail {
public:
    static constexpr std::size_t Size = 9;

    NetworkPingDetail(std::uint32_t gatewaySerial, DateTime packetReceived);
    NetworkPingDetail(IO::Stream& payload, DateTime packetReceived);

    std::uint32_t GatewaySerialNumber() const { return gatewaySerialNumber_; }
    std::int8_t GatewayRSSI() const { return gatewayRSSI_; }
    std::uint8_t GatewayChannel() const { return gatewayChannel_; }
    std::uint8_t UnusedByte1() const { return unusedByte1_; }
    std::uint8_t UnusedByte2() const { return unusedByte2_; }
    std::uint8_t EndpointRSSI() const { return endpointRSSI_; }
    DateTime PacketReceived() const { return packetReceived_; }
    bool IsBroadcast = false;

private:
    std::uint32_t gatewaySerialNumber_ = 0;
    std::int8_t gatewayRSSI_ = 0;
    std::uint8_t gatewayChannel_ = 0;
    std::uint8_t unusedByte1_ = 0;
    std::uint8_t unusedByte2_ = 0;
    std::uint8_t endpointRSSI_ = 0;
    DateTime packetReceived_;
};

}  // namespace Varnok::Communication::Teskar::Zel::Model
