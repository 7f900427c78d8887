#pragma once
// The short infrared frame as simulated devices write and check it:
// start, length (body + 2), type, body, 8-bit sum of everything before.
#include <cstdint>
#include <numeric>
#include <span>
#include <stdexcept>
#include <vector>

namespace Varnok::Testing {

inline std::uint8_t FrameSum(std::span<const std::uint8_t> bytes) {
    return static_cast<std::uint8_t>(std::accumulate(bytes.begin(), bytes.end(), 0u));
}

inline std::vector<std::uint8_t> ShortFrame(std::uint8_t start, std::uint8_t type, std::span<const std::uint8_t> body) {
    if (body.size() > 253) throw std::invalid_argument("body too long for a short frame");
    std::vector<std::uint8_t> frame{start, static_cast<std::uint8_t>(body.size() + 2), type};
    frame.insert(frame.end(), body.begin(), body.end());
    frame.push_back(FrameSum(frame));
    return frame;
}

}  // namespace Varnok::Testing
