#pragma once
// The serial port as the channels see it: the calls they make on an open port.
// SerialPort is the real one; tests substitute their own.
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>

#include "core/IDisposable.hpp"

namespace Varnok::Communication::Serial {

// The numeric codes are those stored in the settings file.
enum class Parity : int32_t { None = 0, Odd = 1, Even = 2, Mark = 3, Space = 4 };
enum class StopBits : int32_t { None = 0, One = 1, Two = 2, OnePointFive = 3 };
enum class Handshake : int32_t { None = 0 };

using DataReceivedToken = std::uint64_t;

class ISerialPort : public IDisposable {
public:
    virtual std::string PortName() const = 0;

    // IOException when the port does not exist, is in use or rejects its
    // settings.
    virtual void Open() = 0;
    virtual bool IsOpen() const = 0;
    virtual void Close() = 0;

    // Wait up to the read time-out for data (TimeoutException after it).
    virtual int32_t ReadByte() = 0;
    virtual int32_t Read(std::span<uint8_t> buffer, std::size_t offset, std::size_t count) = 0;
    // As ReadByte and Read, waiting at most `wait` (-1 and 0 when nothing
    // came); a wait as long as the read time-out is theirs. Ports that cannot
    // bound a read wait as they do.
    virtual int32_t ReadByteWithin(std::chrono::milliseconds /*wait*/) { return ReadByte(); }
    virtual int32_t ReadWithin(std::span<uint8_t> buffer, std::size_t offset, std::size_t count,
                               std::chrono::milliseconds /*wait*/) {
        return Read(buffer, offset, count);
    }
    // Returns once the bytes have left the port.
    virtual void Write(std::span<const uint8_t> bytes) = 0;

    virtual void DiscardInBuffer() = 0;
    virtual void DiscardOutBuffer() = 0;
    virtual int32_t BytesToRead() const = 0;

    virtual void SetDtrEnable(bool enable) = 0;
    virtual void SetRtsEnable(bool enable) = 0;

    // Called on the port's own event thread after bytes have arrived.
    virtual DataReceivedToken AddDataReceived(std::function<void()> handler) = 0;
    virtual void RemoveDataReceived(DataReceivedToken token) = 0;
    // With a pause, the handlers are also called once when no byte has come
    // for longer than it after the last ones; none: never. Ports without an
    // event thread of their own ignore it.
    virtual void SetQuietNotice(std::optional<std::chrono::milliseconds> /*pause*/) {}
};

}  // namespace Varnok::Communication::Serial
