/*
 * Starts a timer whose callback runs the continuation, logs what it throws and then releases the
 * timer. The callback and the timer's holder own each other until then, which keeps the wait alive
 * with no owner outside. The log is held by reference and must outlive the wait.
 */
#include "app/modules/Delay.hpp"

#include <memory>
#include <mutex>
#include <utility>

namespace Varnok::Ostrel::Modules {

namespace {

// The timer keeps itself until it has fired.
struct PendingDelay {
    std::mutex mutex;
    std::unique_ptr<Varnok::Services::ITimer> timer;
};

}  // namespace

void AfterDelay(Varnok::Services::IClock& clock, Varnok::Services::Milliseconds delay, Varnok::Services::ILog& log,
                std::function<void()> then) {
    auto pending = std::make_shared<PendingDelay>();
    // Held until the timer is stored: a callback firing at once on another thread waits below,
    // instead of finding no timer to release. The clock must therefore not run the callback inside
    // StartTimer, which would lock the mutex twice on one thread.
    std::lock_guard lock(pending->mutex);
    pending->timer =
        clock.StartTimer(delay, Varnok::Services::Milliseconds(0), [pending, &log, then = std::move(then)] {
            try {
                then();
            } catch (const std::exception& e) {
                log.Error("A delayed operation failed", e);
            } catch (...) {
                log.Error("A delayed operation failed");
            }
            // Declared outside the locked block so that the timer is destroyed after the unlock;
            // its callback may hold the last reference to the mutex.
            std::unique_ptr<Varnok::Services::ITimer> done;
            {
                std::lock_guard inner(pending->mutex);
                done = std::move(pending->timer);
            }
        });
}

}  // namespace Varnok::Ostrel::Modules
