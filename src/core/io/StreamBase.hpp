#pragma once
// The binary reader/writer every device protocol reads and writes its frames
// and records with: integers of 8 to 64 bits, IEEE-754 floats, NUL-terminated
// strings, raw blocks and seeking over a seekable byte stream, in a byte order
// fixed by the subclass (LittleEndianStream, BigEndianStream).
//
// Ownership of the underlying stream: a StreamBase never closes or disposes
// the stream it wraps. In C++ it holds it through std::shared_ptr<Stream>:
//   - constructed from a std::shared_ptr<Stream> it shares ownership, so the
//     stream lives at least as long as the StreamBase (the usual form:
//     auto ms = std::make_shared<MemoryStream>(); LittleEndianStream s(ms););
//   - constructed from a Stream& it keeps a non-owning shared_ptr (no-op
//     deleter): the caller must keep the stream alive while the StreamBase is used.
//
// End of data: no read fails. The underlying single-byte read gives -1 past
// the end and the integer reads use that -1 as if it were the byte (each
// missing byte sets every bit from its place upwards in the working width:
// an empty stream reads 0xFFFF as a 16-bit value); float reads take 0xFF for a
// missing byte; ReadByte gives 0xFF, ReadSByte -1; Read(count) always returns
// count bytes (zeros past what was available). Check HasData first when it matters.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/io/Stream.hpp"
#include "core/text/Encoding.hpp"

namespace Varnok::IO {

class StreamBase {
public:
    virtual ~StreamBase() = default;
    StreamBase(const StreamBase&) = delete;
    StreamBase& operator=(const StreamBase&) = delete;

    // The stream read and written (not owned in the sense of being closed by this object).
    Stream& BaseStream() const { return *baseStream_; }
    // The same stream as the shared pointer held (non-owning when built over a Stream&).
    const std::shared_ptr<Stream>& BaseStreamPtr() const { return baseStream_; }
    // Encoding of strings; 7-bit ASCII unless the constructor was given another.
    const Text::Encoding& Encoding() const { return *encoding_; }
    // Byte-order tag: 0x0F little-endian, 0xF0 big-endian.
    std::uint8_t StreamIdentifier() const { return streamIdentifier_; }

    // ---- byte-order dependent operations ----
    virtual std::int16_t ReadInt16() = 0;
    virtual std::uint16_t ReadUInt16() = 0;
    virtual std::uint32_t ReadUInt24() = 0;
    virtual std::int32_t ReadInt32() = 0;
    virtual std::uint32_t ReadUInt32() = 0;
    virtual std::int64_t ReadInt64() = 0;
    virtual std::uint64_t ReadUInt64() = 0;
    virtual double ReadDouble() = 0;
    virtual float ReadSingle() = 0;
    virtual StreamBase& WriteInt16(std::int16_t value) = 0;
    virtual StreamBase& WriteUInt16(std::uint16_t value) = 0;
    // Writes the low 24 bits; bits 24-31 are dropped.
    virtual StreamBase& WriteUInt24(std::uint32_t value) = 0;
    virtual StreamBase& WriteInt32(std::int32_t value) = 0;
    virtual StreamBase& WriteUInt32(std::uint32_t value) = 0;
    virtual StreamBase& WriteInt64(std::int64_t value) = 0;
    virtual StreamBase& WriteUInt64(std::uint64_t value) = 0;
    virtual StreamBase& WriteSingle(float value) = 0;
    virtual StreamBase& WriteDouble(double value) = 0;

    // ---- shared by both byte orders ----
    // True when Position + length <= Length of the base stream.
    bool HasData(std::int32_t length) const;
    // Bytes that value followed by one NUL take in Encoding (what WriteString writes).
    std::int32_t GetStringLength(std::string_view value) const;

    // One read of the base stream into buffer[offset, offset + count); the count read.
    std::int32_t Read(std::span<std::uint8_t> buffer, std::int32_t offset, std::int32_t count);
    // A new array of exactly count bytes filled by one read (a short read leaves zeros at the end).
    std::vector<std::uint8_t> Read(std::int32_t count);
    // Low 8 bits of one byte read (0xFF at the end of data).
    std::uint8_t ReadByte();
    // The same byte as signed (-1 at the end of data).
    std::int8_t ReadSByte();
    // size 1: one byte zero-extended; size 2: ReadUInt16() in this stream's byte order;
    // any other size: ArgumentOutOfRangeException "size has to be a value of 1 or 2 bytes".
    std::uint16_t ReadUInt16(std::uint16_t size);
    // The text up to its NUL terminator: StreamExtensions::ReadString(BaseStream(), Encoding()).
    std::string ReadString();
    // The rest of the stream as text: StreamExtensions::ReadStringToEnd(BaseStream(), Encoding()).
    std::string ReadStringToEnd();

    // Moves by offset relative to the current position.
    StreamBase& Seek(std::int64_t offset);
    StreamBase& Seek(std::int64_t offset, SeekOrigin origin);
    StreamBase& SeekToBeginning();

    StreamBase& Write(std::span<const std::uint8_t> data);
    StreamBase& Write(const std::vector<std::uint8_t>& data) { return Write(std::span<const std::uint8_t>(data)); }
    StreamBase& Write(std::span<const std::uint8_t> data, std::int32_t offset, std::int32_t count);
    StreamBase& WriteByte(std::uint8_t value);
    // The encoding of value followed by one NUL; std::nullopt writes the NUL alone.
    StreamBase& WriteString(std::optional<std::string_view> value);
    // As WriteString(value) after cutting value to its first `length` characters
    // (characters, not bytes) when it is longer.
    StreamBase& WriteString(std::optional<std::string_view> value, std::int32_t length);

protected:
    StreamBase(std::shared_ptr<Stream> stream, const Text::Encoding& encoding, std::uint8_t streamIdentifier);
    // Non-owning: the caller keeps stream alive.
    StreamBase(Stream& stream, const Text::Encoding& encoding, std::uint8_t streamIdentifier);

    void SetBaseStream(std::shared_ptr<Stream> stream);
    void SetEncoding(const Text::Encoding& encoding) { encoding_ = &encoding; }
    void SetStreamIdentifier(std::uint8_t value) { streamIdentifier_ = value; }

    // The single-byte read of the base stream as an integer (-1 at the end).
    std::int32_t RawByte() { return baseStream_->ReadByte(); }

private:
    std::shared_ptr<Stream> baseStream_;
    const Text::Encoding* encoding_;
    std::uint8_t streamIdentifier_;
};

// A stream factory: LittleEndianStream::Create or BigEndianStream::Create, for
// callers that choose the byte order at run time.
using StreamFactory = std::function<std::shared_ptr<StreamBase>(std::shared_ptr<Stream>)>;

}  // namespace Varnok::IO
