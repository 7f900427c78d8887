#pragma once
// The newer platform's settings writes that a device may refuse: the packet
// is sent until a reply accepts it, five tries at most.
#include <string>

#include "platform/protocol/IPacketSession.hpp"
#include "platform/protocol/PelagonPacketBuilder.hpp"

namespace Varnok::Ostrel::Commands {

// Returns on the first reply with response code 0. A refusal, no reply or a
// failed try is dropped; after five: "DI-126" with the action given.
void SendUntilAccepted(Pelagon::IPacketSession& session, const Pelagon::PelagonPacketBuilder& packet,
                       const std::string& action);

}  // namespace Varnok::Ostrel::Commands
