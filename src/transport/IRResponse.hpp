#pragma once
// The replies of the infrared frames, views over the frame as read: type and
// body are the decoded frame's, the bytes shared with every body stream a
// reply hands out, so a stream stays valid when its reply is gone.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <utility>
#include <vector>

#include "transport/IResponse.hpp"
#include "transport/frames/FrameBodyStream.hpp"
#include "transport/frames/IRFrames.hpp"
#include "transport/frames/ReceivedFrame.hpp"

namespace Varnok::Communication::Requests {

namespace detail {

template <class CodecFrame>
class IRFrameResponse : public IResponse {
public:
    using Frame = Frames::ReceivedFrame<CodecFrame>;

    uint8_t MessageType() const override { return frame_.Value.Type; }
    // The body alone: without (the flags,) the type byte and the checksum.
    std::shared_ptr<IO::Stream> GetResponseStream() const override {
        return std::make_shared<Frames::FrameBodyStream>(frame_.Bytes, Body());
    }

    std::span<const uint8_t> Body() const { return frame_.Value.Body; }
    // Everything after the length field: (flags,) type, body and checksum.
    std::span<const uint8_t> Payload() const { return std::span(*frame_.Bytes).subspan(payloadAt_); }

protected:
    // payloadAt: where the payload starts in the frame's bytes.
    IRFrameResponse(Frame frame, std::size_t payloadAt) : frame_(std::move(frame)), payloadAt_(payloadAt) {}

    Frame frame_;

private:
    std::size_t payloadAt_;
};

}  // namespace detail

class IRResponse : public detail::IRFrameResponse<Frames::ShortIRFrame> {
public:
    // payload: message type, body, checksum (not checked). An empty payload
    // is an ArgumentException.
    explicit IRResponse(std::vector<uint8_t> payload);
    // A frame as the session read it.
    explicit IRResponse(Frame frame);
};

}  // namespace Varnok::Communication::Requests
