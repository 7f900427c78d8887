/*
 * Maps encoder types to their names for display, with a numeric fallback for values outside the
 * enumeration.
 */
#include "transport/register/LCD420EncoderTypes.hpp"

namespace Varnok::Communication::LCDRegister::Model {

std::optional<std::string_view> Name(LCD420EncoderTypes value) {
    switch (value) {
        case LCD420EncoderTypes::LCDEncoder: return "LCDEncoder";
        case LCD420EncoderTypes::LCDEncoderWith420: return "LCDEncoderWith420";
        case LCD420EncoderTypes::LCDEncoderWith420Scaled: return "LCDEncoderWith420Scaled";
        case LCD420EncoderTypes::LCDEncoderWith420Unscaled: return "LCDEncoderWith420Unscaled";
    }
    // Reached when a cast produced a value between the members, such as 0x41.
    return std::nullopt;
}

std::string ToString(LCD420EncoderTypes value) {
    if (auto name = Name(value)) return std::string(*name);
    // The value 0x41 becomes "65".
    return std::to_string(static_cast<unsigned>(value));
}

}  // namespace Varnok::Communication::LCDRegister::Model
