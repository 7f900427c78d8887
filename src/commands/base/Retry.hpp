#pragma once
// The one retry of the commands: how many tries an exchange gets and which
// failures of a try the next try may follow. A port that has gone away, a
// disposed channel, a cancel and a coded error are not the device's silence
// or noise: they reach the caller as they are.
#include <cstdint>
#include <exception>
#include <type_traits>

#include "core/Exceptions.hpp"

namespace Varnok::Ostrel::Commands {

// The tries a command gives one exchange with the device.
inline constexpr int32_t Retries = 5;

// Returns when the failure may be dropped; rethrows it otherwise.
void RethrowUnlessRetryable(const std::exception_ptr& failure);

// One try over the channel: none when it succeeded, its failure when the
// next try may follow it; any other failure leaves.
template <class Body>
std::exception_ptr TryRetryable(Body&& body) {
    try {
        body();
        return nullptr;
    } catch (...) {
        RethrowUnlessRetryable(std::current_exception());
        return std::current_exception();
    }
}

// Which failures of a try let the next one follow.
enum class Failures {
    // None: the first failure leaves.
    Leave,
    // The device's silence or noise (RethrowUnlessRetryable).
    Retryable,
    // Any failure but the last try's, which leaves.
    AllButLast,
    // Any failure; the last try's ends the retry with no result.
    All,
};

// Nothing to ask before a try.
struct NoCheck {
    void operator()() const noexcept {}
};

// Runs `tryOnce` up to `tries` times, until it gives a result (a non-null
// pointer, an engaged optional, true), and returns the last try's result:
// empty when that try failed and `failures` let it. A cancel ends it at once.
// `beforeTry` is asked before each try, outside it: what it throws (the
// caller's own stop, not the device's failure) ends the retry as it is.
template <class Try, class Check = NoCheck>
std::invoke_result_t<Try&> Retry(Failures failures, Try&& tryOnce, int32_t tries = Retries,
                                 Check&& beforeTry = Check{}) {
    using Result = std::invoke_result_t<Try&>;
    Result result{};
    for (int32_t attempt = 1; attempt <= tries; ++attempt) {
        beforeTry();
        try {
            result = tryOnce();
            if (result) break;
        } catch (const OperationCanceledException&) {
            throw;
        } catch (...) {
            if (failures == Failures::Leave || (failures == Failures::AllButLast && attempt == tries)) throw;
            if (failures == Failures::Retryable) RethrowUnlessRetryable(std::current_exception());
            result = Result{};
        }
    }
    return result;
}

}  // namespace Varnok::Ostrel::Commands
