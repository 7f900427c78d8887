/*
 * Passes outgoing packets to a main session and then to the further sessions, while both receive
 * calls go to the main session. Handlers added here stay in this object's own event and are not
 * handed on to a wrapped session.
 */
#include "platform/protocol/MultiCastPacketSession.hpp"

#include <algorithm>

#include "core/Exceptions.hpp"

namespace Varnok::Pelagon {

MultiCastPacketSession::MultiCastPacketSession(std::shared_ptr<IPacketSession> mainPacketSession)
    : MultiCastPacketSession(std::move(mainPacketSession), {}) {}

MultiCastPacketSession::MultiCastPacketSession(std::shared_ptr<IPacketSession> mainPacketSession,
                                               std::vector<std::shared_ptr<IPacketSession>> secondaryPacketSessions)
    : mainPacketSession_(std::move(mainPacketSession)), secondaryPacketSessions_(std::move(secondaryPacketSessions)) {
    if (!mainPacketSession_) throw ArgumentNullException("mainPacketSession");
    // Send calls through each entry without a test, so null entries have to go before the first
    // packet.
    std::erase(secondaryPacketSessions_, nullptr);
}

void MultiCastPacketSession::Send(const PelagonPacketBuilder& packet) {
    // If this call throws, no further session gets the packet.
    mainPacketSession_->Send(packet);
    for (const auto& session : secondaryPacketSessions_) session->Send(packet);
}

std::shared_ptr<PelagonPacket> MultiCastPacketSession::Receive() { return mainPacketSession_->Receive(); }

std::shared_ptr<PelagonPacket> MultiCastPacketSession::ReceiveUntilCancelled(const std::function<bool()>& cancelled) {
    return mainPacketSession_->ReceiveUntilCancelled(cancelled);
}

PacketToken MultiCastPacketSession::AddPacketReceived(PacketReceivedHandler handler) {
    return packetReceived_.Add(std::move(handler));
}

void MultiCastPacketSession::RemovePacketReceived(PacketToken token) { packetReceived_.Remove(token); }

}  // namespace Varnok::Pelagon
