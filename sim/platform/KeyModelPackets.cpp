/*
 * Builds a packet from the caller's parameters, then parses the built bytes back, so that a test
 * gets objects that came through decoding.
 */
#include "sim/platform/KeyModelPackets.hpp"

#include "core/Exceptions.hpp"

namespace Varnok::Testing {

std::shared_ptr<Pelagon::PelagonPacket> ReceivedPacket(
    const std::function<void(Pelagon::PelagonPacketBuilder&)>& fill) {
    Pelagon::PelagonPacketBuilder builder;
    fill(builder);
    return std::make_shared<Pelagon::PelagonPacket>(Pelagon::PelagonFramingPacket::Create(builder.Build()));
}

std::shared_ptr<const Pelagon::PelagonParameter> ReceivedParameter(uint16_t key, const std::vector<uint8_t>& value) {
    const auto packet = ReceivedPacket([&](Pelagon::PelagonPacketBuilder& b) {
        // The size is passed apart from the writer as 16 bits, so a value may hold at most 65535
        // bytes.
        b.Parameters.Add(
            key, [value](IO::StreamBase& s) { s.Write(value); }, static_cast<uint16_t>(value.size()));
    });
    for (const auto& parameter : packet->Parameters)
        if (parameter->KeyValue == key) return parameter;
    throw InvalidOperationException("the packet lost its parameter");
}

}  // namespace Varnok::Testing
