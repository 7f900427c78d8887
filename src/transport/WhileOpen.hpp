#pragma once
// A channel's handlers run only while it is open: one that destroyed its
// channel leaves the later handlers of the same event a sender that is gone.
#include <atomic>
#include <memory>
#include <utility>

#include "transport/IRawCommunications.hpp"

namespace Varnok::Communication {

// Cleared when the channel is disposed; shared with its handlers.
using OpenFlag = std::shared_ptr<std::atomic<bool>>;

inline OpenFlag NewOpenFlag() { return std::make_shared<std::atomic<bool>>(true); }

// `handler`, run only while `open` is set.
template <typename... Args, typename Handler>
auto WhileOpen(OpenFlag open, Handler handler) {
    return [open = std::move(open), handler = std::move(handler)](IRawCommunications& sender, const Args&... args) {
        if (open->load()) handler(sender, args...);
    };
}

}  // namespace Varnok::Communication
