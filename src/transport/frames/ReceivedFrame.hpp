#pragma once
// A frame as a session read it: the bytes from the start byte on, and the
// codec's frame, whose views point into them. The bytes are shared, so a body
// stream handed out by a response stays valid when the response is gone.
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <variant>
#include <vector>

#include "transport/frames/Decoded.hpp"

namespace Varnok::Communication::Frames {

template <class Frame>
struct ReceivedFrame {
    std::shared_ptr<const std::vector<uint8_t>> Bytes;
    Frame Value;
};

// The frame that frameOf finds in bytes given whole (a payload a wake-up
// received), over those bytes; none when frameOf finds none.
template <class Frame, class FrameOf>
std::optional<ReceivedFrame<Frame>> ReceiveWhole(std::vector<uint8_t> bytes, FrameOf frameOf) {
    auto shared = std::make_shared<const std::vector<uint8_t>>(std::move(bytes));
    std::optional<Frame> frame = frameOf(std::span<const uint8_t>(*shared));
    if (!frame) return std::nullopt;
    return ReceivedFrame<Frame>{std::move(shared), *frame};
}

// A read that got a whole frame's bytes: the frame, or why they are none.
template <class Frame>
using Received = std::variant<ReceivedFrame<Frame>, Bad>;

}  // namespace Varnok::Communication::Frames
