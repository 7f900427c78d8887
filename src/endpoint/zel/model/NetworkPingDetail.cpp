/*
 * Builds a ping answer either from a known serial number or from the payload; the receive time
 * comes from the caller in both cases.
 */
#include "endpoint/zel/model/NetworkPingDetail.hpp"

#include "core/io/LittleEndianStream.hpp"

namespace Varnok::Communication::Teskar::Zel::Model {

// Without a payload the RSSI values and the channel stay 0.
NetworkPingDetail::NetworkPingDetail(std::uint32_t gatewaySerial, DateTime packetReceived)
    : gatewaySerialNumber_(gatewaySerial), packetReceived_(packetReceived) {}

NetworkPingDetail::NetworkPingDetail(IO::Stream& payload, DateTime packetReceived) : packetReceived_(packetReceived) {
    IO::LittleEndianStream reader(payload);
    gatewaySerialNumber_ = reader.ReadUInt32();
    gatewayRSSI_ = reader.ReadSByte();
    gatewayChannel_ = reader.ReadByte();
    // The two spare bytes must be read to bring the stream to the endpoint RSSI in the ninth.
    unusedByte1_ = reader.ReadByte();
    unusedByte2_ = reader.ReadByte();
    endpointRSSI_ = reader.ReadByte();
}

}  // namespace Varnok::Communication::Teskar::Zel::Model
