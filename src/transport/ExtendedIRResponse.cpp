/*
 * Builds a reply either from a bare payload, parsed here, or from a frame already decoded, and
 * tells the base where the payload begins in the bytes it holds.
 */
#include "transport/ExtendedIRResponse.hpp"

#include <utility>

#include "core/Exceptions.hpp"

namespace Varnok::Communication::Requests {

namespace {
ExtendedIRResponse::Frame FromPayload(std::vector<uint8_t> payload) {
    auto frame =
        Frames::ReceiveWhole<Frames::ExtendedIRFrame>(std::move(payload), &Frames::ExtendedIRCodec::FromPayload);
    if (!frame) throw ArgumentException("An extended IR reply needs at least its flags and message type.", "payload");
    return std::move(*frame);
}
}  // namespace

// Offset 0, as these bytes already begin with the flags.
ExtendedIRResponse::ExtendedIRResponse(std::vector<uint8_t> payload)
    : IRFrameResponse(FromPayload(std::move(payload)), 0) {}

// The bytes still hold the start byte and length, so Payload() skips the header.
ExtendedIRResponse::ExtendedIRResponse(Frame frame)
    : IRFrameResponse(std::move(frame), Frames::ExtendedIRCodec::HeaderLength) {}

}  // namespace Varnok::Communication::Requests
