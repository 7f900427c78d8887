#pragma once
// The reply of the short infrared frame, a view over the frame as read: its
// type and body are the decoded frame's, its bytes shared with every body
// stream it hands out.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "transport/IResponse.hpp"
#include "transport/frames/IRFrames.hpp"
#include "transport/frames/ReceivedFrame.hpp"

namespace Varnok::Communication::Requests {

class IRResponse : public IResponse {
public:
    using Frame = Frames::ReceivedFrame<Frames::ShortIRFrame>;

    // payload: message type, body, checksum (not checked). An empty payload
    // is an ArgumentException.
    explicit IRResponse(std::vector<uint8_t> payload);
    explicit IRResponse(Frame frame);

    uint8_t MessageType() const override { return frame_.Value.Type; }
    // The body alone: without the type byte and the checksum. It shares the
    // reply's bytes and outlives the reply.
    std::shared_ptr<IO::Stream> GetResponseStream() const override;

    std::span<const uint8_t> Body() const { return frame_.Value.Body; }
    // Type, body and checksum.
    std::span<const uint8_t> Payload() const;

private:
    IRResponse(Frame frame, std::size_t payloadAt);

    Frame frame_;
    std::size_t payloadAt_;
};

}  // namespace Varnok::Communication::Requests
