/*
 * Sends text to the front end as a host request and turns whatever comes back into the optional
 * failure text that the caller's callback receives.
 */
#include "app/host/Clipboard.hpp"

#include <utility>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

namespace Varnok::Ostrel::Host {

namespace {

constexpr const char* NoFrontEnd = "There is no front end to take the clipboard text.";

// None means success: `{}` and `{"error":null}` both give it. `{"error":5}` is still a failure,
// with the general message because the number is no text to quote.
std::optional<std::string> FailureOf(const std::optional<nlohmann::ordered_json>& response) {
    if (!response) return std::string(NoFrontEnd);
    if (!response->is_object()) return std::string("The front end's clipboard answer is not an object.");
    const auto error = response->find("error");
    if (error == response->end() || error->is_null()) return std::nullopt;
    if (error->is_string()) {
        return fmt::format("The front end could not take the clipboard text: {}", error->get<std::string>());
    }
    return std::string("The front end could not take the clipboard text.");
}

}  // namespace

void CopyToClipboard(IHostRequests* requests, const std::string& text,
                     std::function<void(std::optional<std::string>)> done) {
    if (requests == nullptr) {
        done(std::string(NoFrontEnd));
        return;
    }
    // When Request refuses by throwing, `done` is not called and the exception is the only report.
    requests->Request(
        "copyToClipboard", nlohmann::ordered_json{{"data", text}},
        [done = std::move(done)](const std::optional<nlohmann::ordered_json>& response) { done(FailureOf(response)); });
}

}  // namespace Varnok::Ostrel::Host
