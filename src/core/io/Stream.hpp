#pragma once
// The seekable byte stream every binary reader, frame and channel buffer sits on.
#include <cstdint>
#include <span>
#include <vector>

namespace Varnok::IO {

enum class SeekOrigin { Begin = 0, Current = 1, End = 2 };

class Stream {
public:
    virtual ~Stream() = default;

    virtual bool CanRead() const = 0;
    virtual bool CanSeek() const = 0;
    virtual bool CanWrite() const = 0;

    virtual std::int64_t Length() const = 0;
    virtual std::int64_t Position() const = 0;
    virtual void SetPosition(std::int64_t position) = 0;
    virtual std::int64_t Seek(std::int64_t offset, SeekOrigin origin) = 0;
    virtual void SetLength(std::int64_t length) = 0;

    // Reads at most buffer.size() bytes; returns how many were read (0 at the end).
    virtual std::int32_t Read(std::span<std::uint8_t> buffer) = 0;
    virtual void Write(std::span<const std::uint8_t> buffer) = 0;

    // The next byte 0..255, or -1 at the end of the data.
    virtual std::int32_t ReadByte();
    virtual void WriteByte(std::uint8_t value);
    virtual void Flush() {}

    // The offset/count forms of the platform; offset and count are checked
    // against the buffer (argument errors "offset", "count").
    std::int32_t Read(std::span<std::uint8_t> buffer, std::int32_t offset, std::int32_t count);
    void Write(std::span<const std::uint8_t> buffer, std::int32_t offset, std::int32_t count);
    void Write(const std::vector<std::uint8_t>& buffer) { Write(std::span<const std::uint8_t>(buffer)); }

    // Copies from the current position to the end into destination.
    void CopyTo(Stream& destination);
};

}  // namespace Varnok::IO
