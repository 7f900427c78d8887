#pragma once
// Integer fields and bit fields read or patched in place in a byte array,
// and the hexadecimal text of an array.
//
// Integer fields: an array shorter than the field fails with an argument
// error "data", a field running past the end with an argument-out-of-range
// error "index", a negative index with the array-index error.
// ReadLittleEndianUInt16 reports every bad index as out of range ("index").
//
// Bit fields live in the byte at `index`: `position` 0..7 is their lowest
// bit, `length` 1..8 their width, and position + length may not exceed 8.
// A failed call changes nothing.
#include <cstdint>
#include <span>
#include <string>

namespace Varnok::ByteArrayExtensions {

std::uint16_t ReadLittleEndianUInt16(std::span<const std::uint8_t> data, std::int32_t index);
std::uint32_t ReadLittleEndianUInt32(std::span<const std::uint8_t> data, std::int32_t index);
std::uint16_t ReadBigEndianUInt16(std::span<const std::uint8_t> data, std::int32_t index);
// 24 bits, most significant first.
std::uint32_t ReadBigEndianUInt24(std::span<const std::uint8_t> data, std::int32_t index);
std::uint32_t ReadBigEndianUInt32(std::span<const std::uint8_t> data, std::int32_t index);

void WriteLittleEndianUInt16(std::span<std::uint8_t> data, std::int32_t index, std::uint16_t value);
void WriteLittleEndianUInt32(std::span<std::uint8_t> data, std::int32_t index, std::uint32_t value);
void WriteBigEndianUInt16(std::span<std::uint8_t> data, std::int32_t index, std::uint16_t value);
// Writes bits 16-23, 8-15 and 0-7 of `value`; bits 24-31 are dropped.
void WriteBigEndianUInt24(std::span<std::uint8_t> data, std::int32_t index, std::uint32_t value);
void WriteBigEndianUInt32(std::span<std::uint8_t> data, std::int32_t index, std::uint32_t value);

std::uint8_t ReadData(std::span<const std::uint8_t> data, std::int32_t index, std::uint8_t position,
                      std::uint8_t length);
// Bits of `value` above `length` are dropped; the byte's other bits stay.
void SetData(std::span<std::uint8_t> data, std::int32_t index, std::uint8_t position, std::uint8_t length,
             std::uint8_t value);
// Checks the index before the position (the other helpers check it last).
bool ReadFlag(std::span<const std::uint8_t> data, std::int32_t index, std::uint8_t position);
void SetFlag(std::span<std::uint8_t> data, std::int32_t index, std::uint8_t position, bool value);

// Two upper-case digits per byte, separated by one blank: "01 AB FF".
std::string ToHexString(std::span<const std::uint8_t> data);
// The same with another separator, e.g. '-' for "01-AB-FF".
std::string ToHexString(std::span<const std::uint8_t> data, char separator);

}  // namespace Varnok::ByteArrayExtensions
