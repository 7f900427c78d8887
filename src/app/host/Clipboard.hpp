#pragma once
// The clipboard belongs to the front end: "copyToClipboard" with the text
// hands it over. As with the platform's clipboard, nothing waits for the
// text to arrive; an answer the front end sends is not needed.
#include <string>

#include "app/host/HostRequests.hpp"

namespace Varnok::Ostrel::Host {

// Sends {"type":"hostRequest",...,"kind":"copyToClipboard","data":text}.
// InvalidOperationException when no front end can take it any more (none
// given, or its input has ended).
void CopyToClipboard(IHostRequests* requests, const std::string& text);

}  // namespace Varnok::Ostrel::Host
