/*
 * Splits a version text at its dots into numbers and compares two texts through those numbers,
 * falling back to plain text comparison unless both parse.
 */
#include "endpoint/firmware/FirmwareVersionText.hpp"

#include <charconv>

#include "core/text/Ascii.hpp"

namespace Varnok::Communication::Teskar::Firmware {

std::optional<std::vector<std::uint32_t>> FirmwareVersionText::Parse(std::string_view text) {
    text = Text::Ascii::TrimSpace(text);
    if (!text.empty() && (text.front() == 'V' || text.front() == 'v')) text.remove_prefix(1);
    std::vector<std::uint32_t> numbers;
    while (true) {
        const auto dot = text.find('.');
        const auto part = text.substr(0, dot);
        std::uint32_t value = 0;
        const auto [ptr, ec] = std::from_chars(part.data(), part.data() + part.size(), value);
        // The whole part must be digits that fit 32 bits, so "1..2", "1.", "1.2b" and an empty
        // text all give none.
        if (part.empty() || ec != std::errc() || ptr != part.data() + part.size()) return std::nullopt;
        numbers.push_back(value);
        if (dot == std::string_view::npos) return numbers;
        text.remove_prefix(dot + 1);
    }
}

bool FirmwareVersionText::SameVersion(std::string_view a, std::string_view b) {
    const auto left = Parse(a);
    const auto right = Parse(b);
    // The lists must also have equal length: "1.2" and "1.2.0" differ.
    if (left && right) return *left == *right;
    return a == b;
}

}  // namespace Varnok::Communication::Teskar::Firmware
