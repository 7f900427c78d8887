#pragma once
// Handlers that make the simulated newer-platform device answer the meter's
// measurement keys (totalizers, flow rate, attributes, reading) as a meter does.
#include <cstdint>

#include "sim/platform/SimulatedPelagonDevice.hpp"

namespace Varnok::Testing {

struct MeterKeyValues {
    uint32_t Forward = 12345;
    uint32_t Net = 12000;
    uint8_t Unit = 4;  // US gallons
    uint8_t ResolutionExponent = 0xFE;
    uint16_t FlowRateUnit = 10;  // gallons per minute
    uint16_t NominalSize = 4;
    uint16_t MeterType = 2;
    uint32_t Reading = 12345678;
};

// FlowTotalizer answers the forward and the net channel in one reply.
void AddMeterKeyHandlers(SimulatedPelagonDevice& device, const MeterKeyValues& values = {});

}  // namespace Varnok::Testing
