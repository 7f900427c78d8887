#pragma once
// A view of a channel whose reads give up once its caller asks to stop: the
// cancel is asked whenever a read brings nothing, and a bounded wait is cut
// into slices of CancelCheck, so a start-byte search or a reply wait of
// seconds ends within one slice (OperationCanceledException), while bytes
// already there are still read. Everything else passes through; the channel
// is not the view's to close.
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <string>

#include "core/services/Clock.hpp"
#include "transport/IRawCommunications.hpp"

namespace Varnok::Communication {

class CancellableChannel final : public IRawCommunications {
public:
    static constexpr Services::Milliseconds CancelCheck{250};

    // channel and clock must outlive the view.
    CancellableChannel(IRawCommunications& channel, std::function<bool()> cancelled, Services::IClock& clock);

    std::string Address() const override { return channel_.Address(); }
    Varnok::Locker& Locker() override { return channel_.Locker(); }
    // A read without a bound waits as the channel's does.
    int32_t ReadByte() override;
    int32_t ReadByteWithin(std::chrono::milliseconds wait) override;
    int32_t Read(std::span<uint8_t> buffer, std::size_t offset, std::size_t count) override;
    int32_t ReadWithin(std::span<uint8_t> buffer, std::size_t offset, std::size_t count,
                       std::chrono::milliseconds wait) override;
    void Write(std::span<const uint8_t> bytes, std::span<const RedactedRange> redacted = {}) override;
    void DiscardInput() override { channel_.DiscardInput(); }
    EventToken AddDataReceived(DataReceivedHandler handler) override;
    void RemoveDataReceived(EventToken token) override { channel_.RemoveDataReceived(token); }
    EventToken AddDataReceivedWithPauses(DataReceivedHandler handler, std::chrono::milliseconds pause) override;
    EventToken AddReplyReceived(DataReceivedHandler handler) override;
    EventToken AddConnectionClosed(ConnectionClosedHandler handler) override;
    void RemoveConnectionClosed(EventToken token) override { channel_.RemoveConnectionClosed(token); }
    void Dispose() override {}

private:
    void ThrowIfCancelled() const;
    // Runs a bounded read in slices until it brings something, `wait` has
    // passed, or the channel answers without waiting (as it then would).
    template <class ReadOnce>
    int32_t InSlices(std::chrono::milliseconds wait, int32_t nothing, ReadOnce&& read);

    IRawCommunications& channel_;
    std::function<bool()> cancelled_;
    Services::IClock& clock_;
};

}  // namespace Varnok::Communication
