#pragma once
// Checks shared by the status layouts' Format: an edited field that does not
// fit its bits would otherwise be cut silently into a different value, and a
// layout whose bytes were replaced by a shorter array must fail before it
// writes anything.
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <span>
#include <type_traits>

namespace Varnok::Communication::Teskar::StatusFields {

// Fails with the array-index error when the bytes end before `length`.
void RequireLength(std::span<const std::uint8_t> data, std::size_t length);

// Fails with an out-of-range error naming `name` unless 0 <= value < 2^bits.
std::uint32_t Fit(std::int64_t value, std::uint8_t bits, const char* name);

template <class T>
requires std::is_enum_v<T> || std::integral<T> std::uint8_t FitBits(T value, std::uint8_t bits, const char* name) {
    if constexpr (std::is_enum_v<T>) {
        return static_cast<std::uint8_t>(
            Fit(static_cast<std::int64_t>(static_cast<std::underlying_type_t<T>>(value)), bits, name));
    } else {
        return static_cast<std::uint8_t>(Fit(static_cast<std::int64_t>(value), bits, name));
    }
}

// 10^exponent; a register of ten or more dials rolls over beyond any 32-bit
// reading, so the result saturates at the largest unsigned 32-bit value.
std::uint32_t PowerOfTen(std::uint32_t exponent);

}  // namespace Varnok::Communication::Teskar::StatusFields
