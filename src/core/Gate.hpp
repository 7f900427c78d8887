#pragma once
// What a handler reaches of its owner, and only while the owner lives: the
// owner closes the gate as it goes, and a handler that runs later finds it
// closed. Shared by the owner and its handlers, so it outlives both.
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

namespace Varnok {

class Gate {
public:
    // Runs use() and returns true while open; returns false, without
    // running it, once closed.
    template <class F>
    bool Use(F&& use) {
        {
            std::lock_guard lock(mutex_);
            if (!open_) return false;
            inFlight_.push_back(std::this_thread::get_id());
        }
        const struct Leave {
            Gate& gate;
            ~Leave() { gate.Leave(); }
        } leave{*this};
        use();
        return true;
    }

    bool IsOpen() const;
    // No use starts after it; one in flight may still be running.
    void Close();
    // Closes, then waits for the uses in flight on other threads. A use on
    // the calling thread is the caller's own: waiting for it would never end.
    void CloseAndWait();

private:
    void Leave();

    mutable std::mutex mutex_;
    std::condition_variable idle_;
    bool open_ = true;
    std::vector<std::thread::id> inFlight_;
};

}  // namespace Varnok
