#pragma once
// The register keeps its counters as packed decimal, least significant digits
// first. With an odd digit count the first byte carries only the units digit,
// in its high nibble.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "core/io/StreamBase.hpp"

namespace Varnok::Communication::LCDRegister {

// Digits beyond digitCount are dropped; a digitCount of 0 or less writes nothing.
void WriteLittleEndianBCD(IO::StreamBase& stream, std::uint64_t value, std::int32_t digitCount);

// As WriteLittleEndianBCD, but a value with more than digitCount digits fails
// with ArgumentOutOfRangeException (paramName) instead of losing its top
// digits: the records use it so that a value never reaches the register cut.
void WriteLittleEndianBCDChecked(IO::StreamBase& stream, std::uint64_t value, std::int32_t digitCount,
                                 const char* paramName);

// Nibbles are not checked: a nibble of 10 to 15 counts its value times its weight.
// At most 9 (UInt32) or 19 (UInt64) digits, so that the sum cannot overflow;
// more fail with ArgumentOutOfRangeException ("digitCount").
std::uint32_t ReadLittleEndianBCDUInt32(IO::StreamBase& stream, std::int32_t digitCount);
std::uint64_t ReadLittleEndianBCDUInt64(IO::StreamBase& stream, std::int32_t digitCount);

// Each nibble as one upper-case hexadecimal character, most significant first,
// leading "0" characters removed (all zeros give the empty text).
std::string ReadLittleEndianBCDSerialNumber(IO::StreamBase& stream, std::int32_t digitCount);

// A record's packed-decimal field as the register sent it. A register leaves
// unset fields as FF bytes, which read as a number too wide for the field's
// digits; a record writes such a field back byte for byte while it still holds
// the value read, so that a record read, edited in one field and written keeps
// every other field as the register had it.
namespace detail {

struct BCDBytes {
    std::uint64_t Value = 0;  // what the bytes read as (UInt64 rules)
    std::vector<std::uint8_t> Bytes;
};
struct SerialNumberBytes {
    std::string Text;  // as ReadLittleEndianBCDSerialNumber gives it
    std::vector<std::uint8_t> Bytes;
};

BCDBytes ReadBCDBytes(IO::StreamBase& stream, std::int32_t digitCount);
SerialNumberBytes ReadSerialNumberBytes(IO::StreamBase& stream, std::int32_t digitCount);
// read's bytes when value is what they read as; otherwise value, checked.
void WriteBCDField(IO::StreamBase& stream, std::uint64_t value, std::int32_t digitCount,
                   const std::optional<BCDBytes>& read, const char* paramName);

}  // namespace detail

}  // namespace Varnok::Communication::LCDRegister
