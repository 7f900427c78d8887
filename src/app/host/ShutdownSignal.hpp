#pragma once
// The host's end as the waits of fake data see it: a "delay" or a replay's
// pause is as long as a file says, so the end of input or a stop must be able
// to cut it short rather than keep the host alive behind it.
#include <condition_variable>
#include <mutex>

#include "core/services/Clock.hpp"

namespace Varnok::Ostrel::Host {

class ShutdownSignal {
public:
    static constexpr const char* Message = "The host is shutting down.";

    // Ends every wait running now and every later one; once.
    void Raise();
    bool Raised() const;

    // Waits `duration` on `clock`; InvalidOperationException with Message
    // once the signal is raised, at once when it was already.
    void Wait(Services::IClock& clock, Services::Milliseconds duration);

private:
    mutable std::mutex mutex_;
    std::condition_variable raised_;
    bool isRaised_ = false;
};

}  // namespace Varnok::Ostrel::Host
