#pragma once
#include <cstdint>
#include <span>
#include <vector>

#include "core/io/Stream.hpp"

namespace Varnok::IO {

// A growable in-memory stream, the usual carrier of frames. Writing past the
// end fills the gap with zeros, as seeking beyond the end is allowed. Length
// and position stay within 2^31 - 1: a position beyond is refused when set,
// and a write that would pass it fails before anything is allocated.
class MemoryStream : public Stream {
public:
    MemoryStream() = default;
    // Over a copy of data, positioned at 0; writable unless told otherwise.
    explicit MemoryStream(std::vector<std::uint8_t> data, bool writable = true);
    explicit MemoryStream(std::span<const std::uint8_t> data, bool writable = true);

    bool CanRead() const override { return true; }
    bool CanSeek() const override { return true; }
    bool CanWrite() const override { return writable_; }

    std::int64_t Length() const override { return static_cast<std::int64_t>(data_.size()); }
    std::int64_t Position() const override { return position_; }
    void SetPosition(std::int64_t position) override;
    std::int64_t Seek(std::int64_t offset, SeekOrigin origin) override;
    void SetLength(std::int64_t length) override;

    using Stream::Read;
    using Stream::Write;
    std::int32_t Read(std::span<std::uint8_t> buffer) override;
    void Write(std::span<const std::uint8_t> buffer) override;
    std::int32_t ReadByte() override;
    void WriteByte(std::uint8_t value) override;

    // A copy of all bytes, whatever the position.
    std::vector<std::uint8_t> ToArray() const { return data_; }
    const std::vector<std::uint8_t>& Buffer() const { return data_; }

private:
    void CheckWritable() const;
    void CheckRoomFor(std::size_t count) const;
    std::vector<std::uint8_t> data_;
    std::int64_t position_ = 0;
    bool writable_ = true;
};

}  // namespace Varnok::IO
