/*
 * Builds the view over a shared owner and refuses a null one, because the forwarding methods use
 * the pointer without testing it.
 */
#include "commands/BorrowedChannel.hpp"

#include "core/Exceptions.hpp"

namespace Varnok::Ostrel::Commands {

BorrowedChannel::BorrowedChannel(std::shared_ptr<Varnok::Communication::ISuspendedCommunications> owner)
    : owner_(std::move(owner)) {
    // Tests the member, since the parameter has already been moved from.
    if (!owner_) throw ArgumentNullException("owner");
}

std::shared_ptr<Varnok::Communication::ISuspendedCommunications> BorrowedChannel::Of(
    std::shared_ptr<Varnok::Communication::ISuspendedCommunications> owner) {
    return std::make_shared<BorrowedChannel>(std::move(owner));
}

}  // namespace Varnok::Ostrel::Commands
