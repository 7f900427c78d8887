#pragma once
// The register keeps its counters as packed decimal, least significant digits
// first. With an odd digit count the first byte carries only the units digit,
// in its high nibble.
#include <cstdint>
#include <string>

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

}  // namespace Varnok::Communication::LCDRegister
