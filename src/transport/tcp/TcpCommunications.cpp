/*
 * Runs one receive thread per channel and passes its bytes to readers or handlers through a state
 * block that both the thread and the channel own. The constructors all end in the one that takes a
 * socket, which starts the thread. One mutex guards the byte queue and the ended and disposed
 * flags, and a condition variable wakes blocked readers when any of them changes. Closing goes in
 * a fixed order: set the flag, shut the socket down to wake the thread, join it, then close the
 * descriptor.
 */
#include "transport/tcp/TcpCommunications.hpp"

#include <sys/socket.h>

#include <algorithm>
#include <cerrno>
#include <vector>

#include "core/Exceptions.hpp"
#include "core/io/FileDescriptor.hpp"
#include "transport/WhileOpen.hpp"

namespace Varnok::Communication::Tcp {

TcpCommunications::TcpCommunications(const IPEndPoint& endpoint) : TcpCommunications(Socket::Connect(endpoint)) {}

TcpCommunications::TcpCommunications(const std::string& host, std::uint16_t port)
    : TcpCommunications(IPEndPoint{LookupHostName(host), port}) {}

TcpCommunications::TcpCommunications(Socket clientSocket) : shared_(std::make_shared<Shared>()) {
    shared_->socket = std::move(clientSocket);
    // Kept as text while the socket is open, so Address still answers after Dispose. If the peer
    // has already gone this throws, and no thread exists yet that would need joining.
    address_ = shared_->socket.RemoteEndPoint().ToString();
    shared_->channel = this;
    receiver_ = std::thread([shared = shared_] { Receive(shared); });
}

TcpCommunications::~TcpCommunications() {
    Dispose();
    {
        std::lock_guard lock(shared_->mutex);
        shared_->channel = nullptr;
    }
    if (receiver_.joinable()) {
        // Inside a handler: the thread ends by itself once the handler returns,
        // and closes the socket with the last of the shared state.
        if (receiver_.get_id() == std::this_thread::get_id())
            receiver_.detach();
        else
            receiver_.join();
    }
}

bool TcpCommunications::Disposed() const {
    std::lock_guard lock(shared_->mutex);
    return shared_->disposed;
}

void TcpCommunications::Receive(const std::shared_ptr<Shared>& shared) {
    std::vector<uint8_t> buffer(ReceiveBufferSize);
    // The number stays valid for the whole run: Dispose closes the socket only after joining this
    // thread, and otherwise the shared state held here keeps it open.
    const int descriptor = shared->socket.Descriptor();
    for (;;) {
        const ssize_t n = IO::RetryInterrupted([&] { return ::recv(descriptor, buffer.data(), buffer.size(), 0); });
        // Zero means an orderly end or a local shutdown, a negative result an error; both end the
        // loop alike.
        if (n <= 0) break;
        std::vector<uint8_t> block(buffer.begin(), buffer.begin() + n);
        IRawCommunications* channel;
        {
            std::lock_guard lock(shared->mutex);
            if (shared->disposed) return;
            // Bytes queued before a handler was added stay in the queue for Read; they are not
            // replayed to the handler.
            if (shared->dataReceived.Empty()) {
                shared->received.insert(shared->received.end(), block.begin(), block.end());
                shared->arrived.notify_all();
                continue;
            }
            // Not disposed, so not destroyed: its destructor waits for this run.
            channel = shared->channel;
        }
        try {
            // Invoked without the mutex, because a handler may call Write, Read or Dispose, which
            // lock it themselves.
            shared->dataReceived.Invoke(*channel, DataReceivedEventArgs{std::move(block)});
        } catch (...) {
            // A handler that fails ends the connection as a receive error does; the process goes on.
            ::shutdown(descriptor, SHUT_RDWR);
            break;
        }
    }
    IRawCommunications* channel;
    {
        std::lock_guard lock(shared->mutex);
        shared->ended = true;
        shared->arrived.notify_all();
        // A connection ended by Dispose raises no ConnectionClosed; only an end from the peer, an
        // error or a failed handler does.
        if (shared->disposed) return;
        channel = shared->channel;
    }
    try {
        shared->connectionClosed.Invoke(*channel);
    } catch (...) {
        // Nothing is left to end: the connection is closed already.
    }
}

// Returns with the lock held. If the queue is empty then, the connection has ended or was
// disposed, which is how the callers recognise the end.
void TcpCommunications::WaitForInput(std::unique_lock<std::mutex>& lock) {
    shared_->arrived.wait(lock, [this] { return !shared_->received.empty() || shared_->ended || shared_->disposed; });
}

int32_t TcpCommunications::ReadByte() {
    std::unique_lock lock(shared_->mutex);
    WaitForInput(lock);
    if (shared_->received.empty()) return -1;
    const uint8_t b = shared_->received.front();
    shared_->received.pop_front();
    return b;
}

int32_t TcpCommunications::Read(std::span<uint8_t> buffer, std::size_t offset, std::size_t count) {
    // Compared by subtraction so that a huge count cannot wrap around: with a buffer of 10 and
    // offset 8, a count of 3 exceeds the 2 left and throws.
    if (offset > buffer.size() || count > buffer.size() - offset)
        throw ArgumentException("Offset and length were out of bounds for the array.");
    // Answered before waiting, or an empty request would block until data came.
    if (count == 0) return 0;
    std::unique_lock lock(shared_->mutex);
    WaitForInput(lock);
    auto& received = shared_->received;
    // Takes what is there and does not wait for the full count: with 30 bytes queued, a request
    // for 100 returns 30.
    const std::size_t n = std::min(count, received.size());
    std::copy_n(received.begin(), n, buffer.begin() + static_cast<std::ptrdiff_t>(offset));
    received.erase(received.begin(), received.begin() + static_cast<std::ptrdiff_t>(n));
    return static_cast<int32_t>(n);
}

void TcpCommunications::Write(std::span<const uint8_t> bytes, std::span<const RedactedRange>) {
    if (Disposed()) throw ObjectDisposedException("TcpCommunications");
    if (const int error = IO::TrySendAll(shared_->socket.Descriptor(), bytes); error != 0) throw SocketException(error);
}

void TcpCommunications::DiscardInput() {
    std::lock_guard lock(shared_->mutex);
    shared_->received.clear();
}

EventToken TcpCommunications::AddDataReceived(DataReceivedHandler handler) {
    // Added under the receive lock, so a block is either buffered or handed to it, never both.
    std::lock_guard lock(shared_->mutex);
    return shared_->dataReceived.Add(WhileOpen<DataReceivedEventArgs>(shared_->open, std::move(handler)));
}

EventToken TcpCommunications::AddConnectionClosed(ConnectionClosedHandler handler) {
    return shared_->connectionClosed.Add(WhileOpen<>(shared_->open, std::move(handler)));
}

void TcpCommunications::Dispose() {
    {
        std::lock_guard lock(shared_->mutex);
        if (shared_->disposed) return;
        // Set before the shutdown below, so the receive thread it wakes finds the flag and leaves
        // quietly.
        shared_->disposed = true;
        shared_->open->Close();
        shared_->arrived.notify_all();
    }
    ::shutdown(shared_->socket.Descriptor(), SHUT_RDWR);
    // A handler that disposes its own channel runs on the receive thread, which cannot join
    // itself; the socket then stays open until the shared state goes.
    if (receiver_.joinable() && receiver_.get_id() != std::this_thread::get_id()) {
        receiver_.join();
        shared_->socket.Close();
    }
}

}  // namespace Varnok::Communication::Tcp
