#pragma once
// The texts of a channel's block log.
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "transport/IRawCommunications.hpp"

namespace Varnok::Communication::BlockLog {

// "Writing 0A 1B 2C"; redacted bytes show as "**". A range beyond the block is
// an ArgumentOutOfRangeException, so a faulty caller cannot leak what it meant
// to hide.
std::string Written(std::span<const uint8_t> bytes, std::span<const RedactedRange> redacted = {});
// The bytes as hexadecimal pairs between separators, each byte a range covers
// as "**"; the part of a range beyond the bytes covers nothing.
std::string MaskedHex(std::span<const uint8_t> bytes, std::span<const RedactedRange> redacted, char separator);
// What a log must mask of a frame: its secrets and, when it has any, its
// integrity bytes too, since a CRC or a sum over known bytes gives the hidden
// ones back.
std::vector<RedactedRange> WithIntegrity(std::vector<RedactedRange> secrets, RedactedRange integrity);
// "Reading 0A-1B-2C".
std::string Read(std::span<const uint8_t> bytes);
// "Reading 0A"; -1 as its 32-bit pattern, "Reading FFFFFFFF".
std::string ReadByte(int32_t value);

}  // namespace Varnok::Communication::BlockLog
