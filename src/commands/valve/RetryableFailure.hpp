#pragma once
// Which failures of one try of a retried exchange the next try may follow:
// a port that has gone away, a disposed channel and a coded error are not
// the device's silence or noise and must reach the caller as they are.
#include <exception>

namespace Varnok::Ostrel::Commands {

// Returns when the failure may be dropped; rethrows it otherwise.
void RethrowUnlessRetryable(const std::exception_ptr& failure);

}  // namespace Varnok::Ostrel::Commands
