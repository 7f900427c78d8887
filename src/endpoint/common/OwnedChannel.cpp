/*
 * Holds a channel for one owner and ends its use exactly once. Get lends a reference while the
 * channel is held, and Release, also run by the destructor, disposes it and drops the pointer.
 */
#include "endpoint/common/OwnedChannel.hpp"

#include <utility>

#include "core/Exceptions.hpp"

namespace Varnok::Communication::Teskar {

OwnedChannel::OwnedChannel(std::shared_ptr<ISuspendedCommunications> channel, const char* ownerName)
    : channel_(std::move(channel)), ownerName_(ownerName) {
    if (!channel_) throw ArgumentNullException("comLayer");
}

ISuspendedCommunications& OwnedChannel::Get() const {
    if (!channel_) throw ObjectDisposedException(ownerName_);
    return *channel_;
}

void OwnedChannel::Release() noexcept {
    if (released_) return;
    // Set before Dispose, so a nested call to Release returns at once.
    released_ = true;
    if (channel_) {
        try {
            channel_->Dispose();
        } catch (...) {
            // the channel is let go whatever it reports
        }
        channel_.reset();
    }
}

}  // namespace Varnok::Communication::Teskar
