/*
 * Carries bytes over a serial port that is opened in the constructor and given up in Dispose.
 * Reads and writes fetch the port under mutex_ and then use it without that lock. Arrival handlers
 * share one port subscription, made for the first handler and dropped with the last. When the port
 * signals data, OnPortDataReceived drains it and raises the bytes, normally taking locker_ first
 * so that it does not steal the reply of a running exchange. Dispose sets disposed_, wakes a
 * waiting drain and detaches the port.
 */
#include "transport/RawSerialPortCommunications.hpp"

#include <utility>
#include <vector>

#include "core/Exceptions.hpp"

namespace Varnok::Ostrel::Communication {

using Varnok::Communication::DataReceivedEventArgs;
using Varnok::Communication::EventToken;
using Varnok::Communication::RedactedRange;
using Varnok::Communication::Serial::ISerialPort;

// The clock is kept by address and must outlive the channel.
RawSerialPortCommunications::RawSerialPortCommunications(std::shared_ptr<ISerialPort> serialPort, bool clearOnWrite,
                                                         int32_t retries, Services::IClock& clock)
    : clearOnWrite_(clearOnWrite), clock_(&clock), serialPort_(std::move(serialPort)) {
    // Tests the member, as the parameter has already been moved from.
    if (!serialPort_) throw ArgumentNullException("serialPort");
    address_ = serialPort_->PortName();
    // With 3 retries, two failures are each followed by a pause and the third reaches the caller.
    for (int32_t attempt = 1; attempt <= retries; ++attempt) {
        try {
            serialPort_->Open();
            break;
        } catch (const ArgumentException&) {
            // A setting the port cannot take stays wrong however often it is tried.
            throw;
        } catch (...) {
            if (attempt == retries) throw;
        }
        clock.Sleep(RetryPause);
    }
}

RawSerialPortCommunications::RawSerialPortCommunications(std::shared_ptr<ISerialPort> serialPort)
    : RawSerialPortCommunications(std::move(serialPort), false, DefaultRetries) {}

RawSerialPortCommunications::~RawSerialPortCommunications() { Dispose(); }

// Hands out a shared reference, so the port object stays alive for the running call even if
// Dispose drops the member meanwhile. After Dispose this raises ObjectDisposedException.
std::shared_ptr<ISerialPort> RawSerialPortCommunications::Port() const {
    std::lock_guard<std::mutex> guard(mutex_);
    if (!serialPort_) throw ObjectDisposedException("RawSerialPortCommunications");
    return serialPort_;
}

int32_t RawSerialPortCommunications::ReadByte() { return Port()->ReadByte(); }

int32_t RawSerialPortCommunications::Read(std::span<uint8_t> buffer, std::size_t offset, std::size_t count) {
    return Port()->Read(buffer, offset, count);
}

int32_t RawSerialPortCommunications::ReadByteWithin(std::chrono::milliseconds wait) {
    return Port()->ReadByteWithin(wait);
}

int32_t RawSerialPortCommunications::ReadWithin(std::span<uint8_t> buffer, std::size_t offset, std::size_t count,
                                                std::chrono::milliseconds wait) {
    return Port()->ReadWithin(buffer, offset, count, wait);
}

void RawSerialPortCommunications::Write(std::span<const uint8_t> bytes, std::span<const RedactedRange>) {
    const auto port = Port();
    // Empties both buffers first, so that bytes left from before this write are not read as its
    // answer.
    if (clearOnWrite_) {
        port->DiscardInBuffer();
        port->DiscardOutBuffer();
    }
    port->Write(bytes);
}

void RawSerialPortCommunications::DiscardInput() {
    const auto port = Port();
    port->DiscardInBuffer();
    port->DiscardOutBuffer();
}

void RawSerialPortCommunications::OnPortDataReceived() {
    // With no listener the bytes stay in the port for an ordinary read.
    if (disposed_ || dataReceived_.Empty()) return;
    // Waits for a running exchange to finish, unless an exchange reads its
    // reply from these events (asked again on each try, as one may start to
    // listen while the drain waits). The lock tells nobody when it is
    // released, so it is tried again on the clock; a Dispose() made while the
    // lock is held (which waits for this thread) ends the wait at once.
    const auto replyListening = [this] {
        std::lock_guard<std::mutex> guard(mutex_);
        return !replyHandlers_.empty();
    };
    // Deferred because the loop below can end without the lock, when a reply handler is listening;
    // hence the ownership test before the unlock.
    std::unique_lock<Varnok::Locker> lock(locker_, std::defer_lock);
    while (!replyListening() && !lock.try_lock()) {
        std::unique_lock<std::mutex> wait(disposedMutex_);
        // True means disposed: the drain leaves with the bytes unread. Otherwise the time ran out
        // and both conditions are tried again.
        if (clock_->WaitFor(wait, disposedCv_, LockRetry, [this] { return disposed_.load(); })) return;
    }
    std::shared_ptr<ISerialPort> port;
    {
        std::lock_guard<std::mutex> guard(mutex_);
        // Fetched only after the wait, during which Dispose may have taken the port away. Port()
        // would throw here instead of ending quietly.
        port = serialPort_;
    }
    if (!port || disposed_) return;
    std::vector<uint8_t> bytes;
    try {
        const int32_t waiting = port->BytesToRead();
        bytes.resize(static_cast<std::size_t>(waiting));
        // The read may return fewer bytes than were waiting, so the block is trimmed to what came.
        // With nothing waiting, an empty block is still raised.
        if (waiting > 0) bytes.resize(static_cast<std::size_t>(port->Read(bytes, 0, bytes.size())));
    } catch (const TimeoutException&) {
        return;
    }
    // Released before the handlers run, so that they do not hold up the next exchange.
    if (lock.owns_lock()) lock.unlock();
    dataReceived_.Invoke(*this, DataReceivedEventArgs{std::move(bytes)});
}

EventToken RawSerialPortCommunications::AddDataReceived(Varnok::Communication::DataReceivedHandler handler) {
    if (!handler) throw ArgumentNullException("handler");
    std::lock_guard<std::mutex> guard(mutex_);
    const EventToken token =
        dataReceived_.Add(Varnok::Communication::WhileOpen<DataReceivedEventArgs>(open_, std::move(handler)));
    // One subscription serves all handlers; a second handler finds it in place.
    if (!portSubscription_ && serialPort_)
        portSubscription_ = serialPort_->AddDataReceived([this] { OnPortDataReceived(); });
    return token;
}

// AddDataReceived must return before mutex_ is taken here, since it locks the same non-recursive
// mutex. A drain already waiting finds the token on its next try.
EventToken RawSerialPortCommunications::AddReplyReceived(Varnok::Communication::DataReceivedHandler handler) {
    const EventToken token = AddDataReceived(std::move(handler));
    std::lock_guard<std::mutex> guard(mutex_);
    replyHandlers_.insert(token);
    return token;
}

EventToken RawSerialPortCommunications::AddDataReceivedWithPauses(Varnok::Communication::DataReceivedHandler handler,
                                                                  std::chrono::milliseconds pause) {
    const EventToken token = AddDataReceived(std::move(handler));
    std::lock_guard<std::mutex> guard(mutex_);
    pauses_[token] = pause;
    NoticePauses();
    return token;
}

// The caller holds mutex_. The port takes a single notice, so the shortest pause wins: 50 ms and
// 20 ms give 20 ms, and with no pauses left an empty value is passed.
void RawSerialPortCommunications::NoticePauses() {
    if (!serialPort_) return;
    std::optional<std::chrono::milliseconds> shortest;
    for (const auto& [token, pause] : pauses_)
        if (!shortest || pause < *shortest) shortest = pause;
    serialPort_->SetQuietNotice(shortest);
}

void RawSerialPortCommunications::RemoveDataReceived(EventToken token) {
    std::lock_guard<std::mutex> guard(mutex_);
    replyHandlers_.erase(token);
    // Recomputed only if this token had a pause, as the others do not affect the notice.
    if (pauses_.erase(token) > 0) NoticePauses();
    dataReceived_.Remove(token);
    if (dataReceived_.Empty() && portSubscription_ && serialPort_) {
        serialPort_->RemoveDataReceived(*portSubscription_);
        portSubscription_.reset();
    }
}

EventToken RawSerialPortCommunications::AddConnectionClosed(Varnok::Communication::ConnectionClosedHandler handler) {
    if (!handler) throw ArgumentNullException("handler");
    return connectionClosed_.Add(std::move(handler));
}

void RawSerialPortCommunications::RemoveConnectionClosed(EventToken token) { connectionClosed_.Remove(token); }

void RawSerialPortCommunications::Dispose() {
    // The exchange lets one call through; a later one, such as the destructor's after an explicit
    // Dispose, returns at once.
    if (disposed_.exchange(true)) return;
    open_->Close();
    {
        // Taken so that a drain between its check and its wait cannot miss the wake-up.
        std::lock_guard<std::mutex> guard(disposedMutex_);
    }
    disposedCv_.notify_all();
    std::shared_ptr<ISerialPort> port;
    std::optional<Varnok::Communication::Serial::DataReceivedToken> subscription;
    {
        std::lock_guard<std::mutex> guard(mutex_);
        // Taken out under mutex_ but shut down without it: the drain thread needs mutex_ too, and
        // holding it while waiting for that thread would block both.
        port = std::move(serialPort_);
        subscription = portSubscription_;
        portSubscription_.reset();
    }
    if (!port) return;
    if (subscription) {
        // Errors are swallowed so that the port is still disposed below and nothing escapes into
        // the destructor.
        try {
            port->RemoveDataReceived(*subscription);
        } catch (...) {
        }
    }
    try {
        port->Dispose();
    } catch (...) {
    }
}

}  // namespace Varnok::Ostrel::Communication
