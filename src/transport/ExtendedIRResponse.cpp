#include "transport/ExtendedIRResponse.hpp"

#include <utility>

#include "core/Exceptions.hpp"
#include "transport/frames/FrameBodyStream.hpp"

namespace Varnok::Communication::Requests {

namespace {
ExtendedIRResponse::Frame FromPayload(std::vector<uint8_t> payload) {
    auto bytes = std::make_shared<const std::vector<uint8_t>>(std::move(payload));
    const auto frame = Frames::ExtendedIRCodec::FromPayload(*bytes);
    if (!frame) throw ArgumentException("An extended IR reply needs at least its flags and message type.", "payload");
    return ExtendedIRResponse::Frame{std::move(bytes), *frame};
}
}  // namespace

ExtendedIRResponse::ExtendedIRResponse(std::vector<uint8_t> payload)
    : ExtendedIRResponse(FromPayload(std::move(payload)), 0) {}

ExtendedIRResponse::ExtendedIRResponse(Frame frame)
    : ExtendedIRResponse(std::move(frame), Frames::ExtendedIRCodec::HeaderLength) {}

ExtendedIRResponse::ExtendedIRResponse(Frame frame, std::size_t payloadAt)
    : frame_(std::move(frame)), payloadAt_(payloadAt) {}

std::shared_ptr<IO::Stream> ExtendedIRResponse::GetResponseStream() const {
    return std::make_shared<Frames::FrameBodyStream>(frame_.Bytes, Body());
}

std::span<const uint8_t> ExtendedIRResponse::Payload() const { return std::span(*frame_.Bytes).subspan(payloadAt_); }

}  // namespace Varnok::Communication::Requests
