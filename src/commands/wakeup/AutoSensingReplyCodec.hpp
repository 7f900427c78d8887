#pragma once
// The answer to the auto-sensing burst, encoded and decoded without a channel:
//   0x4B, L, [a high length byte when L is 4, not summed], L bytes
// whose last is the low byte of 0x4B + L + the L - 1 bytes before it. L of 3
// is a short reply (type, body, sum), any other an extended one (flags, type,
// body, sum).
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "transport/frames/Decoded.hpp"

namespace Varnok::Ostrel::Commands {

// Data views the decoded bytes and lives as long as they do.
struct AutoSensingReply {
    uint8_t Length;
    // The high length byte an extended length carries; none for other lengths.
    std::optional<uint8_t> HighLength;
    // The L bytes after the length field, the checksum last.
    std::span<const uint8_t> Data;
    std::size_t Consumed;

    bool IsShort() const { return Length == AutoSensingReply::ShortLength; }
    static constexpr uint8_t ShortLength = 3;
};

struct AutoSensingReplyCodec {
    using Frame = AutoSensingReply;
    static constexpr uint8_t Header = 0x4B;
    static constexpr uint8_t ExtendedLength = 4;
    static constexpr std::size_t MaxContentLength = 0xFF - 1;

    // The reasons Decode gives, in the system's own words.
    static constexpr std::string_view UnexpectedData =
        "Unexpected data stream encountered  Please ensure the correct com port is selected for the IR Programming "
        "Cable";
    static constexpr std::string_view ChecksumMismatch = "Wakeup checksum mismatch";
    static constexpr std::string_view NoChecksumByte = "Wakeup reply has no checksum byte";

    // content: the L - 1 bytes before the sum. Beyond MaxContentLength: an
    // InvalidOperationException (the length byte would wrap).
    static std::vector<uint8_t> Encode(std::span<const uint8_t> content, uint8_t highLength = 0);
    // Bytes from the start byte on: NeedMore until the whole reply is there,
    // Bad for another first byte, a length of 0 or a checksum mismatch.
    static Varnok::Communication::Frames::Decoded<AutoSensingReply> Decode(std::span<const uint8_t> bytes);
};

}  // namespace Varnok::Ostrel::Commands
