/*
 * Tracks uses in flight by thread id under one mutex, so that closing can wait for those of other
 * threads.
 */
#include "core/Gate.hpp"

#include <algorithm>

namespace Varnok {

bool Gate::IsOpen() const {
    std::lock_guard lock(mutex_);
    return open_;
}

void Gate::Close() {
    std::lock_guard lock(mutex_);
    open_ = false;
}

void Gate::CloseAndWait() {
    std::unique_lock lock(mutex_);
    open_ = false;
    const auto self = std::this_thread::get_id();
    idle_.wait(lock,
               [&] { return std::all_of(inFlight_.begin(), inFlight_.end(), [&](auto id) { return id == self; }); });
}

void Gate::Leave() {
    {
        std::lock_guard lock(mutex_);
        // Erases a single entry, because a thread with nested uses has its id listed once for
        // each.
        const auto found = std::find(inFlight_.begin(), inFlight_.end(), std::this_thread::get_id());
        if (found != inFlight_.end()) inFlight_.erase(found);
    }
    idle_.notify_all();
}

}  // namespace Varnok
