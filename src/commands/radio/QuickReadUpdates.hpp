#pragma once
// Collects the items of heard broadcasts and sends them in batches, so a busy
// street does not become one event per broadcast.
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "commands/radio/QuickReadItem.hpp"
#include "core/services/Clock.hpp"
#include "endpoint/radio/TransceiverProtocol.hpp"

namespace Varnok::Ostrel::Commands {

class QuickReadUpdates {
public:
    static constexpr Varnok::Services::Milliseconds SendInterval{1000};
    using Send = std::function<void(const std::string& json)>;

    // The clock must outlive the batcher.
    QuickReadUpdates(Varnok::Services::IClock& clock, Send send);

    // One item per mobile broadcast; when more than SendInterval has passed
    // since the last send (or nothing was sent yet), the items collected so
    // far go out as one array. Other packets are ignored.
    void Add(const Varnok::Communication::Teskar::PacketPtr& packet);
    // A handler for QuickReadCommand::Execute; the batcher must outlive the registration.
    Varnok::Communication::Teskar::PacketAction Handler();
    // Items collected and not sent yet.
    std::size_t Pending() const;

private:
    Varnok::Services::IClock& clock_;
    Send send_;
    mutable std::mutex mutex_;
    std::vector<QuickReadItem> buffer_;
    std::optional<Varnok::Services::Milliseconds> lastSend_;
};

}  // namespace Varnok::Ostrel::Commands
