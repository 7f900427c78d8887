#include "transport/tcp/TcpCommunications.hpp"

#include <sys/socket.h>

#include <algorithm>
#include <cerrno>
#include <vector>

#include "core/Exceptions.hpp"

namespace Varnok::Communication::Tcp {

TcpCommunications::TcpCommunications(const IPEndPoint& endpoint) : TcpCommunications(Socket::Connect(endpoint)) {}

TcpCommunications::TcpCommunications(const std::string& host, std::uint16_t port)
    : TcpCommunications(IPEndPoint{LookupHostName(host), port}) {}

TcpCommunications::TcpCommunications(Socket clientSocket)
    : socket_(std::move(clientSocket)), address_(socket_.RemoteEndPoint().ToString()) {
    receiver_ = std::thread([this] { Receive(); });
}

TcpCommunications::~TcpCommunications() {
    Dispose();
    if (receiver_.joinable()) {
        if (receiver_.get_id() == std::this_thread::get_id())
            receiver_.detach();
        else
            receiver_.join();
    }
    socket_.Close();
}

bool TcpCommunications::Disposed() const {
    std::lock_guard lock(mutex_);
    return disposed_;
}

void TcpCommunications::Receive() {
    std::vector<uint8_t> buffer(ReceiveBufferSize);
    for (;;) {
        const ssize_t n = ::recv(socket_.Descriptor(), buffer.data(), buffer.size(), 0);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        std::vector<uint8_t> block(buffer.begin(), buffer.begin() + n);
        {
            std::lock_guard lock(mutex_);
            if (disposed_) return;
            if (dataReceived_.Empty()) {
                received_.insert(received_.end(), block.begin(), block.end());
                arrived_.notify_all();
                continue;
            }
        }
        try {
            dataReceived_.Invoke(*this, DataReceivedEventArgs{std::move(block)});
        } catch (...) {
            // A handler that fails ends the connection as a receive error does; the process goes on.
            ::shutdown(socket_.Descriptor(), SHUT_RDWR);
            break;
        }
    }
    {
        std::lock_guard lock(mutex_);
        ended_ = true;
        arrived_.notify_all();
        if (disposed_) return;
    }
    try {
        connectionClosed_.Invoke(*this);
    } catch (...) {
        // Nothing is left to end: the connection is closed already.
    }
}

void TcpCommunications::WaitForInput(std::unique_lock<std::mutex>& lock) {
    arrived_.wait(lock, [this] { return !received_.empty() || ended_ || disposed_; });
}

int32_t TcpCommunications::ReadByte() {
    std::unique_lock lock(mutex_);
    WaitForInput(lock);
    if (received_.empty()) return -1;
    const uint8_t b = received_.front();
    received_.pop_front();
    return b;
}

int32_t TcpCommunications::Read(std::span<uint8_t> buffer, std::size_t offset, std::size_t count) {
    if (offset > buffer.size() || count > buffer.size() - offset)
        throw ArgumentException("Offset and length were out of bounds for the array.");
    if (count == 0) return 0;
    std::unique_lock lock(mutex_);
    WaitForInput(lock);
    const std::size_t n = std::min(count, received_.size());
    std::copy_n(received_.begin(), n, buffer.begin() + static_cast<std::ptrdiff_t>(offset));
    received_.erase(received_.begin(), received_.begin() + static_cast<std::ptrdiff_t>(n));
    return static_cast<int32_t>(n);
}

void TcpCommunications::Write(std::span<const uint8_t> bytes, std::span<const RedactedRange>) {
    if (Disposed()) throw ObjectDisposedException("TcpCommunications");
    std::size_t sent = 0;
    while (sent < bytes.size()) {
        const ssize_t n = ::send(socket_.Descriptor(), bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) throw SocketException(errno);
        sent += static_cast<std::size_t>(n);
    }
}

void TcpCommunications::DiscardInput() {
    std::lock_guard lock(mutex_);
    received_.clear();
}

EventToken TcpCommunications::AddDataReceived(DataReceivedHandler handler) {
    // Added under the receive lock, so a block is either buffered or handed to it, never both.
    std::lock_guard lock(mutex_);
    return dataReceived_.Add(std::move(handler));
}

EventToken TcpCommunications::AddConnectionClosed(ConnectionClosedHandler handler) {
    return connectionClosed_.Add(std::move(handler));
}

void TcpCommunications::Dispose() {
    {
        std::lock_guard lock(mutex_);
        if (disposed_) return;
        disposed_ = true;
        arrived_.notify_all();
    }
    ::shutdown(socket_.Descriptor(), SHUT_RDWR);
    if (receiver_.joinable() && receiver_.get_id() != std::this_thread::get_id()) {
        receiver_.join();
        socket_.Close();
    }
}

}  // namespace Varnok::Communication::Tcp
