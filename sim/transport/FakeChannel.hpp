#pragma once
// A scripted byte channel for protocol tests. Replies are bytes queued ahead
// or computed by a responder on each Write, so a simulated device answers
// synchronously inside the write. Every write is recorded.
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <initializer_list>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <vector>

#include "core/Event.hpp"
#include "transport/ISuspendedCommunications.hpp"

namespace Varnok::Testing {

class FakeChannel : public Communication::ISuspendedCommunications {
public:
    // Gets the written block; what it returns is delivered as Deliver does
    // (empty: the device stays silent).
    using Responder = std::function<std::vector<uint8_t>(std::span<const uint8_t> written)>;

    explicit FakeChannel(std::string address = "FAKE");

    // Bytes the next reads return.
    void QueueRead(std::span<const uint8_t> bytes);
    void QueueRead(std::initializer_list<uint8_t> bytes);
    void SetResponder(Responder responder);
    // With nothing queued, reads raise TimeoutException (as a serial port
    // would) unless end of stream is set: then -1 / 0.
    void SetEndOfStreamWhenEmpty(bool endOfStream);
    // Unsolicited bytes: raised through DataReceived when a handler is attached,
    // queued for reading otherwise.
    void Deliver(std::span<const uint8_t> bytes);

    std::vector<std::vector<uint8_t>> Writes() const;
    // Every written byte, in order.
    std::vector<uint8_t> WrittenBytes() const;
    // The redacted ranges passed with each write, parallel to Writes().
    std::vector<std::vector<Communication::RedactedRange>> Redactions() const;
    void ClearWrites();
    std::size_t PendingReadCount() const;
    int DisposeCount() const;
    std::shared_ptr<Communication::IWakeupSender> WakeupSender() const;

    std::string Address() const override;
    Varnok::Locker& Locker() override { return locker_; }
    int32_t ReadByte() override;
    int32_t Read(std::span<uint8_t> buffer, std::size_t offset, std::size_t count) override;
    void Write(std::span<const uint8_t> bytes, std::span<const Communication::RedactedRange> redacted = {}) override;
    Communication::EventToken AddDataReceived(Communication::DataReceivedHandler handler) override;
    void RemoveDataReceived(Communication::EventToken token) override;
    Communication::EventToken AddConnectionClosed(Communication::ConnectionClosedHandler handler) override;
    void RemoveConnectionClosed(Communication::EventToken token) override;
    int32_t WakeupDelay() const override;
    void SetWakeupDelay(int32_t milliseconds) override;
    void SetWakeupSender(std::shared_ptr<Communication::IWakeupSender> sender) override;
    void RecordDeviceHeard() override;
    // How often RecordDeviceHeard was called.
    int HeardCount() const;
    void Dispose() override;

    // Raises ConnectionClosed, as a socket channel does when its peer leaves.
    void RaiseConnectionClosed();

private:
    mutable std::mutex mutex_;
    Varnok::Locker locker_;
    std::string address_;
    std::deque<uint8_t> pending_;
    Responder responder_;
    bool endOfStream_ = false;
    std::vector<std::vector<uint8_t>> writes_;
    std::vector<std::vector<Communication::RedactedRange>> redactions_;
    int disposeCount_ = 0;
    int heardCount_ = 0;
    int32_t wakeupDelay_ = 0;
    std::shared_ptr<Communication::IWakeupSender> wakeupSender_;
    Event<Communication::IRawCommunications&, const Communication::DataReceivedEventArgs&> dataReceived_;
    Event<Communication::IRawCommunications&> connectionClosed_;
};

}  // namespace Varnok::Testing
