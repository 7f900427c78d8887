/*
 * Turns a bare payload or a decoded frame into the short reply; the two routes differ in where the
 * payload starts within the bytes kept.
 */
#include "transport/IRResponse.hpp"

#include <utility>

#include "core/Exceptions.hpp"

namespace Varnok::Communication::Requests {

namespace {
IRResponse::Frame FromPayload(std::vector<uint8_t> payload) {
    auto frame = Frames::ReceiveWhole<Frames::ShortIRFrame>(std::move(payload), &Frames::ShortIRCodec::FromPayload);
    // Thrown before the base is constructed, so no reply exists without a type byte.
    if (!frame) throw ArgumentException("An IR reply needs at least its message type.", "payload");
    return std::move(*frame);
}
}  // namespace

// Nothing precedes the type byte here, hence offset 0.
IRResponse::IRResponse(std::vector<uint8_t> payload) : IRFrameResponse(FromPayload(std::move(payload)), 0) {}

IRResponse::IRResponse(Frame frame) : IRFrameResponse(std::move(frame), Frames::ShortIRCodec::HeaderLength) {}

}  // namespace Varnok::Communication::Requests
