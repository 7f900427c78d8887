#pragma once
// Handlers that make the simulated newer-platform device answer as a cellular
// endpoint with a valve does: network carrier, operating mode, clock, read
// interval, M-Bus link type, and the valve's report, values and host status.
#include <cstdint>
#include <string>

#include "support/platform/SimulatedPelagonDevice.hpp"

namespace Varnok::Testing {

struct ValveKeyValues {
    std::string CarrierName = "Telco";
    uint8_t Technology = 8;  // LTE-M
    int16_t Rssi = -71;
    uint8_t CeModeLevel = 2;
    uint16_t OperatingMode = 2;  // wake on consumption
    uint32_t CalendarTime = 86400;
    uint32_t ReadInterval = 900;
    uint8_t LinkType = 0xF0;  // wired
    uint32_t ValveSerialNumber = 12345678;
    uint8_t FirmwareMajor = 1, FirmwareMinor = 4;
    uint16_t FirmwareRevision = 22;
    uint8_t Position = 100;
    uint16_t ValveOperatingMode = 9;
    uint16_t CustomStatus = 0x8040;
    int32_t SecondsSinceMovement = -1;
    uint16_t StrokeCount = 456;
    uint16_t HostStatus = 0x0085;
};

void AddValveKeyHandlers(SimulatedPelagonDevice& device, const ValveKeyValues& values = {});

}  // namespace Varnok::Testing
