// A profile frame straight from a Vor endpoint: the CRC check and the parse
// must end in reads or a clear error, never read past the frame, and keep
// every accumulated reading within the roll-over.
// Bytes 0-1 the interval, 2-4 the roll-over, 5 the index offset; the rest the frame.
#include <cstddef>
#include <cstdint>
#include <span>

#include "core/DateTime.hpp"
#include "core/Exceptions.hpp"
#include "endpoint/vor/VorFrames.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace Varnok::Communication::Teskar::Vor;
    if (size < 6 || size > 4096) return 0;
    const auto interval = static_cast<uint16_t>(data[0] | data[1] << 8);
    const int32_t rollOver = static_cast<int32_t>(data[2] | data[3] << 8 | data[4] << 16);
    const int32_t indexOffset = data[5];
    const std::span<const uint8_t> frame(data + 6, size - 6);
    try {
        (void)VorProfileFrameCodec::CheckCRC(frame);
        (void)VorProfileFrameCodec::StartingRead(frame);
        const auto reads = VorProfileFrameCodec::Parse(
            frame, interval, Varnok::DateTime(2026, 1, 1, 0, 0, 0, 0, Varnok::DateTimeKind::Utc), rollOver,
            indexOffset);
        if (static_cast<int32_t>(reads.size()) > VorProfileFrameCodec::FrameLength(frame)) __builtin_trap();
        for (std::size_t i = 1; i < reads.size(); ++i) {
            const auto& read = reads[i];
            if (read.Valid && (!read.FullReading || static_cast<int64_t>(*read.FullReading) >= rollOver))
                __builtin_trap();
            if (!read.Valid && read.FullReading) __builtin_trap();
        }
    } catch (const Varnok::Exception&) {
    }
    return 0;
}
