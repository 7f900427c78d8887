#pragma once
// The device names the front end shows. They sit with the device enumerations
// because the device libraries name devices too, below the vocabularies.
#include <string_view>

namespace Varnok::Ostrel {

struct DeviceNames {
    DeviceNames() = delete;
    static constexpr std::string_view KavloG2 = "Kavlo G2";
    static constexpr std::string_view KavloPlusValve = "Kavlo Plus Valve";
    static constexpr std::string_view IrCommunicationDevice = "IR Communication Device";
    static constexpr std::string_view TeskarEndpoint = "Teskar Endpoint";
    static constexpr std::string_view DrisselLcd = "Drissel LCD";
};

}  // namespace Varnok::Ostrel
