#include "commands/wakeup/ISuspendedCommunicationsExtensions.hpp"

#include "endpoint/zel/ir/TeskarZelIRRequest.hpp"

namespace Varnok::Ostrel::Commands::ISuspendedCommunicationsExtensions {

void SendWithRetry(Pelagon::IPacketSession& session, const Pelagon::PelagonPacketBuilder& builder, int32_t retries) {
    for (int32_t attempt = 1; attempt < retries; ++attempt) {
        try {
            session.Send(builder);
            return;
        } catch (const std::exception&) {
            // the next attempt follows
        }
    }
    session.Send(builder);
}

std::shared_ptr<Pelagon::PelagonPacket> ReceiveWithRetry(Pelagon::IPacketSession& session, int32_t retries) {
    for (int32_t attempt = 1; attempt < retries; ++attempt) {
        try {
            if (auto packet = session.Receive()) return packet;
        } catch (const std::exception&) {
            // the next attempt follows
        }
    }
    return session.Receive();
}

std::shared_ptr<IO::Stream> GetZelResponse(Varnok::Communication::IRawCommunications& channel, uint8_t messageType,
                                           Services::IClock& clock) {
    return GetZelResponse(channel, messageType, nullptr, clock);
}

std::shared_ptr<IO::Stream> GetZelResponse(Varnok::Communication::IRawCommunications& channel, uint8_t messageType,
                                           const std::function<void(IO::LittleEndianStream&)>& payload,
                                           Services::IClock& clock) {
    Varnok::Communication::Teskar::Zel::TeskarZelIRRequest request(channel, clock);
    request.SetMessageType(messageType);
    if (payload) {
        IO::LittleEndianStream body(*request.GetRequestStream());
        payload(body);
    }
    return request.GetResponse()->GetResponseStream();
}

bool IsRandel(uint32_t serialNumber) { return serialNumber >= 60'000'000u && serialNumber < 70'000'000u; }

bool IsRandel(Varnok::Communication::Teskar::ITeskarZelIRCommunications& zel) {
    return IsRandel(zel.GetSerialNumber(Varnok::Communication::Teskar::Unit::First));
}

}  // namespace Varnok::Ostrel::Commands::ISuspendedCommunicationsExtensions
