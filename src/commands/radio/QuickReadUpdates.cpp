/*
 * Turns each mobile broadcast into a list item, buffers it, and hands the whole buffer to the send
 * callback as one JSON array once the interval has passed. No timer runs here, so buffered items
 * wait until a later broadcast triggers the send.
 */
#include "commands/radio/QuickReadUpdates.hpp"

#include <utility>

namespace Varnok::Ostrel::Commands {

using Varnok::Communication::Teskar::MobileMessageReceivedPacket;
using Varnok::Communication::Teskar::PacketPtr;

QuickReadUpdates::QuickReadUpdates(Services::IClock& clock, Send send) : clock_(clock), send_(std::move(send)) {}

void QuickReadUpdates::Add(const PacketPtr& packet) {
    const auto* broadcast = dynamic_cast<const MobileMessageReceivedPacket*>(packet.get());
    if (broadcast == nullptr) return;
    QuickReadItem item(*broadcast);
    // Sent under the lock, so batches leave in the order they were made.
    std::lock_guard lock(mutex_);
    buffer_.push_back(std::move(item));
    const auto now = clock_.Now();
    // The limit is strict: after a send at 5000 ms, items at 5400 and 6000 wait, and one at 6001
    // sends all three.
    if (lastSend_ && now - *lastSend_ <= SendInterval) return;
    lastSend_ = now;
    const auto batch = std::exchange(buffer_, {});
    // The callback runs with mutex_ held, so it must not call Add or Pending on this object.
    send_(QuickReadItem::Json(batch));
}

Varnok::Communication::Teskar::PacketAction QuickReadUpdates::Handler() {
    return [this](const PacketPtr& packet) { Add(packet); };
}

std::size_t QuickReadUpdates::Pending() const {
    std::lock_guard lock(mutex_);
    return buffer_.size();
}

}  // namespace Varnok::Ostrel::Commands
