#pragma once
// The reply of the extended infrared frame, a view over the frame as read
// (see IRResponse).
#include <cstdint>
#include <vector>

#include "transport/IRResponse.hpp"

namespace Varnok::Communication::Requests {

class ExtendedIRResponse : public detail::IRFrameResponse<Frames::ExtendedIRFrame> {
public:
    // payload: flags, message type, body, checksum (not checked). Fewer than
    // 2 bytes is an ArgumentException.
    explicit ExtendedIRResponse(std::vector<uint8_t> payload);
    // A frame as the session read it.
    explicit ExtendedIRResponse(Frame frame);

    uint8_t Flags() const { return frame_.Value.Flags; }
};

}  // namespace Varnok::Communication::Requests
