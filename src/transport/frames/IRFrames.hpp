#pragma once
// The two infrared frame families, encoded and decoded without any channel.
//   short:    start, L (1 byte),               type, body (L - 2), sum
//   extended: start, L (2 bytes, low first),   flags, type, body (L - 3), sum
// L counts every byte after the length field; the sum is the low byte of the
// sum of every byte before it.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "transport/frames/Decoded.hpp"

namespace Varnok::Communication::Frames {

// Body views point into the decoded bytes and live as long as they do.
struct ShortIRFrame {
    uint8_t Type;
    std::span<const uint8_t> Body;
    std::size_t Consumed;
};

struct ExtendedIRFrame {
    uint8_t Flags;
    uint8_t Type;
    std::span<const uint8_t> Body;
    std::size_t Consumed;
};

// What the infrared sessions report: silence is a time-out (retried), the
// length field is read byte by byte.
inline constexpr SessionTexts IRSessionTexts(std::size_t lengthFieldEnd) {
    return SessionTexts{
        nullptr,
        "Unexpected data stream encountered. Please ensure the correct com port is selected for the IR head",
        lengthFieldEnd,
        "Unexpected serial port end of stream while reading Length",
        "Unexpected serial port end of stream while reading Payload",
    };
}

// Decode takes bytes from the start byte on (the session searches for it) and
// reports a wrong first byte, a length too small for the fixed fields and a
// checksum mismatch as Bad, with the texts the exchange raises.
struct ShortIRCodec {
    using Frame = ShortIRFrame;
    // Start byte and length byte.
    static constexpr std::size_t HeaderLength = 2;
    static constexpr std::size_t MaxBodyLength = 0xFF - 2;
    static constexpr SessionTexts Texts = IRSessionTexts(HeaderLength);

    // A body beyond MaxBodyLength is an InvalidOperationException: the length
    // byte would wrap and the device would read another frame.
    static std::vector<uint8_t> Encode(uint8_t header, uint8_t type, std::span<const uint8_t> body);
    static Decoded<ShortIRFrame> Decode(uint8_t header, std::span<const uint8_t> bytes);
    // The frame of a payload given whole (type, body, checksum), as a wake-up
    // receives it; the checksum is not checked, and a payload without room
    // for it has no body. None without a type byte.
    static std::optional<ShortIRFrame> FromPayload(std::span<const uint8_t> payload);
};

struct ExtendedIRCodec {
    using Frame = ExtendedIRFrame;
    static constexpr std::size_t HeaderLength = 3;
    static constexpr std::size_t MaxBodyLength = 0xFFFF - 3;
    static constexpr SessionTexts Texts = IRSessionTexts(HeaderLength);

    static std::vector<uint8_t> Encode(uint8_t header, uint8_t flags, uint8_t type, std::span<const uint8_t> body);
    static Decoded<ExtendedIRFrame> Decode(uint8_t header, std::span<const uint8_t> bytes);
    // As ShortIRCodec::FromPayload: flags, type, body, checksum.
    static std::optional<ExtendedIRFrame> FromPayload(std::span<const uint8_t> payload);
};

}  // namespace Varnok::Communication::Frames
