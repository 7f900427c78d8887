#include "app/host/Clipboard.hpp"

#include <nlohmann/json.hpp>

#include "core/Exceptions.hpp"

namespace Varnok::Ostrel::Host {

void CopyToClipboard(IHostRequests* requests, const std::string& text) {
    if (requests == nullptr) throw InvalidOperationException("There is no front end to take the clipboard text.");
    requests->Request("copyToClipboard", nlohmann::ordered_json{{"data", text}}, [](const auto&) {});
}

}  // namespace Varnok::Ostrel::Host
