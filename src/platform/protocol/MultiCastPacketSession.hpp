#pragma once
// A session that sends every packet through a main session and copies it to
// further sessions; answers come from the main session only.
#include <memory>
#include <vector>

#include "core/Event.hpp"
#include "platform/protocol/IPacketSession.hpp"

namespace Varnok::Pelagon {

class MultiCastPacketSession final : public IPacketSession {
public:
    explicit MultiCastPacketSession(std::shared_ptr<IPacketSession> mainPacketSession);
    // No main session: ArgumentNullException naming "mainPacketSession".
    // Missing further sessions are dropped.
    MultiCastPacketSession(std::shared_ptr<IPacketSession> mainPacketSession,
                           std::vector<std::shared_ptr<IPacketSession>> secondaryPacketSessions);

    // The main session first, then each further session in order.
    void Send(const PelagonPacketBuilder& packet) override;
    std::shared_ptr<PelagonPacket> Receive() override;
    std::shared_ptr<PelagonPacket> ReceiveUntilCancelled(const std::function<bool()>& cancelled) override;

    // An ordinary event: this session never raises it.
    PacketToken AddPacketReceived(PacketReceivedHandler handler) override;
    void RemovePacketReceived(PacketToken token) override;

    // The sessions belong to whoever made them: none is disposed here.
    void Dispose() override {}

private:
    std::shared_ptr<IPacketSession> mainPacketSession_;
    std::vector<std::shared_ptr<IPacketSession>> secondaryPacketSessions_;
    Event<IPacketSession&, const PacketReceivedEventArgs&> packetReceived_;
};

}  // namespace Varnok::Pelagon
