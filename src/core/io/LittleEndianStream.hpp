#pragma once
#include <cstdint>
#include <memory>

#include "core/io/StreamBase.hpp"

namespace Varnok::IO {

// Multi-byte fields least significant byte first; StreamIdentifier 0x0F.
// See StreamBase.hpp for the ownership of the wrapped stream.
class LittleEndianStream : public StreamBase {
public:
    static constexpr std::uint8_t Identifier = 0x0F;

    // Shares ownership of stream; ASCII encoding.
    explicit LittleEndianStream(std::shared_ptr<Stream> stream);
    LittleEndianStream(std::shared_ptr<Stream> stream, const Text::Encoding& encoding);
    // Non-owning: the caller keeps stream alive.
    explicit LittleEndianStream(Stream& stream);
    LittleEndianStream(Stream& stream, const Text::Encoding& encoding);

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

}  // namespace Varnok::IO
