/*
 * Stands in front of another channel and lets a callback end its reads early. Unbounded reads go
 * to the channel once and ask the callback only when nothing came, while the bounded ones share
 * InSlices, which repeats short reads until data, a cancel or the end of the wait. Writes ask
 * first and then pass on.
 */
#include "transport/CancellableChannel.hpp"

#include <algorithm>
#include <utility>

#include "core/Exceptions.hpp"

namespace Varnok::Communication {

CancellableChannel::CancellableChannel(IRawCommunications& channel, std::function<bool()> cancelled,
                                       Services::IClock& clock)
    : channel_(channel), cancelled_(std::move(cancelled)), clock_(clock) {
    // Calling an empty std::function would throw std::bad_function_call at the first check, so it
    // is refused here.
    if (!cancelled_) throw ArgumentNullException("cancelled");
}

void CancellableChannel::ThrowIfCancelled() const {
    if (cancelled_()) throw OperationCanceledException();
}

template <class ReadOnce>
int32_t CancellableChannel::InSlices(std::chrono::milliseconds wait, int32_t nothing, ReadOnce&& read) {
    const auto stopwatch = Services::Stopwatch::StartNew(clock_);
    for (;;) {
        const auto before = stopwatch.Elapsed();
        const auto left = std::max(wait - before, Services::Milliseconds{0});
        // With a wait of 600 ms and no data, the slices are 250, 250 and 100 ms if each runs its
        // full length.
        const int32_t got = read(std::min(left, CancelCheck));
        // Data is returned before the cancel is asked, so bytes already taken from the channel are
        // not lost.
        if (got != nothing) return got;
        ThrowIfCancelled();
        const auto after = stopwatch.Elapsed();
        // If no time passed during the read, the channel did not wait, and looping on could spin
        // without end. A zero or negative wait still gets one read, with a slice of 0.
        if (after >= wait || after == before) return got;
    }
}

int32_t CancellableChannel::ReadByte() {
    const int32_t value = channel_.ReadByte();
    if (value < 0) ThrowIfCancelled();
    return value;
}

int32_t CancellableChannel::ReadByteWithin(std::chrono::milliseconds wait) {
    return InSlices(wait, -1, [&](std::chrono::milliseconds slice) { return channel_.ReadByteWithin(slice); });
}

int32_t CancellableChannel::Read(std::span<uint8_t> buffer, std::size_t offset, std::size_t count) {
    const int32_t read = channel_.Read(buffer, offset, count);
    if (read <= 0) ThrowIfCancelled();
    return read;
}

int32_t CancellableChannel::ReadWithin(std::span<uint8_t> buffer, std::size_t offset, std::size_t count,
                                       std::chrono::milliseconds wait) {
    return InSlices(wait, 0,
                    [&](std::chrono::milliseconds slice) { return channel_.ReadWithin(buffer, offset, count, slice); });
}

void CancellableChannel::Write(std::span<const uint8_t> bytes, std::span<const RedactedRange> redacted) {
    // Asked before the hand-over, so a cancel seen here holds back the whole block and not a part
    // of it.
    ThrowIfCancelled();
    channel_.Write(bytes, redacted);
}

EventToken CancellableChannel::AddDataReceived(DataReceivedHandler handler) {
    return channel_.AddDataReceived(std::move(handler));
}

EventToken CancellableChannel::AddDataReceivedWithPauses(DataReceivedHandler handler, std::chrono::milliseconds pause) {
    return channel_.AddDataReceivedWithPauses(std::move(handler), pause);
}

EventToken CancellableChannel::AddReplyReceived(DataReceivedHandler handler) {
    return channel_.AddReplyReceived(std::move(handler));
}

EventToken CancellableChannel::AddConnectionClosed(ConnectionClosedHandler handler) {
    return channel_.AddConnectionClosed(std::move(handler));
}

}  // namespace Varnok::Communication
