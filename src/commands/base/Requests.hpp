#pragma once
// The data-point requests the data-log extraction sends: one value key,
// DataPointRequest, holding the first and the last device time wanted.
#include <cstdint>
#include <memory>

#include "platform/protocol/IPacketSession.hpp"

namespace Varnok::Ostrel::Commands::Requests {

// Sends the request once and returns what the session received (null when
// no valid packet came); neither retries.
std::shared_ptr<Pelagon::PelagonPacket> DataPointRequest(Pelagon::IPacketSession& session, uint32_t startTime,
                                                         uint32_t endTime);
// Every point the device holds.
std::shared_ptr<Pelagon::PelagonPacket> FirstDataPointRequest(Pelagon::IPacketSession& session);

}  // namespace Varnok::Ostrel::Commands::Requests
