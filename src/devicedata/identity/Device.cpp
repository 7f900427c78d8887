/*
 * Splits an identity text at its dots into technology, type and serial number, and joins them
 * again. TryParse does the work and Parse turns its failure into an exception. ToString writes the
 * full serial number, customer part included.
 */
#include "devicedata/identity/Device.hpp"

#include <utility>
#include <vector>

#include <fmt/format.h>

#include "core/Exceptions.hpp"

namespace Varnok::Devices::Model {

Device::Device(DeviceTechnology technology, DeviceType type, std::optional<std::string> serialNumber)
    : Technology(technology), Type(type), SerialNumber(std::move(serialNumber)) {}

std::string IdentityText(DeviceTechnology technology, DeviceType type, std::string_view serialNumber) {
    return fmt::format("{}.{}.{}", Varnok::ToString(technology), Varnok::ToString(type), serialNumber);
}

bool Device::TryParse(std::optional<std::string_view> deviceId, std::optional<Device>& device) {
    device.reset();
    if (!deviceId || deviceId->empty()) return false;
    std::vector<std::string_view> pieces;
    std::string_view rest = *deviceId;
    while (true) {
        const auto dot = rest.find('.');
        const auto piece = rest.substr(0, dot);
        // Empty pieces are dropped, so doubled, leading or trailing dots make no difference.
        if (!piece.empty()) pieces.push_back(piece);
        if (dot == std::string_view::npos) break;
        rest.remove_prefix(dot + 1);
    }
    if (pieces.size() < 3) return false;
    const auto technology = TryParseEnumValue<DeviceTechnology>(pieces[0], true);
    const auto type = TryParseEnumValue<DeviceType>(pieces[1], true);
    if (!technology || !type) return false;
    std::string serial(pieces[2]);
    // A serial number may contain dots itself, so the pieces from the third on are joined again.
    for (std::size_t i = 3; i < pieces.size(); ++i) {
        serial += '.';
        serial += pieces[i];
    }
    Device result(*technology, *type, serial);
    // Exactly four pieces of a type other than Meter carry a customer: final pieces "123" and "45"
    // give SerialNumber "123.45", DeviceSerialNumber "123" and CustomerIdentifier "45".
    if (*type == DeviceType::Meter || pieces.size() != 4) {
        result.DeviceSerialNumber = serial;
    } else {
        result.CustomerIdentifier = std::string(pieces[3]);
        result.DeviceSerialNumber = std::string(pieces[2]);
    }
    device = std::move(result);
    return true;
}

Device Device::Parse(std::optional<std::string_view> deviceId) {
    std::optional<Device> device;
    if (!TryParse(deviceId, device)) throw ArgumentException("Invalid string provided");
    return std::move(*device);
}

std::string Device::ToString() const { return IdentityText(Technology, Type, SerialNumber.value_or("")); }

}  // namespace Varnok::Devices::Model
