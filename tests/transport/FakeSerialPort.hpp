/*
 * Stands in for a port with no device and no thread of its own. A test queues input, then raises
 * the data event itself, on whichever thread it wants the handlers to run; queueing alone notifies
 * nobody. Opening, closing, writing, discarding, line changes and subscriptions go into the call
 * list in order, while reads and BytesToRead leave no entry. The failure fields are public and set
 * without the lock, so set them before another thread uses the port.
 */
#pragma once
// A serial port that records each call (with the clock's time) and fails its
// opens as told, for the channel's set-up and drain paths.
#include <deque>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "core/Event.hpp"
#include "core/Exceptions.hpp"
#include "core/services/Clock.hpp"
#include "transport/serial/ISerialPort.hpp"

namespace Varnok::Testing {

class FakeSerialPort final : public Communication::Serial::ISerialPort {
public:
    struct Call {
        std::string What;
        std::int64_t At;
    };

    // The clock is borrowed and must outlive the port.
    FakeSerialPort(std::string name, Services::IClock& clock) : name_(std::move(name)), clock_(&clock) {}

    // The next opens throw these, in order; then opens succeed.
    std::vector<std::exception_ptr> OpenFailures;
    // Thrown by the next BytesToRead().
    std::exception_ptr DrainFailure;
    // Thrown by every read while set (a device that has gone away).
    std::exception_ptr ReadFailure;
    // Thrown by every write while set.
    std::exception_ptr WriteFailure;

    void QueueInput(std::vector<uint8_t> bytes) {
        std::lock_guard<std::mutex> guard(mutex_);
        input_.insert(input_.end(), bytes.begin(), bytes.end());
    }
    // What the port's event thread would do after bytes arrived.
    void RaiseDataReceived() { dataReceived_.Invoke(); }
    bool HasDataReceivedHandler() const { return !dataReceived_.Empty(); }

    // Returns a copy made under the lock, so a test can look through it while another thread goes
    // on recording.
    std::vector<Call> Calls() const {
        std::lock_guard<std::mutex> guard(mutex_);
        return calls_;
    }
    std::vector<std::string> CallNames() const {
        std::vector<std::string> names;
        for (const auto& call : Calls()) names.push_back(call.What);
        return names;
    }
    std::vector<uint8_t> Written() const {
        std::lock_guard<std::mutex> guard(mutex_);
        return written_;
    }

    std::string PortName() const override { return name_; }
    void Open() override {
        // Recorded before the lock is taken, as Record locks the same non-recursive mutex. A
        // failed attempt is listed too: with two failures queued, three opens give three "Open"
        // entries and only the third sets open_.
        Record("Open");
        std::lock_guard<std::mutex> guard(mutex_);
        if (!OpenFailures.empty()) {
            auto failure = OpenFailures.front();
            OpenFailures.erase(OpenFailures.begin());
            std::rethrow_exception(failure);
        }
        open_ = true;
    }
    bool IsOpen() const override {
        std::lock_guard<std::mutex> guard(mutex_);
        return open_;
    }
    void Close() override {
        Record("Close");
        std::lock_guard<std::mutex> guard(mutex_);
        open_ = false;
    }
    // Shows up in the call list as "Close", so the two cannot be told apart there.
    void Dispose() override { Close(); }
    int32_t ReadByte() override {
        std::lock_guard<std::mutex> guard(mutex_);
        if (ReadFailure) std::rethrow_exception(ReadFailure);
        // An empty queue times out at once: nothing waits and the clock does not move.
        if (input_.empty()) throw TimeoutException();
        const int32_t value = input_.front();
        input_.pop_front();
        return value;
    }
    int32_t Read(std::span<uint8_t> buffer, std::size_t offset, std::size_t count) override {
        std::lock_guard<std::mutex> guard(mutex_);
        if (ReadFailure) std::rethrow_exception(ReadFailure);
        // A read of nothing returns 0 even with no input queued, but a set ReadFailure still comes
        // first. Otherwise the read gives what is there: with 2 bytes queued and a count of 7 it
        // returns 2.
        if (count == 0) return 0;
        if (input_.empty()) throw TimeoutException();
        std::size_t n = 0;
        for (; n < count && !input_.empty(); ++n) {
            buffer[offset + n] = input_.front();
            input_.pop_front();
        }
        return static_cast<int32_t>(n);
    }
    void Write(std::span<const uint8_t> bytes) override {
        Record("Write");
        // A failed write stays in the call list, but its bytes never reach written_.
        if (WriteFailure) std::rethrow_exception(WriteFailure);
        std::lock_guard<std::mutex> guard(mutex_);
        written_.insert(written_.end(), bytes.begin(), bytes.end());
    }
    // Only recorded: queued input stays readable after a discard.
    void DiscardInBuffer() override { Record("DiscardInBuffer"); }
    void DiscardOutBuffer() override { Record("DiscardOutBuffer"); }
    int32_t BytesToRead() const override {
        std::lock_guard<std::mutex> guard(mutex_);
        // Not cleared by the throw, unlike an entry of OpenFailures, so it is thrown until the
        // test resets it.
        if (DrainFailure) std::rethrow_exception(DrainFailure);
        return static_cast<int32_t>(input_.size());
    }
    void SetDtrEnable(bool enable) override { Record(enable ? "DTR on" : "DTR off"); }
    void SetRtsEnable(bool enable) override { Record(enable ? "RTS on" : "RTS off"); }
    Communication::Serial::DataReceivedToken AddDataReceived(std::function<void()> handler) override {
        Record("Subscribe");
        return dataReceived_.Add(std::move(handler));
    }
    void RemoveDataReceived(Communication::Serial::DataReceivedToken token) override {
        Record("Unsubscribe");
        dataReceived_.Remove(token);
    }

private:
    void Record(std::string what) {
        // The time is read before locking, so the port's mutex is not held during a call into the
        // clock.
        const auto at = clock_->NowMilliseconds();
        std::lock_guard<std::mutex> guard(mutex_);
        calls_.push_back(Call{std::move(what), at});
    }

    std::string name_;
    Services::IClock* clock_;
    mutable std::mutex mutex_;
    bool open_ = false;
    std::deque<uint8_t> input_;
    std::vector<uint8_t> written_;
    std::vector<Call> calls_;
    Event<> dataReceived_;
};

}  // namespace Varnok::Testing
