/*
 * Builds the text byte by byte, high half first: 0x1B gives digit 1 (0x1B >> 4), then B (0x1B &
 * 0x0F).
 */
#include "endpoint/zel/model/HexText.hpp"

namespace Varnok::Communication::Teskar::Zel::Model {

std::string DashedHex(std::span<const std::uint8_t> bytes) {
    static constexpr char digits[] = "0123456789ABCDEF";
    std::string text;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        if (i > 0) text += '-';
        text += digits[bytes[i] >> 4];
        text += digits[bytes[i] & 0x0F];
    }
    return text;
}

}  // namespace Varnok::Communication::Teskar::Zel::Model
