/*
 * Stands in for a real channel by keeping reads in a queue and writes in a log. Write records the
 * block, asks the responder for a reply and passes it to Deliver, which raises it to handlers or
 * queues it for ReadByte and Read. Reads never wait for bytes: an empty queue ends at once in a
 * timeout or end of stream. The mutex guards the queue, the log and the settings, and is released
 * before a responder or handler runs, so these can call back into the channel.
 */
#include "sim/transport/FakeChannel.hpp"

#include <utility>

#include "core/Exceptions.hpp"
#include "transport/NullWakeupSender.hpp"

namespace Varnok::Testing {

using Communication::DataReceivedEventArgs;
using Communication::EventToken;
using Communication::RedactedRange;

FakeChannel::FakeChannel(std::string address)
    : address_(std::move(address)), wakeupSender_(std::make_shared<Communication::NullWakeupSender>()) {}

void FakeChannel::QueueRead(std::span<const uint8_t> bytes) {
    std::lock_guard<std::mutex> guard(mutex_);
    pending_.insert(pending_.end(), bytes.begin(), bytes.end());
}

// Takes no lock itself, since the span overload does and the mutex is not recursive.
void FakeChannel::QueueRead(std::initializer_list<uint8_t> bytes) {
    QueueRead(std::span<const uint8_t>(bytes.begin(), bytes.size()));
}

// A write already under way keeps the responder it copied. An empty one makes the device silent.
void FakeChannel::SetResponder(Responder responder) {
    std::lock_guard<std::mutex> guard(mutex_);
    responder_ = std::move(responder);
}

void FakeChannel::SetEndOfStreamWhenEmpty(bool endOfStream) {
    std::lock_guard<std::mutex> guard(mutex_);
    endOfStream_ = endOfStream;
}

// Runs without the lock, as QueueRead takes it and handlers may use the channel. Bytes raised to
// handlers are not queued as well, so a later read doesn't see them again.
void FakeChannel::Deliver(std::span<const uint8_t> bytes) {
    if (dataReceived_.Empty()) {
        QueueRead(bytes);
        return;
    }
    dataReceived_.Invoke(*this, DataReceivedEventArgs{std::vector<uint8_t>(bytes.begin(), bytes.end())});
}

std::vector<std::vector<uint8_t>> FakeChannel::Writes() const {
    std::lock_guard<std::mutex> guard(mutex_);
    return writes_;
}

std::vector<uint8_t> FakeChannel::WrittenBytes() const {
    std::lock_guard<std::mutex> guard(mutex_);
    std::vector<uint8_t> all;
    for (const auto& block : writes_) all.insert(all.end(), block.begin(), block.end());
    return all;
}

std::vector<std::vector<RedactedRange>> FakeChannel::Redactions() const {
    std::lock_guard<std::mutex> guard(mutex_);
    return redactions_;
}

// Both lists are cleared together, as an index into one must fit the other. Bytes waiting to be
// read stay.
void FakeChannel::ClearWrites() {
    std::lock_guard<std::mutex> guard(mutex_);
    writes_.clear();
    redactions_.clear();
}

std::size_t FakeChannel::PendingReadCount() const {
    std::lock_guard<std::mutex> guard(mutex_);
    return pending_.size();
}

int FakeChannel::DisposeCount() const {
    std::lock_guard<std::mutex> guard(mutex_);
    return disposeCount_;
}

std::shared_ptr<Communication::IWakeupSender> FakeChannel::WakeupSender() const {
    std::lock_guard<std::mutex> guard(mutex_);
    return wakeupSender_;
}

std::string FakeChannel::Address() const { return address_; }

int32_t FakeChannel::ReadByte() {
    std::lock_guard<std::mutex> guard(mutex_);
    if (pending_.empty()) {
        // Bytes come back as 0 to 255, so -1 can't be mistaken for data.
        if (endOfStream_) return -1;
        throw TimeoutException();
    }
    const int32_t value = pending_.front();
    pending_.pop_front();
    return value;
}

int32_t FakeChannel::Read(std::span<uint8_t> buffer, std::size_t offset, std::size_t count) {
    // The offset is checked first so that the subtraction can't wrap, and offset + count is never
    // formed, so it can't overflow. With a buffer of 8 and offset 6, a count of 3 is rejected
    // because 3 > 2.
    if (offset > buffer.size() || count > buffer.size() - offset)
        throw ArgumentException("Offset and count exceed the buffer.", "count");
    std::lock_guard<std::mutex> guard(mutex_);
    // Comes before the empty check, so asking for nothing never times out.
    if (count == 0) return 0;
    if (pending_.empty()) {
        if (endOfStream_) return 0;
        throw TimeoutException();
    }
    std::size_t copied = 0;
    // A short read is normal: with 3 bytes queued and a count of 5, it returns 3 and doesn't wait
    // for the rest.
    while (copied < count && !pending_.empty()) {
        buffer[offset + copied++] = pending_.front();
        pending_.pop_front();
    }
    return static_cast<int32_t>(copied);
}

void FakeChannel::Write(std::span<const uint8_t> bytes, std::span<const RedactedRange> redacted) {
    Responder responder;
    {
        std::lock_guard<std::mutex> guard(mutex_);
        // Block and ranges are added under one lock, so Writes and Redactions stay parallel.
        writes_.emplace_back(bytes.begin(), bytes.end());
        redactions_.emplace_back(redacted.begin(), redacted.end());
        responder = responder_;
    }
    // Outside the lock: a responder may inspect the channel. While a handler
    // listens, the answer arrives as a serial carrier drains it.
    if (responder) {
        const std::vector<uint8_t> reply = responder(bytes);
        if (!reply.empty()) Deliver(reply);
    }
}

EventToken FakeChannel::AddDataReceived(Communication::DataReceivedHandler handler) {
    return dataReceived_.Add(std::move(handler));
}

void FakeChannel::RemoveDataReceived(EventToken token) { dataReceived_.Remove(token); }

EventToken FakeChannel::AddConnectionClosed(Communication::ConnectionClosedHandler handler) {
    return connectionClosed_.Add(std::move(handler));
}

void FakeChannel::RemoveConnectionClosed(EventToken token) { connectionClosed_.Remove(token); }

// Tells the handlers and nothing more: queued bytes stay readable and the end-of-stream setting is
// unchanged.
void FakeChannel::RaiseConnectionClosed() { connectionClosed_.Invoke(*this); }

int32_t FakeChannel::WakeupDelay() const {
    std::lock_guard<std::mutex> guard(mutex_);
    return wakeupDelay_;
}

// The delay is just stored for WakeupDelay; reads and writes here don't wait for it.
void FakeChannel::SetWakeupDelay(int32_t milliseconds) {
    std::lock_guard<std::mutex> guard(mutex_);
    wakeupDelay_ = milliseconds;
}

void FakeChannel::SetWakeupSender(std::shared_ptr<Communication::IWakeupSender> sender) {
    // With the default set in the constructor, this keeps wakeupSender_ from ever being null.
    if (!sender) throw ArgumentNullException("value");
    std::lock_guard<std::mutex> guard(mutex_);
    wakeupSender_ = std::move(sender);
}

void FakeChannel::RecordDeviceHeard() {
    std::lock_guard<std::mutex> guard(mutex_);
    ++heardCount_;
}

int FakeChannel::HeardCount() const {
    std::lock_guard<std::mutex> guard(mutex_);
    return heardCount_;
}

// Counts the call and closes nothing, so the log can still be inspected afterwards.
void FakeChannel::Dispose() {
    std::lock_guard<std::mutex> guard(mutex_);
    ++disposeCount_;
}

}  // namespace Varnok::Testing
