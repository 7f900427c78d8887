/*
 * Drives a concrete hash through its virtual steps. Each ComputeHash overload feeds its input to
 * HashCore and ends in Finish, which stores the digest and resets the state for the next
 * computation. Nothing is reset before feeding, so bytes given to HashCore directly beforehand
 * count towards the next result.
 */
#include "core/io/HashAlgorithm.hpp"

#include <array>

#include "core/Exceptions.hpp"

namespace Varnok::IO {

std::vector<std::uint8_t> HashAlgorithm::Finish() {
    hash_ = HashFinal();
    // Must follow HashFinal, which needs the state that this call resets.
    Initialize();
    return hash_;
}

std::vector<std::uint8_t> HashAlgorithm::ComputeHash(std::span<const std::uint8_t> buffer) {
    HashCore(buffer, 0, static_cast<std::int32_t>(buffer.size()));
    return Finish();
}

std::vector<std::uint8_t> HashAlgorithm::ComputeHash(std::span<const std::uint8_t> buffer, std::int32_t offset,
                                                     std::int32_t count) {
    if (offset < 0) throw ArgumentOutOfRangeException("offset", "Non-negative number required.");
    if (count < 0 || static_cast<std::size_t>(count) > buffer.size()) throw ArgumentException("Value was invalid.");
    // Subtracting cannot wrap, as count is at most the size by now: with size 10 and count 4,
    // offset 6 passes and 7 throws.
    if (buffer.size() - static_cast<std::size_t>(count) < static_cast<std::size_t>(offset))
        throw ArgumentException(
            "Offset and length were out of bounds for the array or count is greater than the number of elements "
            "from index to the end of the source collection.");
    HashCore(buffer, offset, count);
    return Finish();
}

std::vector<std::uint8_t> HashAlgorithm::ComputeHash(Stream& stream) {
    std::array<std::uint8_t, 4096> chunk{};
    for (;;) {
        const std::int32_t n = stream.Read(std::span<std::uint8_t>(chunk));
        if (n <= 0) break;
        HashCore(std::span<const std::uint8_t>(chunk.data(), static_cast<std::size_t>(n)), 0, n);
    }
    return Finish();
}

}  // namespace Varnok::IO
