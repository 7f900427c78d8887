/*
 * Joins two ends in memory so that a write at one end becomes received data at the other. Each end
 * shares an Inbox with its partner that points back to the end itself; the destructor clears the
 * pointer, which is how the partner learns that the end is gone. Write looks the partner up there
 * and calls its ReceiveData, which feeds either the handlers or the buffer that the reads drain.
 */
#include "transport/CrossOverRawCommunications.hpp"

#include <algorithm>

#include "core/Exceptions.hpp"

namespace Varnok::Communication {

namespace {
const char* const kAddress = "In Memory Corss Over";
}

CrossOverRawCommunications::CrossOverRawCommunications() : inbox_(std::make_shared<Inbox>()) {
    inbox_->owner = this;
    // The partner's constructor copies inbox_, so that must exist by now; crossInbox_ can be set
    // only once the partner has made its own.
    ownedPartner_ = std::make_unique<CrossOverRawCommunications>(*this);
    crossInbox_ = ownedPartner_->inbox_;
}

// Joins in one direction only: crossCommunications keeps its former partner, and what it writes
// still goes there.
CrossOverRawCommunications::CrossOverRawCommunications(CrossOverRawCommunications& crossCommunications)
    : inbox_(std::make_shared<Inbox>()), crossInbox_(crossCommunications.inbox_) {
    inbox_->owner = this;
}

CrossOverRawCommunications::~CrossOverRawCommunications() {
    open_->Close();
    std::lock_guard<std::mutex> guard(inbox_->mutex);
    inbox_->owner = nullptr;
}

CrossOverRawCommunications& CrossOverRawCommunications::CrossCommunications() {
    std::lock_guard<std::mutex> guard(crossInbox_->mutex);
    if (crossInbox_->owner == nullptr) throw ObjectDisposedException("CrossOverRawCommunications");
    return *crossInbox_->owner;
}

std::string CrossOverRawCommunications::Address() const { return kAddress; }

int32_t CrossOverRawCommunications::ReadByte() {
    std::lock_guard<std::mutex> guard(bufferMutex_);
    if (readPosition_ >= receiveBuffer_.size()) return -1;
    const int32_t value = receiveBuffer_[readPosition_++];
    // Once the last byte is taken the buffer starts over at 0, so used bytes do not pile up.
    if (readPosition_ >= receiveBuffer_.size()) {
        receiveBuffer_.clear();
        readPosition_ = 0;
    }
    return value;
}

int32_t CrossOverRawCommunications::Read(std::span<uint8_t> buffer, std::size_t offset, std::size_t count) {
    // Subtracting avoids the wrap that offset + count could have: with 10 bytes, offset 8 and
    // count 3, 3 exceeds 2 and the call throws.
    if (offset > buffer.size() || count > buffer.size() - offset)
        throw ArgumentException(
            "Offset and length were out of bounds for the array or count is greater than the "
            "number of elements from index to the end of the source collection.");
    std::lock_guard<std::mutex> guard(bufferMutex_);
    // readPosition_ stays within the size, so the difference cannot wrap. With 5 unread bytes and
    // a count of 8, 5 are copied; with none, the result is 0.
    const std::size_t copied = std::min(count, receiveBuffer_.size() - readPosition_);
    std::copy_n(receiveBuffer_.begin() + static_cast<std::ptrdiff_t>(readPosition_), copied,
                buffer.begin() + static_cast<std::ptrdiff_t>(offset));
    readPosition_ += copied;
    if (readPosition_ >= receiveBuffer_.size()) {
        receiveBuffer_.clear();
        readPosition_ = 0;
    }
    return static_cast<int32_t>(copied);
}

void CrossOverRawCommunications::DiscardInput() {
    std::lock_guard<std::mutex> guard(bufferMutex_);
    receiveBuffer_.clear();
    // Reset together with the buffer: a position left past the end would make the subtraction in
    // Read wrap.
    readPosition_ = 0;
}

void CrossOverRawCommunications::Write(std::span<const uint8_t> bytes, std::span<const RedactedRange>) {
    CrossOverRawCommunications* partner = nullptr;
    {
        std::lock_guard<std::mutex> guard(crossInbox_->mutex);
        partner = crossInbox_->owner;
    }
    if (partner != nullptr) partner->ReceiveData(bytes);
}

void CrossOverRawCommunications::ReceiveData(std::span<const uint8_t> buffer) {
    // Handlers get a copy of the bytes and nothing is stored; bytes buffered before a handler was
    // attached stay there for the reads.
    if (!dataReceived_.Empty()) {
        const DataReceivedEventArgs args{std::vector<uint8_t>(buffer.begin(), buffer.end())};
        dataReceived_.Invoke(*this, args);
        return;
    }
    std::lock_guard<std::mutex> guard(bufferMutex_);
    receiveBuffer_.insert(receiveBuffer_.end(), buffer.begin(), buffer.end());
    // Bound the buffer by dropping what has been read already; unread bytes
    // are kept, so a slow reader never loses data.
    if (readPosition_ > MaxDynamicBufferSpace) {
        // With 5000 bytes held and 4097 of them read, the 903 unread ones move to the front.
        receiveBuffer_.erase(receiveBuffer_.begin(),
                             receiveBuffer_.begin() + static_cast<std::ptrdiff_t>(readPosition_));
        readPosition_ = 0;
    }
}

EventToken CrossOverRawCommunications::AddDataReceived(DataReceivedHandler handler) {
    if (!handler) throw ArgumentNullException("handler");
    return dataReceived_.Add(WhileOpen<DataReceivedEventArgs>(open_, std::move(handler)));
}

void CrossOverRawCommunications::RemoveDataReceived(EventToken token) { dataReceived_.Remove(token); }

EventToken CrossOverRawCommunications::AddConnectionClosed(ConnectionClosedHandler handler) {
    if (!handler) throw ArgumentNullException("handler");
    return connectionClosed_.Add(std::move(handler));
}

void CrossOverRawCommunications::RemoveConnectionClosed(EventToken token) { connectionClosed_.Remove(token); }

}  // namespace Varnok::Communication
