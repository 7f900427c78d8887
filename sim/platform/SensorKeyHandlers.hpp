#pragma once
// Handlers that make the simulated newer-platform device answer as a meter
// with sensors: temperature channels, pressure, the pressure thresholds
// (kept in the device's store, so they can be programmed and read back), the
// Quorin process variables, the security locks and the meter-id table.
#include <cstdint>
#include <string>
#include <vector>

#include "sim/platform/SimulatedPelagonDevice.hpp"

namespace Varnok::Testing {

struct SensorKeyValues {
    struct MeterId {
        uint8_t DialCount;
        uint8_t MFieldSize;
        std::string SerialNumber;  // padded with NULs to 16 bytes
        uint8_t MeterTech;
    };

    float FluidTemperature = 21.5f;
    float AmbientTemperature = 18.4f;
    uint16_t TemperatureUnit = 0;  // Celsius
    float Pressure = 4.5f;
    uint16_t PressureUnit = 0;   // bar
    uint16_t ThresholdUnit = 1;  // psi
    float LowPressureThreshold = 14.5f;
    float HighPressureThreshold = 145.0f;
    uint8_t LatchState = 1;  // MID mode
    uint16_t EventCounter = 3;
    uint32_t CrcApplication = 0x12345678;
    std::vector<uint16_t> LockedKeys{0x1A05, 0x0000, 0x0043};
    std::vector<uint8_t> LockedTables{0xFF, 5};
    int16_t ActiveIndex = 1;
    std::vector<MeterId> MeterIds{{6, 8, "11111111", 1}, {8, 10, "22223333", 2}};
};

void AddSensorKeyHandlers(SimulatedPelagonDevice& device, const SensorKeyValues& values = {});

}  // namespace Varnok::Testing
