#include "transport/IRResponse.hpp"

#include <utility>

#include "core/Exceptions.hpp"
#include "transport/frames/FrameBodyStream.hpp"

namespace Varnok::Communication::Requests {

namespace {
IRResponse::Frame FromPayload(std::vector<uint8_t> payload) {
    auto bytes = std::make_shared<const std::vector<uint8_t>>(std::move(payload));
    const auto frame = Frames::ShortIRCodec::FromPayload(*bytes);
    if (!frame) throw ArgumentException("An IR reply needs at least its message type.", "payload");
    return IRResponse::Frame{std::move(bytes), *frame};
}
}  // namespace

IRResponse::IRResponse(std::vector<uint8_t> payload) : IRResponse(FromPayload(std::move(payload)), 0) {}

IRResponse::IRResponse(Frame frame) : IRResponse(std::move(frame), Frames::ShortIRCodec::HeaderLength) {}

IRResponse::IRResponse(Frame frame, std::size_t payloadAt) : frame_(std::move(frame)), payloadAt_(payloadAt) {}

std::shared_ptr<IO::Stream> IRResponse::GetResponseStream() const {
    return std::make_shared<Frames::FrameBodyStream>(frame_.Bytes, Body());
}

std::span<const uint8_t> IRResponse::Payload() const { return std::span(*frame_.Bytes).subspan(payloadAt_); }

}  // namespace Varnok::Communication::Requests
