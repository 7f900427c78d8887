#pragma once
#include <cstdint>
#include <memory>

#include "core/io/ByteOrderCodec.hpp"
#include "core/io/StreamBase.hpp"

namespace Varnok::IO {

// A StreamBase whose multi-byte fields are in byte order O; the two orders
// are LittleEndianStream and BigEndianStream. See StreamBase.hpp for the
// ownership of the wrapped stream.
template <ByteOrderCodec::Order O>
class ByteOrderStream : public StreamBase {
public:
    static constexpr std::uint8_t Identifier = O == ByteOrderCodec::Order::LittleEndian ? 0x0F : 0xF0;

    // Shares ownership of stream; ASCII encoding.
    explicit ByteOrderStream(std::shared_ptr<Stream> stream);
    ByteOrderStream(std::shared_ptr<Stream> stream, const Text::Encoding& encoding);
    // Non-owning: the caller keeps stream alive.
    explicit ByteOrderStream(Stream& stream);
    ByteOrderStream(Stream& stream, const Text::Encoding& encoding);

    // The one-argument constructor, as a StreamBase.
    static std::shared_ptr<StreamBase> Create(std::shared_ptr<Stream> stream);

    using StreamBase::ReadUInt16;
    std::int16_t ReadInt16() override;
    std::uint16_t ReadUInt16() override;
    std::uint32_t ReadUInt24() override;
    std::int32_t ReadInt32() override;
    std::uint32_t ReadUInt32() override;
    std::int64_t ReadInt64() override;
    std::uint64_t ReadUInt64() override;
    double ReadDouble() override;
    float ReadSingle() override;
    StreamBase& WriteInt16(std::int16_t value) override;
    StreamBase& WriteUInt16(std::uint16_t value) override;
    StreamBase& WriteUInt24(std::uint32_t value) override;
    StreamBase& WriteInt32(std::int32_t value) override;
    StreamBase& WriteUInt32(std::uint32_t value) override;
    StreamBase& WriteInt64(std::int64_t value) override;
    StreamBase& WriteUInt64(std::uint64_t value) override;
    StreamBase& WriteSingle(float value) override;
    StreamBase& WriteDouble(double value) override;
};

// Both orders are built once, in ByteOrderStream.cpp.
extern template class ByteOrderStream<ByteOrderCodec::Order::LittleEndian>;
extern template class ByteOrderStream<ByteOrderCodec::Order::BigEndian>;

}  // namespace Varnok::IO
