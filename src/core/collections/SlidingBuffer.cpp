/*
 * Handles the ring's linear-time work: allocating, zeroing and copying out its bytes.
 */
#include "core/collections/SlidingBuffer.hpp"

#include <algorithm>

namespace Varnok::IO {

SlidingBuffer::SlidingBuffer(std::int32_t bufferLength) : bufferLength_(bufferLength) {
    if (bufferLength < 1) throw ArgumentOutOfRangeException("bufferLength", "The capacity must be at least 1.");
    buffer_.assign(static_cast<std::size_t>(bufferLength), 0);
}

void SlidingBuffer::Flush() {
    length_ = 0;
    startPosition_ = 0;
    // The indexed read ignores length_, so without this fill bytes from before the flush would
    // still be readable.
    std::fill(buffer_.begin(), buffer_.end(), std::uint8_t{0});
}

std::vector<std::uint8_t> SlidingBuffer::ToArray() const { return std::vector<std::uint8_t>(begin(), end()); }

}  // namespace Varnok::IO
