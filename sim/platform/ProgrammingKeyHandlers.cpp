/*
 * Turns a set of endpoint values into raw bytes, low byte first, and puts each in the device's
 * store with SetValue. It sets no handlers, so the store's own read and write rules apply to these
 * keys.
 */
#include "sim/platform/ProgrammingKeyHandlers.hpp"

#include "platform/protocol/PelagonKeys.hpp"

namespace Varnok::Testing {

using namespace Pelagon;

namespace {

void Put16(std::vector<uint8_t>& out, uint16_t value) {
    out.push_back(static_cast<uint8_t>(value));
    out.push_back(static_cast<uint8_t>(value >> 8));
}

void Put32(std::vector<uint8_t>& out, uint32_t value) {
    Put16(out, static_cast<uint16_t>(value));
    Put16(out, static_cast<uint16_t>(value >> 16));
}

}  // namespace

void AddEndpointKeyHandlers(SimulatedPelagonDevice& device, const EndpointKeyValues& v) {
    device.SetValue(PelagonCoreKey::FirmwareVersion.Value(), v.FirmwareVersion);
    std::vector<uint8_t> text(v.FirmwareVersionString.begin(), v.FirmwareVersionString.end());
    // The closing NUL is part of the stored value: "1.11.1200" takes 10 bytes.
    text.push_back(0);
    device.SetValue(PelagonCoreKey::FirmwareVersionString.Value(), text);

    std::vector<uint8_t> hardware;
    // Part 41807 (0xA34F) with dash 1 gives 4F A3 00 00 01 00 00 00.
    Put32(hardware, v.HardwarePart);
    Put16(hardware, v.HardwareDash);
    Put16(hardware, 0);
    device.SetValue(PelagonCoreKey::HardwareVersion.Value(), hardware);

    device.SetValue(PelagonExtendedKey::MeterMode.Value(), {v.MeterMode});
    std::vector<uint8_t> status, upTime, temperature, locked;
    Put16(status, v.Status);
    Put32(upTime, v.UpTime);
    Put16(temperature, static_cast<uint16_t>(v.Temperature));
    // An empty list still stores one empty value, so the key is answered rather than left out.
    for (const auto key : v.LockedKeys) Put16(locked, key);
    device.SetValue(PelagonCoreKey::DeviceStatus.Value(), status);
    device.SetValue(PelagonCoreKey::DeviceUpTime.Value(), upTime);
    device.SetValue(PelagonCoreKey::DeviceTemperature.Value(), temperature);
    device.SetValue(PelagonExtendedKey::SecurityLockedKeys.Value(), locked);
}

}  // namespace Varnok::Testing
