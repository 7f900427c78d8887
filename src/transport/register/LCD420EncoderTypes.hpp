#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace Varnok::Communication::LCDRegister::Model {

// The high bits of the first manufacturing byte: whether the register drives a
// 4-20 mA output, and how.
enum class LCD420EncoderTypes : std::uint8_t {
    LCDEncoder = 0x00,
    LCDEncoderWith420 = 0x40,
    LCDEncoderWith420Scaled = 0x80,
    LCDEncoderWith420Unscaled = 0xC0,
};

// The member name; none for a value that is not a member.
std::optional<std::string_view> Name(LCD420EncoderTypes value);
// The member name, or the decimal number for a value that is not a member.
std::string ToString(LCD420EncoderTypes value);

}  // namespace Varnok::Communication::LCDRegister::Model
