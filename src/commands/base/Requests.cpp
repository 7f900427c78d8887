/*
 * Builds and sends the request for data points between two device times, then hands back the
 * session's reply unjudged. Telling silence from an empty answer is left to the caller.
 */
#include "commands/base/Requests.hpp"

#include "platform/protocol/IntegrityStrategies.hpp"
#include "platform/protocol/PelagonKeys.hpp"

namespace Varnok::Ostrel::Commands::Requests {

std::shared_ptr<Pelagon::PelagonPacket> DataPointRequest(Pelagon::IPacketSession& session, uint32_t startTime,
                                                         uint32_t endTime) {
    Pelagon::PelagonPacketBuilder packet(std::make_shared<Pelagon::CRC32IntegrityStrategy>());
    // The 8 is the length of the value: two 32-bit times of 4 bytes each. It must change with what
    // the writer puts out.
    packet.Parameters.Add(
        Pelagon::PelagonCoreKey::DataPointRequest.Value(),
        [startTime, endTime](IO::StreamBase& s) { s.WriteUInt32(startTime).WriteUInt32(endTime); }, 8);
    session.Send(packet);
    return session.Receive();
}

std::shared_ptr<Pelagon::PelagonPacket> FirstDataPointRequest(Pelagon::IPacketSession& session) {
    return DataPointRequest(session, 0, 0xFFFFFF7F);
}

}  // namespace Varnok::Ostrel::Commands::Requests
