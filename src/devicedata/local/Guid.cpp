#include "devicedata/local/Guid.hpp"

#include <fmt/format.h>

#include <array>
#include <cstdint>
#include <mutex>
#include <random>

namespace Varnok::Devices::Local {

std::string NewGuidText() {
    static std::mutex mutex;
    static std::random_device device;
    std::array<std::uint8_t, 16> bytes{};
    {
        std::lock_guard<std::mutex> guard(mutex);
        for (std::size_t i = 0; i < bytes.size(); i += 4) {
            const auto word = static_cast<std::uint32_t>(device());
            for (std::size_t j = 0; j < 4; ++j) bytes[i + j] = static_cast<std::uint8_t>(word >> (8 * j));
        }
    }
    bytes[6] = static_cast<std::uint8_t>((bytes[6] & 0x0F) | 0x40);
    bytes[8] = static_cast<std::uint8_t>((bytes[8] & 0x3F) | 0x80);
    std::string text;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        if (i == 4 || i == 6 || i == 8 || i == 10) text.push_back('-');
        text += fmt::format("{:02x}", bytes[i]);
    }
    return text;
}

}  // namespace Varnok::Devices::Local
