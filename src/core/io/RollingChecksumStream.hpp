#pragma once
// The 8-bit additive checksum of the infrared frames, computed while a frame is
// written: every byte written is kept in an in-memory stream and added to
// CheckSum(); WriteCheckSum() appends the low byte of the sum and restarts it.
#include <cstdint>
#include <span>
#include <vector>

#include "core/io/MemoryStream.hpp"
#include "core/io/Stream.hpp"

namespace Varnok::IO {

class RollingChecksumStream : public Stream {
public:
    RollingChecksumStream() = default;

    // Sum of the byte values written since construction, the last WriteCheckSum or the last Flush.
    std::int32_t CheckSum() const { return checkSum_; }

    // Appends the low 8 bits of CheckSum() (through WriteByte), then sets CheckSum() to 0.
    void WriteCheckSum();
    // All bytes written.
    std::vector<std::uint8_t> ToArray() const { return wrapped_.ToArray(); }
    // Flushes the inner stream and sets CheckSum() to 0; writes nothing.
    void Flush() override;

    using Stream::Read;
    using Stream::Write;
    void WriteByte(std::uint8_t value) override;
    void Write(std::span<const std::uint8_t> buffer) override;

    // Passed to the inner stream unchanged (reading starts where the last write left the position).
    std::int32_t Read(std::span<std::uint8_t> buffer) override { return wrapped_.Read(buffer); }
    std::int32_t ReadByte() override { return wrapped_.ReadByte(); }
    bool CanRead() const override { return wrapped_.CanRead(); }
    bool CanSeek() const override { return wrapped_.CanSeek(); }
    bool CanWrite() const override { return wrapped_.CanWrite(); }
    std::int64_t Length() const override { return wrapped_.Length(); }
    std::int64_t Position() const override { return wrapped_.Position(); }
    void SetPosition(std::int64_t position) override { wrapped_.SetPosition(position); }
    std::int64_t Seek(std::int64_t offset, SeekOrigin origin) override { return wrapped_.Seek(offset, origin); }
    void SetLength(std::int64_t length) override { wrapped_.SetLength(length); }

private:
    void Add(std::uint8_t value) {
        checkSum_ = static_cast<std::int32_t>(static_cast<std::uint32_t>(checkSum_) + value);
    }
    MemoryStream wrapped_;
    std::int32_t checkSum_ = 0;
};

}  // namespace Varnok::IO
