#pragma once
// The identity of one device: technology, device type and serial number, and
// its text form "Technology.Type.SerialNumber".
#include <optional>
#include <string>
#include <string_view>

#include "core/devices/DeviceTechnology.hpp"
#include "core/devices/DeviceType.hpp"

namespace Varnok::Devices::Model {

struct Device {
    DeviceTechnology Technology{};
    DeviceType Type{};
    std::optional<std::string> SerialNumber;
    std::optional<std::string> CustomerIdentifier;
    std::optional<std::string> DeviceSerialNumber;

    Device() = default;
    Device(DeviceTechnology technology, DeviceType type, std::optional<std::string> serialNumber);

    bool HasCustomer() const { return CustomerIdentifier && !CustomerIdentifier->empty(); }

    // False (and no device) for text that names no technology and type followed by a serial number.
    static bool TryParse(std::optional<std::string_view> deviceId, std::optional<Device>& device);
    // Fails with an argument error "Invalid string provided".
    static Device Parse(std::optional<std::string_view> deviceId);

    std::string ToString() const;
};

// "{0}.{1}.{2}": technology and type by member name, then the serial number.
std::string IdentityText(DeviceTechnology technology, DeviceType type, std::string_view serialNumber);

}  // namespace Varnok::Devices::Model
