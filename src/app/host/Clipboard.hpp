#pragma once
// The clipboard belongs to the front end: "copyToClipboard" with the text
// hands it over, and its "hostResponse" says whether the text arrived: a
// response with an "error" (the reason, a text) is a failure, one without it
// (or with null there) a success.
#include <functional>
#include <optional>
#include <string>

#include "app/host/HostRequests.hpp"

namespace Varnok::Ostrel::Host {

// Sends {"type":"hostRequest",...,"kind":"copyToClipboard","data":text}.
// `done` gets none once the front end has taken the text, else the reason it
// did not (it failed, none was given, or its input has ended); it runs on the
// thread that reads the input, or at once on the caller's. Raises what
// Request raises.
void CopyToClipboard(IHostRequests* requests, const std::string& text,
                     std::function<void(std::optional<std::string> failure)> done);

}  // namespace Varnok::Ostrel::Host
