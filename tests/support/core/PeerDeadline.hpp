#pragma once
// How long a test waits, in real time, for what another thread or process is
// to do: far past what it needs on an idle machine, since a loaded machine
// running a sanitizer build can hold a thread for seconds. Such a wait ends as
// soon as its event is there; only a fault lets it run out.
#include <chrono>

namespace Varnok::Testing {

inline constexpr std::chrono::milliseconds PeerDeadline{60'000};

// The real time a manual clock's wait gives a peer in a test that must also
// meet a device's silence (one of another family ignores a wake-up): each
// silent wait costs this much, so it is shorter than PeerDeadline, and still
// far past an answer's delay on a loaded machine.
inline constexpr std::chrono::milliseconds SilentLineGrace{5'000};

}  // namespace Varnok::Testing
