#pragma once
// Version texts of firmware images and endpoints: numbers separated by ".",
// with an optional leading "V" or "v" ("V1.2.10").
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace Varnok::Communication::Teskar::Firmware {

class FirmwareVersionText {
public:
    FirmwareVersionText() = delete;

    // The numbers of the text, or none when a part is not a decimal number.
    static std::optional<std::vector<std::uint32_t>> Parse(std::string_view text);
    // Equal as numbers ("V1.02" and "1.2"); texts that are not versions are compared as they stand.
    static bool SameVersion(std::string_view a, std::string_view b);
};

}  // namespace Varnok::Communication::Teskar::Firmware
