#pragma once
// One bit of a single byte; bit 0 is the least significant.
#include <cstdint>

namespace Varnok::ByteExtensions {

// Fail with an argument-out-of-range error ("position") for a position above 7.
bool IsBitSet(std::uint8_t target, std::uint8_t position);
// A copy of `target` with the bit set when `value` is true, cleared otherwise.
std::uint8_t SetFlag(std::uint8_t target, std::uint8_t position, bool value);

}  // namespace Varnok::ByteExtensions
