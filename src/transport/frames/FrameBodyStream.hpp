#pragma once
// A read-only stream over part of a received frame's bytes, sharing them
// rather than copying: what a response hands out as its body stream. Seeking
// and reading behave as on a read-only MemoryStream.
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "core/io/Stream.hpp"

namespace Varnok::Communication::Frames {

class FrameBodyStream final : public IO::Stream {
public:
    // body must lie within *bytes.
    FrameBodyStream(std::shared_ptr<const std::vector<uint8_t>> bytes, std::span<const uint8_t> body);

    bool CanRead() const override { return true; }
    bool CanSeek() const override { return true; }
    bool CanWrite() const override { return false; }

    std::int64_t Length() const override { return static_cast<std::int64_t>(body_.size()); }
    std::int64_t Position() const override { return position_; }
    void SetPosition(std::int64_t position) override;
    std::int64_t Seek(std::int64_t offset, IO::SeekOrigin origin) override;
    void SetLength(std::int64_t length) override;

    using Stream::Read;
    using Stream::Write;
    std::int32_t Read(std::span<std::uint8_t> buffer) override;
    void Write(std::span<const std::uint8_t> buffer) override;
    std::int32_t ReadByte() override;
    void WriteByte(std::uint8_t value) override;

private:
    std::shared_ptr<const std::vector<uint8_t>> bytes_;
    std::span<const uint8_t> body_;
    std::int64_t position_ = 0;
};

}  // namespace Varnok::Communication::Frames
