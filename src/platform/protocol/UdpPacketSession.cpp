/*
 * Exchanges packets with one host over an IPv4 UDP socket, one frame to a datagram. The
 * constructor resolves the host and opens the socket; sending goes to the current server endpoint,
 * and receiving polls without blocking and moves that endpoint to the port the host last answered
 * from. One lock covers the socket and the endpoint, held for one attempt at a time rather than a
 * whole wait, so a send or a disposal can get in while a receive is pending.
 */
#include "platform/protocol/UdpPacketSession.hpp"

#include <arpa/inet.h>
#include <netdb.h>
#include <sys/socket.h>

#include <algorithm>
#include <cerrno>
#include <system_error>
#include <vector>

#include <fmt/format.h>

#include "core/Exceptions.hpp"
#include "core/io/FileDescriptor.hpp"
#include "core/services/NoLog.hpp"
#include "core/text/StringExtensions.hpp"
#include "platform/protocol/PelagonFramingPacket.hpp"

namespace Varnok::Pelagon {

namespace {

// The largest UDP payload over IPv4.
constexpr std::size_t MaxDatagram = 65507;

std::string ErrnoText(int error) { return fmt::format("{} ({})", std::system_category().message(error), error); }

std::string EndpointText(const sockaddr_in& endpoint) {
    // Zeroed, so a failed conversion prints as an empty address.
    char address[INET_ADDRSTRLEN] = {};
    inet_ntop(AF_INET, &endpoint.sin_addr, address, sizeof address);
    return fmt::format("{}:{}", address, ntohs(endpoint.sin_port));
}

sockaddr_in ResolveIPv4(const std::string& host, uint16_t port) {
    addrinfo hints{};
    // Every address family is asked for and the loop below picks the first IPv4 entry, so a failed
    // lookup and a host with only IPv6 addresses end in the same exception.
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_DGRAM;
    addrinfo* answer = nullptr;
    std::optional<sockaddr_in> found;
    if (getaddrinfo(host.c_str(), nullptr, &hints, &answer) == 0) {
        // The entry is copied into found, because freeaddrinfo releases the whole list. Its port
        // is filled in afterwards, as the lookup was given no service.
        for (const addrinfo* entry = answer; entry && !found; entry = entry->ai_next)
            if (entry->ai_family == AF_INET) found = *reinterpret_cast<const sockaddr_in*>(entry->ai_addr);
        freeaddrinfo(answer);
    }
    if (!found) throw InvalidOperationException(fmt::format("No IPv4 address found for host '{}'", host));
    found->sin_port = htons(port);
    return *found;
}

// Null settings, a value that does not convert and one of zero or less all give nothing, which
// leaves Receive with NoLimit; "5" gives five seconds.
std::optional<int32_t> ReadTimeout(Services::ISettingsProvider* settings) {
    if (!settings) return std::nullopt;
    const auto seconds = StringExtensions::ToInt32(settings->Get(UdpPacketSession::TimeoutSetting));
    if (!seconds || *seconds <= 0) return std::nullopt;
    return seconds;
}

// A packet around a null frame is how Receive reports a time-out or socket error, so its caller
// gets a packet object where the serial session would return null or throw.
std::shared_ptr<PelagonPacket> ServerErrorPacket() {
    return std::make_shared<PelagonPacket>(std::shared_ptr<PelagonFramingPacket>());
}

}  // namespace

UdpPacketSession::UdpPacketSession(const std::string& host, uint32_t port, std::shared_ptr<Services::ILog> log,
                                   std::shared_ptr<Services::ISettingsProvider> settings, Services::IClock& clock)
    : UdpPacketSession(host, port, false, std::move(log), std::move(settings), clock) {}

UdpPacketSession::UdpPacketSession(const std::string& host, uint32_t port, bool bindSocket,
                                   std::shared_ptr<Services::ILog> log,
                                   std::shared_ptr<Services::ISettingsProvider> settings, Services::IClock& clock)
    : log_(log ? std::move(log) : std::make_shared<Services::NoLog>()), clock_(&clock) {
    // Checked before the narrowing casts, which would turn 65536 into port 0.
    if (port > 0xFFFF) throw ArgumentOutOfRangeException("port");
    serverEndpoint_ = ResolveIPv4(host, static_cast<uint16_t>(port));
    // SOCK_CLOEXEC keeps the descriptor from leaking into programs the process executes.
    socket_.Reset(::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0));
    if (!socket_) throw IOException(fmt::format("UDP socket could not be opened: {}", ErrnoText(errno)));
    // Binding uses the server's port number on all local interfaces; without it the system picks a
    // local port at the first send.
    if (bindSocket) {
        sockaddr_in local{};
        local.sin_family = AF_INET;
        local.sin_addr.s_addr = htonl(INADDR_ANY);
        local.sin_port = htons(static_cast<uint16_t>(port));
        if (::bind(socket_.Get(), reinterpret_cast<const sockaddr*>(&local), sizeof local) != 0) {
            // Copied first, since building the message may overwrite errno.
            const int error = errno;
            throw IOException(fmt::format("UDP socket could not be bound to port {}: {}", port, ErrnoText(error)));
        }
    }
    // Read once, so a later change of the setting does not affect this session.
    receiveTimeout_ = ReadTimeout(settings.get());
}

