/*
 * Translates addresses and end points to and from the system's socket structures and makes the
 * sockets that channels and listeners use. Connect and Listen both take a fresh descriptor from
 * NewSocket and fill the system address with ToSockaddr; FromSockaddr does the reverse for the end
 * point queries and the host lookup. A failed system call becomes a SocketException made from
 * errno, and the Socket object closes its descriptor as the exception passes.
 */
#include "transport/tcp/TcpSockets.hpp"

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <cerrno>
#include <cstring>

#include <fmt/format.h>

#include "core/io/FileDescriptor.hpp"

namespace Varnok::Communication::Tcp {

namespace {

// Returns the size of the structure for the family, not of the whole storage, as bind and connect
// expect.
socklen_t ToSockaddr(const IPEndPoint& endpoint, sockaddr_storage& storage) {
    std::memset(&storage, 0, sizeof storage);
    if (endpoint.Address.IsV6) {
        auto& a = reinterpret_cast<sockaddr_in6&>(storage);
        a.sin6_family = AF_INET6;
        // Ports are swapped to network order, so 5000 (0x1388) is stored as the bytes 13 88.
        // Address bytes are kept in network order already and are copied as they are.
        a.sin6_port = htons(endpoint.Port);
        std::memcpy(&a.sin6_addr, endpoint.Address.Bytes.data(), 16);
        return sizeof a;
    }
    auto& a = reinterpret_cast<sockaddr_in&>(storage);
    a.sin_family = AF_INET;
    a.sin_port = htons(endpoint.Port);
    std::memcpy(&a.sin_addr, endpoint.Address.Bytes.data(), 4);
    return sizeof a;
}

// Treats every family other than IPv6 as IPv4, so callers must pass only these two; LookupHostName
// filters its entries for that reason.
IPEndPoint FromSockaddr(const sockaddr_storage& storage) {
    IPEndPoint endpoint;
    if (storage.ss_family == AF_INET6) {
        const auto& a = reinterpret_cast<const sockaddr_in6&>(storage);
        endpoint.Address.IsV6 = true;
        std::memcpy(endpoint.Address.Bytes.data(), &a.sin6_addr, 16);
        endpoint.Port = ntohs(a.sin6_port);
    } else {
        const auto& a = reinterpret_cast<const sockaddr_in&>(storage);
        std::memcpy(endpoint.Address.Bytes.data(), &a.sin_addr, 4);
        endpoint.Port = ntohs(a.sin_port);
    }
    return endpoint;
}

Socket NewSocket(const IPEndPoint& endpoint) {
    // Close-on-exec keeps programs started by this process from inheriting the connection.
    Socket socket(::socket(endpoint.Address.IsV6 ? AF_INET6 : AF_INET, SOCK_STREAM | SOCK_CLOEXEC, IPPROTO_TCP));
    if (!socket.IsOpen()) throw SocketException(errno);
    return socket;
}

}  // namespace

SocketException::SocketException(int errorCode) : IOException(std::strerror(errorCode)), errorCode_(errorCode) {}

std::optional<IPAddress> IPAddress::TryParse(std::string_view text) {
    // inet_pton needs a terminating null, which a string_view does not promise.
    const std::string s(text);
    IPAddress address;
    if (inet_pton(AF_INET, s.c_str(), address.Bytes.data()) == 1) return address;
    address.IsV6 = true;
    if (inet_pton(AF_INET6, s.c_str(), address.Bytes.data()) == 1) return address;
    return std::nullopt;
}

IPAddress IPAddress::Loopback() { return IPAddress{false, {127, 0, 0, 1}}; }

std::string IPAddress::ToString() const {
    char text[INET6_ADDRSTRLEN] = {};
    inet_ntop(IsV6 ? AF_INET6 : AF_INET, Bytes.data(), text, sizeof text);
    return text;
}

std::string IPEndPoint::ToString() const {
    // The brackets keep the port apart from the colons inside an IPv6 address.
    return Address.IsV6 ? fmt::format("[{}]:{}", Address.ToString(), Port)
                        : fmt::format("{}:{}", Address.ToString(), Port);
}

Socket Socket::Connect(const IPEndPoint& endpoint) {
    Socket socket = NewSocket(endpoint);
    sockaddr_storage storage;
    const socklen_t length = ToSockaddr(endpoint, storage);
    const int result = IO::RetryInterrupted(
        [&] { return ::connect(socket.Descriptor(), reinterpret_cast<const sockaddr*>(&storage), length); });
    if (result != 0) throw SocketException(errno);
    return socket;
}

Socket Socket::Listen(const IPEndPoint& endpoint) {
    Socket socket = NewSocket(endpoint);
    const int on = 1;
    // Lets a restarted listener bind its port while old connections on it still linger in the
    // system.
    setsockopt(socket.Descriptor(), SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    sockaddr_storage storage;
    const socklen_t length = ToSockaddr(endpoint, storage);
    // listen runs only if bind succeeded, so errno belongs to the call that failed.
    if (::bind(socket.Descriptor(), reinterpret_cast<const sockaddr*>(&storage), length) != 0 ||
        ::listen(socket.Descriptor(), 100) != 0)
        throw SocketException(errno);
    return socket;
}

// Asks the system, so a listener started on port 0 learns the free port it was given.
IPEndPoint Socket::LocalEndPoint() const {
    sockaddr_storage storage{};
    socklen_t length = sizeof storage;
    if (getsockname(Descriptor(), reinterpret_cast<sockaddr*>(&storage), &length) != 0) throw SocketException(errno);
    return FromSockaddr(storage);
}

IPEndPoint Socket::RemoteEndPoint() const {
    sockaddr_storage storage{};
    socklen_t length = sizeof storage;
    // Fails when the socket is no longer connected.
    if (getpeername(Descriptor(), reinterpret_cast<sockaddr*>(&storage), &length) != 0) throw SocketException(errno);
    return FromSockaddr(storage);
}

IPAddress LookupHostName(const std::string& name, const std::string& argumentName) {
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    // Without a socket type the resolver would list an address once for each type.
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* result = nullptr;
    const int status = getaddrinfo(name.c_str(), nullptr, &hints, &result);
    std::optional<IPEndPoint> first;
    if (status == 0) {
        // Keeps the resolver's order and stops at the first IPv4 or IPv6 entry, with no preference
        // between the two.
        for (addrinfo* a = result; a != nullptr && !first; a = a->ai_next) {
            if (a->ai_family != AF_INET && a->ai_family != AF_INET6) continue;
            sockaddr_storage storage{};
            // Copied out before the list is freed below.
            std::memcpy(&storage, a->ai_addr, a->ai_addrlen);
            first = FromSockaddr(storage);
        }
        freeaddrinfo(result);
    }
    // A failed lookup and a list without a usable address end in the same error.
    if (!first) throw ArgumentException(fmt::format("Unable to resolve host name {}", name), argumentName);
    return first->Address;
}

}  // namespace Varnok::Communication::Tcp
