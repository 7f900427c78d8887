#pragma once
#include <mutex>

namespace Varnok {

// The lock object of channels and commands. Re-entrant on purpose: an
// exchange that holds a channel's lock may call helpers that take it again.
using Locker = std::recursive_mutex;

}  // namespace Varnok
