#pragma once
// The socket vocabulary of the TCP channel: addresses, end points, the
// socket error carrying its system code, and an owned socket descriptor.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "core/Exceptions.hpp"
#include "core/io/FileDescriptor.hpp"

namespace Varnok::Communication::Tcp {

// A socket call failed; ErrorCode is the system's error number.
class SocketException : public IOException {
public:
    explicit SocketException(int errorCode);
    int ErrorCode() const noexcept { return errorCode_; }

private:
    int errorCode_;
};

struct IPAddress {
    bool IsV6 = false;
    std::array<std::uint8_t, 16> Bytes{};  // the first 4 for IPv4

    // Numeric text only ("127.0.0.1", "::1"); no name lookup.
    static std::optional<IPAddress> TryParse(std::string_view text);
    static IPAddress Loopback();
    std::string ToString() const;
};

struct IPEndPoint {
    IPAddress Address;
    std::uint16_t Port = 0;
    // "127.0.0.1:5000", "[::1]:5000".
    std::string ToString() const;
};

// A socket descriptor closed on destruction.
class Socket {
public:
    Socket() = default;
    explicit Socket(int descriptor) : descriptor_(descriptor) {}

    int Descriptor() const { return descriptor_.Get(); }
    bool IsOpen() const { return static_cast<bool>(descriptor_); }
    void Close() { descriptor_.Reset(); }

    // A stream socket connected to the end point.
    static Socket Connect(const IPEndPoint& endpoint);
    // A stream socket bound to the end point and listening with a backlog of 100.
    static Socket Listen(const IPEndPoint& endpoint);
    IPEndPoint LocalEndPoint() const;
    IPEndPoint RemoteEndPoint() const;

private:
    Varnok::IO::FileDescriptor descriptor_;
};

// The first address of a host name; the argument error "Unable to resolve
// host name {0}" (argument `argumentName`) when there is none.
IPAddress LookupHostName(const std::string& name, const std::string& argumentName = "Name");

}  // namespace Varnok::Communication::Tcp
