#pragma once
// The byte-at-a-time field codec both stream byte orders share; only the
// place of byte i differs, so the order is a template parameter.
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <type_traits>

#include "core/io/Stream.hpp"

namespace Varnok::IO::ByteOrderCodec {

enum class Order { LittleEndian, BigEndian };

// Bit offset of byte i of a field of count bytes.
template <Order O>
constexpr int Shift(std::size_t i, std::size_t count) {
    return 8 * static_cast<int>(O == Order::LittleEndian ? i : count - 1 - i);
}

// Each byte of the single-byte read (-1 at the end of data) is taken as a
// signed integer of the working width, shifted to its place and OR-ed, so a
// missing byte sets every bit from its own place upwards.
template <Order O, class Work>
Work Assemble(Stream& s, std::size_t count) {
    Work value = 0;
    for (std::size_t i = 0; i < count; ++i) {
        const auto b = static_cast<Work>(static_cast<std::make_signed_t<Work>>(s.ReadByte()));
        value |= static_cast<Work>(b << Shift<O>(i, count));
    }
    return value;
}

template <Order O, class Bits>
Bits FloatBits(Stream& s) {
    Bits bits = 0;
    for (std::size_t i = 0; i < sizeof(Bits); ++i) {
        const auto b = static_cast<std::uint8_t>(s.ReadByte() & 0xFF);  // a missing byte is 0xFF
        bits |= static_cast<Bits>(static_cast<Bits>(b) << Shift<O>(i, sizeof(Bits)));
    }
    return bits;
}

// Floats go out in one block write, integers a byte at a time.
template <Order O, class Bits>
void WriteFloatBits(Stream& s, Bits bits) {
    std::array<std::uint8_t, sizeof(Bits)> bytes{};
    for (std::size_t i = 0; i < sizeof(Bits); ++i)
        bytes[i] = static_cast<std::uint8_t>(bits >> Shift<O>(i, sizeof(Bits)));
    s.Write(std::span<const std::uint8_t>(bytes));
}

template <Order O, class T>
void WriteBytes(Stream& s, T value, std::size_t count) {
    for (std::size_t i = 0; i < count; ++i) s.WriteByte(static_cast<std::uint8_t>(value >> Shift<O>(i, count)));
}

}  // namespace Varnok::IO::ByteOrderCodec
