#pragma once
// A channel's handlers run only while it is open: one that destroyed its
// channel leaves the later handlers of the same event a sender that is gone.
#include <memory>
#include <utility>

#include "core/Gate.hpp"
#include "transport/IRawCommunications.hpp"

namespace Varnok::Communication {

// Closed when the channel is disposed; shared with its handlers. A handler in
// flight is not waited for: the channel's own thread may be the one disposing.
using OpenFlag = std::shared_ptr<Varnok::Gate>;

inline OpenFlag NewOpenFlag() { return std::make_shared<Varnok::Gate>(); }

// `handler`, run only while `open` is.
template <typename... Args, typename Handler>
auto WhileOpen(OpenFlag open, Handler handler) {
    return [open = std::move(open), handler = std::move(handler)](IRawCommunications& sender, const Args&... args) {
        open->Use([&] { handler(sender, args...); });
    };
}

}  // namespace Varnok::Communication
