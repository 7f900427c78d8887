#pragma once
// Makes the simulated newer-platform device answer as an endpoint whose
// programming screen is being read: versions, meter mode, status, up time,
// temperature and the keys it has locked against programming.
#include <cstdint>
#include <string>
#include <vector>

#include "sim/platform/SimulatedPelagonDevice.hpp"

namespace Varnok::Testing {

struct EndpointKeyValues {
    std::vector<uint8_t> FirmwareVersion{1, 11, 0xB0, 0x04, 2, 3, 0x10, 0x00};
    std::string FirmwareVersionString = "1.11.1200";
    uint32_t HardwarePart = 41807;
    uint16_t HardwareDash = 1;
    uint8_t MeterMode = 1;
    uint16_t Status = 0x0181;
    uint32_t UpTime = 90061;
    int16_t Temperature = 255;
    std::vector<uint16_t> LockedKeys{0x0200};
};

// Every value is served from the device's store, so tests may change one with SetValue.
void AddEndpointKeyHandlers(SimulatedPelagonDevice& device, const EndpointKeyValues& values = {});

}  // namespace Varnok::Testing
