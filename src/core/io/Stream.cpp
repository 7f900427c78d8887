/*
 * Builds the convenience calls of Stream on the virtual span forms of Read and Write. The
 * offset/count forms check their range and pass on a subspan, and the single-byte defaults use a
 * span of length one, which a derived class can override with something more direct.
 */
#include "core/io/Stream.hpp"

#include <array>

#include "core/Exceptions.hpp"

namespace Varnok::IO {

namespace {
void CheckRange(std::size_t size, std::int32_t offset, std::int32_t count) {
    if (offset < 0) throw ArgumentOutOfRangeException("offset", "Non-negative number required.");
    if (count < 0) throw ArgumentOutOfRangeException("count", "Non-negative number required.");
    // Both values are non-negative here, and adding them as size_t avoids signed overflow. For
    // size 10, offset 8 with count 3 throws, while offset 10 with count 0 passes.
    if (static_cast<std::size_t>(offset) + static_cast<std::size_t>(count) > size)
        throw ArgumentException(
            "Offset and length were out of bounds for the array or count is greater than the number of elements "
            "from index to the end of the source collection.");
}
}  // namespace

std::int32_t Stream::ReadByte() {
    std::uint8_t b = 0;
    return Read(std::span<std::uint8_t>(&b, 1)) == 1 ? b : -1;
}

void Stream::WriteByte(std::uint8_t value) { Write(std::span<const std::uint8_t>(&value, 1)); }

std::int32_t Stream::Read(std::span<std::uint8_t> buffer, std::int32_t offset, std::int32_t count) {
    CheckRange(buffer.size(), offset, count);
    return Read(buffer.subspan(static_cast<std::size_t>(offset), static_cast<std::size_t>(count)));
}

void Stream::Write(std::span<const std::uint8_t> buffer, std::int32_t offset, std::int32_t count) {
    CheckRange(buffer.size(), offset, count);
    Write(buffer.subspan(static_cast<std::size_t>(offset), static_cast<std::size_t>(count)));
}

void Stream::CopyTo(Stream& destination) {
    std::array<std::uint8_t, 4096> chunk{};
    for (;;) {
        const auto n = Read(std::span<std::uint8_t>(chunk));
        // A short read does not end the copy; only zero or less does.
        if (n <= 0) break;
        destination.Write(std::span<const std::uint8_t>(chunk.data(), static_cast<std::size_t>(n)));
    }
}

}  // namespace Varnok::IO
