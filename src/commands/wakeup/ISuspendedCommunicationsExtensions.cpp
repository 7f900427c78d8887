#include "commands/wakeup/ISuspendedCommunicationsExtensions.hpp"

#include <algorithm>

#include "commands/base/Retry.hpp"
#include "endpoint/zel/ir/TeskarZelIRRequest.hpp"

namespace Varnok::Ostrel::Commands::ISuspendedCommunicationsExtensions {

void SendWithRetry(Pelagon::IPacketSession& session, const Pelagon::PelagonPacketBuilder& builder, int32_t retries) {
    Retry(
        Failures::AllButLast,
        [&] {
            session.Send(builder);
            return true;
        },
        std::max(retries, 1));
}

std::shared_ptr<Pelagon::PelagonPacket> ReceiveWithRetry(Pelagon::IPacketSession& session, int32_t retries) {
    return Retry(
        Failures::AllButLast, [&] { return session.Receive(); }, std::max(retries, 1));
}

std::shared_ptr<Pelagon::PelagonPacket> ExchangeWithRetry(Pelagon::IPacketSession& session,
                                                          const Pelagon::PelagonPacketBuilder& builder) {
    SendWithRetry(session, builder, Retries);
    return ReceiveWithRetry(session, Retries);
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
