/*
 * Builds and parses the auto-sensing reply frame: header, length, an extra byte at one particular
 * length, content and a closing sum. Decode works on a buffer that may still be filling, and
 * answers with a frame, a reason for refusal or the number of bytes to wait for.
 */
#include "commands/wakeup/AutoSensingReplyCodec.hpp"

#include <numeric>
#include <string>

#include "core/Exceptions.hpp"

namespace Varnok::Ostrel::Commands {

namespace {

using Varnok::Communication::Frames::Bad;
using Varnok::Communication::Frames::NeedMore;

uint8_t Sum(uint8_t length, std::span<const uint8_t> content) {
    // The sum wraps at 256 and covers header, length and content. The extra byte of the extended
    // form is left out, in both directions.
    return std::accumulate(content.begin(), content.end(), static_cast<uint8_t>(AutoSensingReplyCodec::Header + length),
                           [](uint8_t sum, uint8_t b) { return static_cast<uint8_t>(sum + b); });
}

Bad Because(std::string_view reason) { return Bad{.Reason = std::string(reason)}; }

}  // namespace

std::vector<uint8_t> AutoSensingReplyCodec::Encode(std::span<const uint8_t> content, uint8_t highLength) {
    if (content.size() > MaxContentLength)
        throw InvalidOperationException("An auto-sensing reply holds at most 254 bytes before its sum.");
    // The length counts the sum byte too: 3 content bytes give 4.
    const auto length = static_cast<uint8_t>(content.size() + 1);
    std::vector<uint8_t> bytes{Header, length};
    if (length == ExtendedLength) bytes.push_back(highLength);
    bytes.insert(bytes.end(), content.begin(), content.end());
    bytes.push_back(Sum(length, content));
    return bytes;
}

Varnok::Communication::Frames::Decoded<AutoSensingReply> AutoSensingReplyCodec::Decode(std::span<const uint8_t> bytes) {
    if (bytes.empty()) return NeedMore{1};
    if (bytes[0] != Header) return Because(UnexpectedData);
    if (bytes.size() < 2) return NeedMore{1};
    const uint8_t length = bytes[1];
    // Refused before the arithmetic below, where length - 1 and data.back() need at least one
    // byte.
    if (length == 0) return Because(NoChecksumByte);
    const std::size_t header = length == ExtendedLength ? 3 : 2;
    const std::size_t total = header + length;
    // With a length of 4 the frame takes 2 + 4 = 6 bytes, so a buffer of 4 asks for 2 more.
    if (bytes.size() < total) return NeedMore{total - bytes.size()};
    const auto data = bytes.subspan(header, length);
    if (Sum(length, data.first(length - 1u)) != data.back()) return Because(ChecksumMismatch);
    std::optional<uint8_t> high;
    if (header == 3) high = bytes[2];
    // The data handed on still ends with the sum byte.
    return AutoSensingReply{length, high, data, total};
}

}  // namespace Varnok::Ostrel::Commands
