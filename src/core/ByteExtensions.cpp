/*
 * Tests or changes one bit of a byte passed by value, so the caller's own byte stays as it was;
 * the position is checked before any shift.
 */
#include "core/ByteExtensions.hpp"

#include "core/Exceptions.hpp"

namespace Varnok::ByteExtensions {

namespace {

void CheckPosition(std::uint8_t position) {
    if (position > 7) throw ArgumentOutOfRangeException("position");
}

}  // namespace

bool IsBitSet(std::uint8_t target, std::uint8_t position) {
    CheckPosition(position);
    return ((target >> position) & 1) != 0;
}

std::uint8_t SetFlag(std::uint8_t target, std::uint8_t position, bool value) {
    CheckPosition(position);
    const auto bit = static_cast<std::uint8_t>(1U << position);
    // Target 0x05 becomes 0x07 when bit 1 is set.
    return value ? static_cast<std::uint8_t>(target | bit) : static_cast<std::uint8_t>(target & ~bit);
}

}  // namespace Varnok::ByteExtensions
