#pragma once
// Received packets for model tests: built as a device would send them and
// decoded through the real frame path.
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "platform/protocol/PelagonPacket.hpp"
#include "platform/protocol/PelagonPacketBuilder.hpp"

namespace Varnok::Testing {

// A received little-endian packet holding what fill adds.
std::shared_ptr<Pelagon::PelagonPacket> ReceivedPacket(const std::function<void(Pelagon::PelagonPacketBuilder&)>& fill);
// The one received parameter with that key and raw value.
std::shared_ptr<const Pelagon::PelagonParameter> ReceivedParameter(uint16_t key, const std::vector<uint8_t>& value);

}  // namespace Varnok::Testing
