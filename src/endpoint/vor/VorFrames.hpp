#pragma once
// The Vor edition's infrared frames, encoded and decoded without any channel.
//   request:   87, CRC high, CRC low, type, payload      (CRC-16 "Vor" over type and payload)
//   fixed:     78, N bytes                               (N fixed by the request; unchecked)
//   variable:  78, 2 bytes, L, L bytes                   (a profile frame: the 2 bytes are its CRC)
//   profile:   CRC high, CRC low, L, u16 starting read, u32 first read, 3-byte records
// The profile frame codec also turns a frame into its reads. Kept with the
// endpoint rather than the transport: only the Vor edition speaks it.
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "core/DateTime.hpp"
#include "endpoint/zel/history/TeskarProfileRead.hpp"
#include "transport/frames/Decoded.hpp"

namespace Varnok::Communication::Teskar::Vor {

using Communication::Frames::Bad;
using Communication::Frames::Decoded;
using Communication::Frames::FrameFault;
using Communication::Frames::NeedMore;

// CRC-16 "Vor" (CRC-16/EN-13757) of the bytes.
std::uint16_t VorCrc(std::span<const std::uint8_t> bytes);

struct VorRequestCodec {
    static constexpr std::uint8_t RequestHeader = 0x87;
    // Where the CRC (high byte first) and the payload are in the frame.
    static constexpr std::size_t CrcOffset = 1;
    static constexpr std::size_t CrcLength = 2;
    static constexpr std::size_t PayloadOffset = 4;

    static std::vector<std::uint8_t> Encode(std::uint8_t messageType, std::span<const std::uint8_t> payload);
};

// What follows the reply start byte; a view into the decoded bytes.
struct VorReply {
    std::span<const std::uint8_t> Payload;
    std::size_t Consumed;
};

// What the Vor sessions report; the start byte is searched for (and the rest
// awaited) for up to 2000 ms.
inline constexpr Communication::Frames::SessionTexts VorSessionTexts{
    "Serial port stream ended before a start byte was recieved",
    "Unexpected data stream encountered",
    0,
    nullptr,
    "Serial port stream ended while reading a reply",
};

// The reply codecs take the bytes from the start byte on (the session
// searches for it); a first byte other than `header` is Bad.
struct VorFixedReplyCodec {
    using Frame = VorReply;
    static constexpr std::uint8_t ResponseHeader = 0x78;
    static constexpr const Communication::Frames::SessionTexts& Texts = VorSessionTexts;

    // What the request fixes: the bytes after the start byte.
    std::size_t PayloadLength = 0;

    static Decoded<VorReply> Decode(std::uint8_t header, std::size_t payloadLength,
                                    std::span<const std::uint8_t> bytes);
    Decoded<VorReply> Decode(std::uint8_t header, std::span<const std::uint8_t> bytes) const {
        return Decode(header, PayloadLength, bytes);
    }
};

struct VorVariableReplyCodec {
    using Frame = VorReply;
    static constexpr std::uint8_t ResponseHeader = 0x78;
    static constexpr const Communication::Frames::SessionTexts& Texts = VorSessionTexts;
    // The two leading bytes and the length byte.
    static constexpr std::size_t FixedLength = 3;

    static Decoded<VorReply> Decode(std::uint8_t header, std::span<const std::uint8_t> bytes);
};

// One frame of the profile download, as the variable reader returns it
// (without the start byte), and the codec the download reads frames with.
// Reads count backwards from the newest (1).
struct VorProfileFrameCodec {
    static constexpr std::size_t FirstReadOffset = 5;
    static constexpr std::size_t RecordOffset = 9;
    static constexpr std::uint32_t Gap = 0xFFFFFF;

    using Frame = VorReply;
    static constexpr const Communication::Frames::SessionTexts& Texts = VorSessionTexts;

    // A variable-length reply whose payload passes CheckCRC; one that does
    // not is Bad (CrcMismatch), once all its bytes are in.
    static Decoded<VorReply> Decode(std::uint8_t header, std::span<const std::uint8_t> bytes);
    // The CRC of bytes 2 on against bytes 0 and 1, high first; false for fewer than 3 bytes.
    static bool CheckCRC(std::span<const std::uint8_t> frame);
    // u16 at bytes 3..4; 0 when the frame ends before them.
    static std::uint16_t StartingRead(std::span<const std::uint8_t> frame);
    // Reads the length byte announces: (L - 6) / 3 + 1, none below 6.
    static std::int32_t FrameLength(std::span<const std::uint8_t> frame);

    // The frame's reads. Dates lie `interval` minutes apart back from
    // timeBase, read number n at timeBase - interval * (indexOffset + n - 1).
    // Deltas accumulate on the first read and wrap at rollOver; a rollOver of
    // 0 or less is an ArgumentOutOfRangeException. A frame of 8 bytes or
    // fewer has no reads.
    static std::vector<TeskarProfileRead> Parse(std::span<const std::uint8_t> frame, std::uint16_t interval,
                                                const DateTime& timeBase, std::int32_t rollOver,
                                                std::int32_t indexOffset);
};

}  // namespace Varnok::Communication::Teskar::Vor
