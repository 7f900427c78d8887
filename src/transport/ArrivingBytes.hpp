#pragma once
// A reply read from a channel's arrival events rather than from its own reads:
// a serial port's reads wait out the port's whole read time-out (15 s) when
// nothing comes, while these wait at most the window they are given. While
// one is attached the carrier drains what arrives into it, so every byte of
// the reply is read here; the reply readers and request classes run over it
// as over any channel.
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <utility>

#include "core/services/Clock.hpp"
#include "transport/IRawCommunications.hpp"

namespace Varnok::Communication {

class ArrivingBytes final : public IRawCommunications {
public:
    // Listens to channel from here until destroyed; channel and clock must
    // outlive it. Reads wait up to `window` for a byte.
    ArrivingBytes(IRawCommunications& channel, Services::IClock& clock, Services::Milliseconds window);
    ~ArrivingBytes() override;
    ArrivingBytes(const ArrivingBytes&) = delete;
    ArrivingBytes& operator=(const ArrivingBytes&) = delete;

    // The next byte, or none when nothing came within `wait`.
    std::optional<uint8_t> Next(Services::Milliseconds wait);
    // True once a byte is waiting, within `wait`; takes none.
    bool WaitForBytes(Services::Milliseconds wait);

    std::string Address() const override { return channel_.Address(); }
    Varnok::Locker& Locker() override { return channel_.Locker(); }
    // A byte; TimeoutException when none came within the window.
    int32_t ReadByte() override;
    // A byte, or -1 when none came within `wait`; a wait longer than the window
    // is ReadByte's.
    int32_t ReadByteWithin(std::chrono::milliseconds wait) override;
    // What has arrived, up to count (waiting for the first byte as ReadByte).
    int32_t Read(std::span<uint8_t> buffer, std::size_t offset, std::size_t count) override;
    // As Read, 0 when nothing came within `wait`; a wait longer than the
    // window is Read's.
    int32_t ReadWithin(std::span<uint8_t> buffer, std::size_t offset, std::size_t count,
                       std::chrono::milliseconds wait) override;
    void Write(std::span<const uint8_t> bytes, std::span<const RedactedRange> redacted = {}) override {
        channel_.Write(bytes, redacted);
    }
    // The channel's input and what arrived here unread.
    void DiscardInput() override;

    // Other listeners attach to the channel itself.
    EventToken AddDataReceived(DataReceivedHandler handler) override;
    void RemoveDataReceived(EventToken token) override;
    EventToken AddDataReceivedWithPauses(DataReceivedHandler handler, std::chrono::milliseconds pause) override {
        return channel_.AddDataReceivedWithPauses(std::move(handler), pause);
    }
    EventToken AddConnectionClosed(ConnectionClosedHandler handler) override;
    void RemoveConnectionClosed(EventToken token) override;

    // The channel is not ours to close.
    void Dispose() override {}

private:
    // Shared with the handler: a carrier's thread may still be inside it
    // after it was removed.
    struct State {
        std::mutex mutex;
        std::condition_variable cv;
        std::deque<uint8_t> bytes;
    };

    bool WaitLocked(std::unique_lock<std::mutex>& lock, Services::Milliseconds wait);
    int32_t Take(std::span<uint8_t> buffer, std::size_t offset, std::size_t count, Services::Milliseconds wait,
                 bool windowBinds);

    IRawCommunications& channel_;
    Services::IClock& clock_;
    Services::Milliseconds window_;
    std::shared_ptr<State> state_;
    EventToken token_;
};

}  // namespace Varnok::Communication
