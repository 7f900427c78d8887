#pragma once
// The host's end as the waits of fake data see it: a "delay" or a replay's
// pause is as long as a file says, so the end of input or a stop must be able
// to cut it short rather than keep the host alive behind it.
#include <condition_variable>
#include <mutex>

#include "core/Exceptions.hpp"

#include "core/services/Clock.hpp"

namespace Varnok::Ostrel::Host {

class ShutdownSignal {
public:
    static constexpr const char* Message = "The host is shutting down.";

    // Ends every wait running now and every later one; once.
    void Raise();
    // Refuses every later step of Commit; returns when none is under way (on
    // this thread's own, at once). For a stop, which rejects what waits; the
    // end of the input lets the calls under way finish.
    void EndCommits();
    bool Raised() const;

    // Waits `duration` on `clock`; InvalidOperationException with Message
    // once the signal is raised, at once when it was already.
    void Wait(Services::IClock& clock, Services::Milliseconds duration);

    // Runs `step`, the part of a call that changes a file and answers it,
    // unless EndCommits ran: then InvalidOperationException with
    // Message, and `step` never runs. A call rejected because the host ends
    // thus never writes after the rejection, and a step that ran had its
    // answer given before the host rejects what is left.
    template <class Step>
    auto Commit(Step&& step) {
        std::lock_guard hold(committing_);
        if (commitsEnded_) throw InvalidOperationException(Message);
        return step();
    }

private:
    // Recursive: a step whose answer fails to go out stops the host itself.
    std::recursive_mutex committing_;
    bool commitsEnded_ = false;  // under committing_
    mutable std::mutex mutex_;
    std::condition_variable raised_;
    bool isRaised_ = false;
};

}  // namespace Varnok::Ostrel::Host
