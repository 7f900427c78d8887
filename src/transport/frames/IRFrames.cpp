/*
 * Builds checksummed infrared frames from a body and reads received bytes back, for a one-byte and
 * a two-byte length field. Both codecs hand a Layout to shared helpers, so a change to a helper
 * changes both families. Decode has DecodePayload check start byte, length and checksum in that
 * order, then ToFrame splits the checked payload into fields. FromPayload starts from a bare
 * payload and takes the body's bounds from BodyOfPayload. Nothing is kept between calls, so after
 * NeedMore the caller passes the frame again from its start byte.
 */
#include "transport/frames/IRFrames.hpp"

#include <fmt/format.h>

#include <initializer_list>
#include <numeric>
#include <string>

#include "core/Exceptions.hpp"

namespace Varnok::Communication::Frames {

namespace {

using Bytes = std::span<const uint8_t>;

// What tells the two families apart on the wire.
struct Layout {
    std::size_t lengthBytes;
    // Fixed payload bytes: (flags,) type and the checksum.
    std::size_t minLength;
    // The length field's maximum less minLength, so the length computed in EncodeFrame still fits:
    // 255 - 2 = 253, or 65535 - 3 = 65532.
    std::size_t maxBody;
    const char* article;  // "a short", "an extended"
    const char* tooShort;
};

constexpr Layout kShort{1, 2, ShortIRCodec::MaxBodyLength, "a short", "Invalid IR reply length "};
constexpr Layout kExtended{2, 3, ExtendedIRCodec::MaxBodyLength, "an extended", "Invalid extended IR reply length "};

uint32_t Sum(Bytes bytes) { return std::accumulate(bytes.begin(), bytes.end(), 0u); }

std::vector<uint8_t> EncodeFrame(const Layout& layout, uint8_t header, std::initializer_list<uint8_t> fixed,
                                 Bytes body) {
    if (body.size() > layout.maxBody)
        throw InvalidOperationException(
            fmt::format("The request body of {} bytes does not fit {} IR frame (at most {} bytes).", body.size(),
                        layout.article, layout.maxBody));
    // The 1 is the checksum. A short frame with a 3-byte body has length 1 + 3 + 1 = 5 and takes 7
    // bytes in all.
    const std::size_t length = fixed.size() + body.size() + 1;
    std::vector<uint8_t> frame;
    frame.reserve(1 + layout.lengthBytes + length);
    frame.push_back(header);
    // Low byte first: an extended length of 0x0123 goes out as 0x23, 0x01.
    for (std::size_t i = 0; i < layout.lengthBytes; ++i) frame.push_back(static_cast<uint8_t>(length >> (8 * i)));
    frame.insert(frame.end(), fixed.begin(), fixed.end());
    frame.insert(frame.end(), body.begin(), body.end());
    // Has to come last, as the sum covers the header and the length field too.
    frame.push_back(static_cast<uint8_t>(Sum(frame)));
    return frame;
}

// The faults, out of line: a reply is decoded once per read, and the texts
// would otherwise keep the common path from being inlined.
[[gnu::noinline]] Bad WrongStartByte() { return Bad{FrameFault::WrongStartByte, ShortIRCodec::Texts.OtherBytes}; }

[[gnu::noinline]] Bad ImpossibleLength(const Layout& layout, std::size_t length) {
    return Bad{FrameFault::ImpossibleLength, layout.tooShort + std::to_string(length)};
}

[[gnu::noinline]] Bad ChecksumMismatch(uint32_t sum, uint8_t received) {
    return Bad{FrameFault::ChecksumMismatch,
               fmt::format("Checksum Mismatch (Calculated = {}, Received = {})", sum, received)};
}

// The checked payload (everything after the length field), in place of a frame.
Decoded<Bytes> DecodePayload(const Layout& layout, uint8_t header, Bytes bytes) {
    const std::size_t headerLength = 1 + layout.lengthBytes;
    if (bytes.empty()) return NeedMore{headerLength};
    // Checked before more bytes are asked for, so a wrong start byte shows on the first byte
    // alone.
    if (bytes[0] != header) return WrongStartByte();
    if (bytes.size() < headerLength) return NeedMore{headerLength - bytes.size()};

    std::size_t length = 0;
    for (std::size_t i = 0; i < layout.lengthBytes; ++i) length |= std::size_t{bytes[1 + i]} << (8 * i);
    // Past this point the payload holds its fixed bytes and checksum, so the size subtractions in
    // the Decode lambdas cannot wrap below zero.
    if (length < layout.minLength) return ImpossibleLength(layout, length);
    const std::size_t total = headerLength + length;
    if (bytes.size() < total) return NeedMore{total - bytes.size()};

    const uint32_t sum = Sum(bytes.first(total - 1));
    const uint8_t received = bytes[total - 1];
    // Only the low byte counts: a sum of 0x12C matches a received 0x2C. The fault text prints the
    // full sum.
    if (static_cast<uint8_t>(sum) != received) return ChecksumMismatch(sum, received);
    return bytes.subspan(headerLength, length);
}

// (Flags and) type first, checksum last when there is room for it.
std::optional<Bytes> BodyOfPayload(const Layout& layout, Bytes payload) {
    const std::size_t fixed = layout.minLength - 1;
    if (payload.size() < fixed) return std::nullopt;
    // The test keeps the subtraction from wrapping when only the fixed bytes are there. A short
    // payload of one or two bytes has an empty body, one of five has three.
    return payload.subspan(fixed, payload.size() > fixed ? payload.size() - fixed - 1 : 0);
}

template <class Frame, class MakeFrame>
Decoded<Frame> ToFrame(Decoded<Bytes> decoded, MakeFrame make) {
    if (const auto* payload = std::get_if<Bytes>(&decoded)) return make(*payload);
    if (const auto* more = std::get_if<NeedMore>(&decoded)) return *more;
    return std::get<Bad>(std::move(decoded));
}

}  // namespace

std::vector<uint8_t> ShortIRCodec::Encode(uint8_t header, uint8_t type, std::span<const uint8_t> body) {
    return EncodeFrame(kShort, header, {type}, body);
}

Decoded<ShortIRFrame> ShortIRCodec::Decode(uint8_t header, std::span<const uint8_t> bytes) {
    return ToFrame<ShortIRFrame>(DecodePayload(kShort, header, bytes), [](Bytes payload) {
        return ShortIRFrame{payload[0], payload.subspan(1, payload.size() - 2), HeaderLength + payload.size()};
    });
}

std::optional<ShortIRFrame> ShortIRCodec::FromPayload(std::span<const uint8_t> payload) {
    const auto body = BodyOfPayload(kShort, payload);
    if (!body) return std::nullopt;
    // Consumed is the payload alone here, as no start byte or length field came with it.
    return ShortIRFrame{payload[0], *body, payload.size()};
}

std::vector<uint8_t> ExtendedIRCodec::Encode(uint8_t header, uint8_t flags, uint8_t type,
                                             std::span<const uint8_t> body) {
    return EncodeFrame(kExtended, header, {flags, type}, body);
}

Decoded<ExtendedIRFrame> ExtendedIRCodec::Decode(uint8_t header, std::span<const uint8_t> bytes) {
    return ToFrame<ExtendedIRFrame>(DecodePayload(kExtended, header, bytes), [](Bytes payload) {
        return ExtendedIRFrame{payload[0], payload[1], payload.subspan(2, payload.size() - 3),
                               HeaderLength + payload.size()};
    });
}

std::optional<ExtendedIRFrame> ExtendedIRCodec::FromPayload(std::span<const uint8_t> payload) {
    const auto body = BodyOfPayload(kExtended, payload);
    if (!body) return std::nullopt;
    return ExtendedIRFrame{payload[0], payload[1], *body, payload.size()};
}

}  // namespace Varnok::Communication::Frames
