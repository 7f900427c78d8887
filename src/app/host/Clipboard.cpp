#include "app/host/Clipboard.hpp"

#include <memory>
#include <mutex>

#include <nlohmann/json.hpp>

#include "core/Exceptions.hpp"

namespace Varnok::Ostrel::Host {

namespace {

constexpr const char* NoFrontEnd = "There is no front end to take the clipboard text.";

// A request the front end can no longer get is cancelled before Request
// returns; a cancel that comes later only ends one that was sent.
struct Handover {
    std::mutex mutex;
    bool sent = false;
    bool refused = false;
};

}  // namespace

void CopyToClipboard(IHostRequests* requests, const std::string& text) {
    if (requests == nullptr) throw InvalidOperationException(NoFrontEnd);
    auto handover = std::make_shared<Handover>();
    requests->Request("copyToClipboard", nlohmann::ordered_json{{"data", text}},
                      [handover](const std::optional<nlohmann::ordered_json>& response) {
                          std::lock_guard lock(handover->mutex);
                          if (!handover->sent && !response) handover->refused = true;
                      });
    std::lock_guard lock(handover->mutex);
    handover->sent = true;
    if (handover->refused) throw InvalidOperationException(NoFrontEnd);
}

}  // namespace Varnok::Ostrel::Host
