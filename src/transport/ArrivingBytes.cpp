/*
 * Queues the bytes of a channel's reply events and serves blocking reads from that queue. The
 * handler registered in the constructor appends under the state mutex and signals; readers hold
 * the same mutex and wait in WaitLocked for a first byte. Single bytes then leave through Next and
 * blocks through Take. An expired window throws TimeoutException, while an expired shorter wait
 * gives an empty result.
 */
#include "transport/ArrivingBytes.hpp"

#include <algorithm>
#include <utility>

#include "core/Exceptions.hpp"

namespace Varnok::Communication {

ArrivingBytes::ArrivingBytes(IRawCommunications& channel, Services::IClock& clock, Services::Milliseconds window)
    : channel_(channel), clock_(clock), window_(window), state_(std::make_shared<State>()) {
    token_ = channel_.AddReplyReceived([state = state_](IRawCommunications&, const DataReceivedEventArgs& e) {
        if (e.Value.empty()) return;
        {
            std::lock_guard<std::mutex> guard(state->mutex);
            state->bytes.insert(state->bytes.end(), e.Value.begin(), e.Value.end());
        }
        // Signalled after the mutex is released, so a woken reader need not block on it again.
        state->cv.notify_all();
    });
}

ArrivingBytes::~ArrivingBytes() {
    // An exception leaving a destructor would end the process.
    try {
        channel_.RemoveDataReceived(token_);
    } catch (...) {
        // a channel already gone has no handler left to remove
    }
}

// The caller must hold the state mutex through `lock`. On true it is held again and at least one
// byte is queued, which Next and Take rely on. A zero or negative wait only polls.
bool ArrivingBytes::WaitLocked(std::unique_lock<std::mutex>& lock, Services::Milliseconds wait) {
    auto& bytes = state_->bytes;
    if (!bytes.empty()) return true;
    if (wait.count() <= 0) return false;
    return clock_.WaitFor(lock, state_->cv, wait, [&bytes] { return !bytes.empty(); });
}

std::optional<uint8_t> ArrivingBytes::Next(Services::Milliseconds wait) {
    std::unique_lock<std::mutex> lock(state_->mutex);
    if (!WaitLocked(lock, wait)) return std::nullopt;
    const uint8_t value = state_->bytes.front();
    state_->bytes.pop_front();
    return value;
}

bool ArrivingBytes::WaitForBytes(Services::Milliseconds wait) {
    std::unique_lock<std::mutex> lock(state_->mutex);
    return WaitLocked(lock, wait);
}

int32_t ArrivingBytes::ReadByte() {
    const auto value = Next(window_);
    if (!value) throw TimeoutException();
    return *value;
}

int32_t ArrivingBytes::ReadByteWithin(std::chrono::milliseconds wait) {
    // The window binds as a port's read time-out would.
    if (wait > window_) return ReadByte();
    const auto value = Next(wait);
    // Widened from uint8_t, so a received 0xFF is 255 and stays distinct from -1.
    return value ? *value : -1;
}

int32_t ArrivingBytes::Read(std::span<uint8_t> buffer, std::size_t offset, std::size_t count) {
    return Take(buffer, offset, count, window_, true);
}

int32_t ArrivingBytes::ReadWithin(std::span<uint8_t> buffer, std::size_t offset, std::size_t count,
                                  std::chrono::milliseconds wait) {
    // With a 200 ms window, a wait of 500 throws after 200, while a wait of 50 returns 0 after 50.
    if (wait > window_) return Read(buffer, offset, count);
    return Take(buffer, offset, count, wait, false);
}

int32_t ArrivingBytes::Take(std::span<uint8_t> buffer, std::size_t offset, std::size_t count,
                            Services::Milliseconds wait, bool windowBinds) {
    // Testing the offset first keeps the subtraction from wrapping below zero.
    if (offset > buffer.size() || count > buffer.size() - offset)
        throw ArgumentException(
            "Offset and length were out of bounds for the array or count is greater than the "
            "number of elements from index to the end of the source collection.");
    if (count == 0) return 0;
    std::unique_lock<std::mutex> lock(state_->mutex);
    if (!WaitLocked(lock, wait)) {
        if (windowBinds) throw TimeoutException();
        return 0;
    }
    auto& bytes = state_->bytes;
    // With 3 bytes queued and count 8 this returns 3 without waiting for more; with 10 queued it
    // returns 8 and leaves 2.
    const std::size_t copied = std::min(count, bytes.size());
    std::copy_n(bytes.begin(), copied, buffer.begin() + static_cast<std::ptrdiff_t>(offset));
    bytes.erase(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(copied));
    return static_cast<int32_t>(copied);
}

void ArrivingBytes::DiscardInput() {
    // The channel goes first, so bytes its handler queues meanwhile are cleared too. The mutex is
    // not yet held, because that handler needs it.
    channel_.DiscardInput();
    std::lock_guard<std::mutex> guard(state_->mutex);
    state_->bytes.clear();
}

EventToken ArrivingBytes::AddDataReceived(DataReceivedHandler handler) {
    return channel_.AddDataReceived(std::move(handler));
}

void ArrivingBytes::RemoveDataReceived(EventToken token) { channel_.RemoveDataReceived(token); }

EventToken ArrivingBytes::AddConnectionClosed(ConnectionClosedHandler handler) {
    return channel_.AddConnectionClosed(std::move(handler));
}

void ArrivingBytes::RemoveConnectionClosed(EventToken token) { channel_.RemoveConnectionClosed(token); }

}  // namespace Varnok::Communication