UdpPacketSession::~UdpPacketSession() { Dispose(); }

void UdpPacketSession::Send(const PelagonPacketBuilder& packet) {
    if (disposed_) throw ObjectDisposedException("UdpPacketSession");
    const auto frame = packet.BuildFrame();
    log_->Debug(fmt::format("UDP Request (Raw): {}", RawFrameText(frame, '-')));
    std::lock_guard<Locker> guard(socketLock_);
    // Checked again under the lock, because Dispose may have closed the socket while the frame was
    // built and logged.
    if (disposed_) throw ObjectDisposedException("UdpPacketSession");
    const auto sent = ::sendto(socket_.Get(), frame.Bytes.data(), frame.Bytes.size(), 0,
                               reinterpret_cast<const sockaddr*>(&serverEndpoint_), sizeof serverEndpoint_);
    // A datagram is sent whole or not at all, so there is no partial count to handle.
    if (sent < 0)
        throw IOException(fmt::format("UDP send to {} failed: {}", EndpointText(serverEndpoint_), ErrnoText(errno)));
}

std::shared_ptr<PelagonPacket> UdpPacketSession::Receive() {
    if (disposed_) throw ObjectDisposedException("UdpPacketSession");
    // Multiplied in 64 bits: 3000000 seconds are 3000000000 ms, too many for an int32_t. NoLimit
    // caps the result.
    const auto limit =
        receiveTimeout_ ? std::min(Services::Milliseconds(int64_t{*receiveTimeout_} * 1000), NoLimit) : NoLimit;
    const auto stopwatch = Services::Stopwatch::StartNew(*clock_);
    // Room for the largest datagram, as recvfrom cuts off what does not fit.
    std::vector<uint8_t> buffer(MaxDatagram);
    for (;;) {
        sockaddr_in from{};
        socklen_t fromLength = sizeof from;
        ssize_t received;
        int error = 0;
        {
            std::lock_guard<Locker> guard(socketLock_);
            if (disposed_) throw ObjectDisposedException("UdpPacketSession");
            // MSG_DONTWAIT returns at once, so the lock is not held while waiting for data.
            received = ::recvfrom(socket_.Get(), buffer.data(), buffer.size(), MSG_DONTWAIT,
                                  reinterpret_cast<sockaddr*>(&from), &fromLength);
            if (received < 0) error = errno;
            // The address is compared but not the port: after a request to port 5000, an answer
            // from port 5001 of the same host is accepted and the next Send goes to 5001.
            if (received >= 0 && from.sin_family == AF_INET &&
                from.sin_addr.s_addr == serverEndpoint_.sin_addr.s_addr) {
                // The simulator may answer from another port: later requests go there.
                serverEndpoint_ = from;
            } else if (received >= 0) {
                // Only the configured host may answer or redirect the session.
                log_->Warn(fmt::format("UDP Response from {} dropped: not the configured host {}", EndpointText(from),
                                       EndpointText(serverEndpoint_)));
                // A dropped datagram is treated as no data, so it passes the time check below and
                // does not extend the wait.
                received = -1;
                error = EAGAIN;
            }
        }
        // Zero is a valid result, an empty datagram, and goes to Create like the others.
        if (received >= 0) {
            const std::span<const uint8_t> datagram(buffer.data(), static_cast<std::size_t>(received));
            log_->Debug(fmt::format("UDP Response (Raw): {}",
                                    RawFrameText(BuiltFrame{{datagram.begin(), datagram.end()}, {}}, '-')));
            return std::make_shared<PelagonPacket>(PelagonFramingPacket::Create(datagram));
        }
        // Having no data yet or being interrupted leads to another attempt; other errors are
        // logged and end the call with an error packet instead of an exception.
        if (error != EAGAIN && error != EWOULDBLOCK && !Varnok::IO::Interrupted(error)) {
            const IOException exception(ErrnoText(error));
            log_->Error("UDP Receive Socket Exception", exception);
            return ServerErrorPacket();
        }
        const auto elapsed = stopwatch.Elapsed();
        // Tested after an attempt, so the socket is read at least once whatever the limit.
        if (elapsed >= limit) {
            if (receiveTimeout_)
                log_->Info(fmt::format("UDP Receive Timed Out, Timeout: {} Seconds", *receiveTimeout_));
            return ServerErrorPacket();
        }
        // The last pause shrinks to the time left: at 4998 of 5000 ms it lasts 2 ms at most. The
        // lock is free meanwhile.
        clock_->Sleep(std::min(PollPause, limit - elapsed));
    }
}

PacketToken UdpPacketSession::AddPacketReceived(PacketReceivedHandler handler) {
    return packetReceived_.Add(std::move(handler));
}

void UdpPacketSession::RemovePacketReceived(PacketToken token) { packetReceived_.Remove(token); }

void UdpPacketSession::Dispose() {
    // The lock keeps the descriptor from being closed between another method's check and its
    // system call. A pending Receive sees disposed_ on its next pass and throws.
    std::lock_guard<Locker> guard(socketLock_);
    if (disposed_.exchange(true)) return;
    socket_.Reset();
}

}  // namespace Varnok::Pelagon
