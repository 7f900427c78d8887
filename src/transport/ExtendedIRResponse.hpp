#pragma once
// The reply of the extended infrared frame, a view over the frame as read
// (see IRResponse).
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "transport/IResponse.hpp"
#include "transport/frames/IRFrames.hpp"
#include "transport/frames/ReceivedFrame.hpp"

namespace Varnok::Communication::Requests {

class ExtendedIRResponse : public IResponse {
public:
    using Frame = Frames::ReceivedFrame<Frames::ExtendedIRFrame>;

    // payload: flags, message type, body, checksum (not checked). Fewer than
    // 2 bytes is an ArgumentException.
    explicit ExtendedIRResponse(std::vector<uint8_t> payload);
    explicit ExtendedIRResponse(Frame frame);

    uint8_t Flags() const { return frame_.Value.Flags; }
    uint8_t MessageType() const override { return frame_.Value.Type; }
    // The body alone: without the flags, the type byte and the checksum. It
    // shares the reply's bytes and outlives the reply.
    std::shared_ptr<IO::Stream> GetResponseStream() const override;

    std::span<const uint8_t> Body() const { return frame_.Value.Body; }
    // Flags, type, body and checksum.
    std::span<const uint8_t> Payload() const;

private:
    ExtendedIRResponse(Frame frame, std::size_t payloadAt);

    Frame frame_;
    std::size_t payloadAt_;
};

}  // namespace Varnok::Communication::Requests
