/*
 * Joins a device's feed to one carrier at a time: a fake channel's responder, a crossover end's
 * data event, or a pty served by a thread. In each case received bytes go to feed_ and its reply
 * goes back the same way. Attaching anew detaches first. With a baud rate, bytes pass through
 * line_, which the thread and Send share under lineMutex_.
 */
#include "sim/transport/SimulatedCarrier.hpp"

#include <algorithm>
#include <utility>

namespace Varnok::Testing {

SimulatedCarrier::SimulatedCarrier(Feed feed, std::size_t readSize) : feed_(std::move(feed)), readSize_(readSize) {}

SimulatedCarrier::~SimulatedCarrier() { Detach(); }

void SimulatedCarrier::AttachTo(FakeChannel& channel) {
    Detach();
    fake_ = &channel;
    channel.SetResponder([this](std::span<const uint8_t> written) { return feed_(written); });
}

void SimulatedCarrier::AttachTo(Communication::CrossOverRawCommunications& deviceEnd) {
    Detach();
    deviceEnd_ = &deviceEnd;
    deviceToken_ = deviceEnd.AddDataReceived(
        [this](Communication::IRawCommunications& sender, const Communication::DataReceivedEventArgs& e) {
            const auto reply = feed_(e.Value);
            if (!reply.empty()) sender.Write(reply);
        });
}

void SimulatedCarrier::Serve(Pty& pty, std::uint32_t baud) {
    Detach();
    pty_ = &pty;
    if (baud != 0) {
        // The line must exist before the thread starts, as Pace uses it at once.
        line_.emplace(baud);
        device_ = std::jthread([this, &pty](std::stop_token stop) { Pace(pty, stop); });
        return;
    }
    device_ = std::jthread([this, &pty](std::stop_token stop) {
        while (!stop.stop_requested()) {
            // Until bytes come, a peer opens the slave or Detach wakes it.
            const auto bytes = pty.ReadAvailable(readSize_, std::nullopt);
            if (bytes.empty()) continue;
            const auto reply = feed_(bytes);
            if (!reply.empty()) pty.Write(reply);
        }
    });
}

// Each round waits for host bytes or the next arrival, then moves what is due in both directions.
// A reply is usually written in a later round, once its bytes have crossed.
void SimulatedCarrier::Pace(Pty& pty, const std::stop_token& stop) {
    using Clock = std::chrono::steady_clock;
    while (!stop.stop_requested()) {
        std::optional<PacedLine::Time> next;
        {
            std::lock_guard lock(lineMutex_);
            next = line_->NextArrival();
        }
        // An idle line waits for the host, a Send or Detach, each of which wakes it.
        std::optional<std::chrono::microseconds> wait;
        // Rounded up so the wait doesn't end before the byte is due: 1041.666 µs becomes 1042. An
        // arrival already past gives 0, not a negative wait.
        if (next)
            wait = std::max(std::chrono::ceil<std::chrono::microseconds>(*next - Clock::now()),
                            std::chrono::microseconds(0));
        // Waits without the lock, so that Send can schedule bytes meanwhile.
        const auto written = pty.ReadAvailable(readSize_, wait);
        std::vector<uint8_t> arrived;
        {
            std::lock_guard lock(lineMutex_);
            line_->FromHost(written, Clock::now());
            arrived = line_->ArrivedAtDevice(Clock::now());
        }
        // The feed runs unlocked: it may send of its own accord.
        const auto reply = arrived.empty() ? std::vector<uint8_t>() : feed_(arrived);
        std::vector<uint8_t> toHost;
        {
            std::lock_guard lock(lineMutex_);
            line_->FromDevice(reply, Clock::now());
            toHost = line_->ArrivedAtHost(Clock::now());
        }
        if (!toHost.empty()) pty.Write(toHost);
    }
}

// The stop is requested before the pty is woken, so the thread finds it on waking. The join comes
// before lineMutex_ is taken, because Pace needs that lock to finish, and before line_ is
// destroyed. Does nothing harmful when nothing is attached.
void SimulatedCarrier::Detach() {
    if (device_.joinable()) {
        device_.request_stop();
        if (pty_ != nullptr) pty_->Stop();
        device_.join();
        if (pty_ != nullptr) pty_->Resume();
    }
    if (deviceEnd_ != nullptr) deviceEnd_->RemoveDataReceived(deviceToken_);
    deviceEnd_ = nullptr;
    if (fake_ != nullptr) fake_->SetResponder(nullptr);
    fake_ = nullptr;
    std::lock_guard lock(lineMutex_);
    pty_ = nullptr;
    line_.reset();
}

void SimulatedCarrier::Send(std::span<const uint8_t> bytes) {
    if (deviceEnd_ != nullptr) deviceEnd_->Write(bytes);
    std::lock_guard lock(lineMutex_);
    if (line_) {
        line_->FromDevice(bytes, std::chrono::steady_clock::now());
        // Pace may be waiting with no limit or for a later time; waking it makes it look at the
        // schedule again.
        if (pty_ != nullptr) pty_->Wake();
    } else if (pty_ != nullptr) {
        pty_->Write(bytes);
    }
}

}  // namespace Varnok::Testing
