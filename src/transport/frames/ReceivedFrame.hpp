#pragma once
// A frame as a session read it: the bytes from the start byte on, and the
// codec's frame, whose views point into them. The bytes are shared, so a body
// stream handed out by a response stays valid when the response is gone.
#include <cstdint>
#include <memory>
#include <variant>
#include <vector>

#include "transport/frames/Decoded.hpp"

namespace Varnok::Communication::Frames {

template <class Frame>
struct ReceivedFrame {
    std::shared_ptr<const std::vector<uint8_t>> Bytes;
    Frame Value;
};

// A read that got a whole frame's bytes: the frame, or why they are none.
template <class Frame>
using Received = std::variant<ReceivedFrame<Frame>, Bad>;

}  // namespace Varnok::Communication::Frames
