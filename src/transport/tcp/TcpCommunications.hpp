#pragma once
// A byte channel over a TCP connection. One background receive reads the
// socket: while a DataReceived handler is attached the bytes go to it,
// otherwise they wait for Read and ReadByte, so no received byte is lost.
// Reads block until bytes arrive or the connection ends. A DataReceived
// handler that throws ends the connection (ConnectionClosed follows); one of
// ConnectionClosed that throws is contained. A handler may destroy its own
// channel.
//
// Peers are not authenticated: whoever can reach the port is served.
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <thread>

#include "core/Event.hpp"
#include "core/Locker.hpp"
#include "transport/IRawCommunications.hpp"
#include "transport/WhileOpen.hpp"
#include "transport/tcp/TcpSockets.hpp"

namespace Varnok::Communication::Tcp {

class TcpCommunications final : public IRawCommunications {
public:
    static constexpr std::size_t ReceiveBufferSize = 4096;

    explicit TcpCommunications(const IPEndPoint& endpoint);
    // Resolves the host name first (LookupHostName).
    TcpCommunications(const std::string& host, std::uint16_t port);
    // Takes over an already connected socket.
    explicit TcpCommunications(Socket clientSocket);
    // Waits for a handler in flight, unless it runs inside one: a handler may
    // drop the last reference to its own channel, which the receive thread
    // then no longer touches.
    ~TcpCommunications() override;
    TcpCommunications(const TcpCommunications&) = delete;
    TcpCommunications& operator=(const TcpCommunications&) = delete;

    std::string Address() const override { return address_; }
    Varnok::Locker& Locker() override { return locker_; }
    // -1 once the connection has ended and every received byte was read.
    int32_t ReadByte() override;
    // 0 once the connection has ended and every received byte was read.
    int32_t Read(std::span<uint8_t> buffer, std::size_t offset, std::size_t count) override;
    void Write(std::span<const uint8_t> bytes, std::span<const RedactedRange> redacted = {}) override;
    void DiscardInput() override;

    EventToken AddDataReceived(DataReceivedHandler handler) override;
    void RemoveDataReceived(EventToken token) override { shared_->dataReceived.Remove(token); }
    EventToken AddConnectionClosed(ConnectionClosedHandler handler) override;
    void RemoveConnectionClosed(EventToken token) override { shared_->connectionClosed.Remove(token); }

    // Shuts the connection down in both directions and closes it; idempotent.
    void Dispose() override;
    bool Disposed() const;

private:
    // What the receive thread uses; it holds it, so that the channel may go
    // away while a handler runs.
    struct Shared {
        Socket socket;
        std::mutex mutex;
        std::condition_variable arrived;
        std::deque<uint8_t> received;
        bool ended = false;
        bool disposed = false;
        // The channel handed to the handlers; cleared when it is destroyed.
        IRawCommunications* channel = nullptr;
        OpenFlag open = NewOpenFlag();
        Event<IRawCommunications&, const DataReceivedEventArgs&> dataReceived;
        Event<IRawCommunications&> connectionClosed;
    };

    static void Receive(const std::shared_ptr<Shared>& shared);
    void WaitForInput(std::unique_lock<std::mutex>& lock);

    Varnok::Locker locker_;
    std::shared_ptr<Shared> shared_;
    std::string address_;
    std::thread receiver_;
};

}  // namespace Varnok::Communication::Tcp
