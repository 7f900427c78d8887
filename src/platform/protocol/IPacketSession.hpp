#pragma once
// The exchange contract commands, mappers and models talk through: send one
// request, receive one answer; neither retries.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/EventArgs.hpp"
#include "core/Exceptions.hpp"
#include "core/IDisposable.hpp"
#include "platform/protocol/PelagonPacket.hpp"
#include "platform/protocol/PelagonPacketBuilder.hpp"

namespace Varnok::Pelagon {

class IPacketSession;

using PacketReceivedEventArgs = EventArgs<std::shared_ptr<PelagonPacket>>;
using PacketReceivedHandler = std::function<void(IPacketSession& sender, const PacketReceivedEventArgs& e)>;
using PacketToken = std::uint64_t;

class IPacketSession : public IDisposable {
public:
    ~IPacketSession() override = default;
    virtual void Send(const PelagonPacketBuilder& packet) = 0;
    // None when no valid packet came.
    virtual std::shared_ptr<PelagonPacket> Receive() = 0;
    // As Receive, given up with OperationCanceledException once `cancelled`
    // is true: asked before it starts and, by a session that waits, during
    // the wait.
    virtual std::shared_ptr<PelagonPacket> ReceiveUntilCancelled(const std::function<bool()>& cancelled);
    virtual PacketToken AddPacketReceived(PacketReceivedHandler handler) = 0;
    virtual void RemovePacketReceived(PacketToken token) = 0;
};

inline std::shared_ptr<PelagonPacket> IPacketSession::ReceiveUntilCancelled(const std::function<bool()>& cancelled) {
    if (cancelled()) throw OperationCanceledException();
    return Receive();
}

// A frame's bytes as two-digit upper-case pairs joined by `separator`, the
// redacted ones as "**".
std::string RawFrameText(const BuiltFrame& frame, char separator);

}  // namespace Varnok::Pelagon
