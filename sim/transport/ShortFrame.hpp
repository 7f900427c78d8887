#pragma once
// The short infrared frame as simulated devices write and check it, from the
// codec the requests and readers use: start, length (body + 2), type, body,
// 8-bit sum of everything before.
#include <cstdint>
#include <numeric>
#include <span>
#include <vector>

#include "transport/frames/IRFrames.hpp"

namespace Varnok::Testing {

inline std::uint8_t FrameSum(std::span<const std::uint8_t> bytes) {
    return static_cast<std::uint8_t>(std::accumulate(bytes.begin(), bytes.end(), 0u));
}

// A body beyond 253 bytes is an InvalidOperationException.
inline std::vector<std::uint8_t> ShortFrame(std::uint8_t start, std::uint8_t type, std::span<const std::uint8_t> body) {
    return Communication::Frames::ShortIRCodec::Encode(start, type, body);
}

}  // namespace Varnok::Testing
