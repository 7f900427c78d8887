/*
 * Checks lengths and value ranges for the status field tables and computes register rollovers.
 */
#include "endpoint/common/StatusFields.hpp"

#include <limits>

#include <fmt/format.h>

#include "core/Exceptions.hpp"

namespace Varnok::Communication::Teskar::StatusFields {

void RequireLength(std::span<const std::uint8_t> data, std::size_t length) {
    if (data.size() < length) throw IndexOutOfRangeException();
}

std::uint32_t Fit(std::int64_t value, std::uint8_t bits, const char* name) {
    // The 64-bit shift keeps even a 32-bit width representable. Three bits give a limit of 8: 7
    // passes, 8 throws.
    const std::int64_t limit = std::int64_t{1} << bits;
    if (value < 0 || value >= limit) {
        throw ArgumentOutOfRangeException(name, fmt::format("{} does not fit a {}-bit status field", value, bits));
    }
    return static_cast<std::uint32_t>(value);
}

std::uint32_t PowerOfTen(std::uint32_t exponent) {
    std::uint64_t value = 1;
    for (std::uint32_t i = 0; i < exponent; ++i) {
        value *= 10;
        // Nine gives 1,000,000,000; ten exceeds 4,294,967,295 and saturates, returning before the
        // 64-bit product could overflow.
        if (value > std::numeric_limits<std::uint32_t>::max()) return std::numeric_limits<std::uint32_t>::max();
    }
    return static_cast<std::uint32_t>(value);
}

}  // namespace Varnok::Communication::Teskar::StatusFields
