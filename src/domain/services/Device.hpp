#pragma once
#include <cstdint>
#include <string>

namespace Varnok::Ostrel::Domain::Services {

struct Device {
    Device() = delete;
    // The display name of the device kind a product code names; "Unknown" for any other code.
    static std::string GetName(std::uint32_t productCode);
};

}  // namespace Varnok::Ostrel::Domain::Services
