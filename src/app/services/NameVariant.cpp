/*
 * Builds the numbered names by cutting the stem to the bytes that the counter and the extension
 * leave.
 */
#include "app/services/NameVariant.hpp"

#include <filesystem>

#include <fmt/format.h>

#include "core/text/Encoding.hpp"

namespace Varnok::Ostrel::HostServices {

namespace {

// The longest start of `text` of at most `bytes` bytes that ends between two characters.
std::string_view Fit(std::string_view text, std::size_t bytes) {
    std::size_t end = 0;
    while (end < text.size()) {
        const std::size_t next = end + Text::DecodeCharacter(text, end).Length;
        // A character that would cross the limit is left out whole.
        if (next > bytes) break;
        end = next;
    }
    return text.substr(0, end);
}

}  // namespace

std::string NameVariant(std::string_view name, int n) {
    if (n == 1) return std::string(name);
    const std::string counter = fmt::format(" ({})", n);
    const std::size_t room = MaxNameBytes > counter.size() ? MaxNameBytes - counter.size() : 0;
    const std::filesystem::path plain{std::string(name)};
    const std::string stem = plain.stem().string();
    const std::string extension = plain.extension().string();
    if (extension.size() > room) return fmt::format("{}{}", Fit(name, room), counter);
    // With n = 2 the counter takes 4 bytes and leaves 251, so beside ".txt" the stem keeps at most
    // 247 bytes.
    return fmt::format("{}{}{}", Fit(stem, room - extension.size()), counter, extension);
}

}  // namespace Varnok::Ostrel::HostServices
