#pragma once
// The status flags of a read. The member names are the texts of read statuses
// in device-data messages and the values their exception values; both are
// exchanged with the back end, so never rename or renumber them.
#include <cstdint>

#include "core/EnumNames.hpp"

namespace Varnok::Devices::Model {

VARNOK_FLAGS_ENUM(ReadStatus, std::int32_t,
    NoStatus = 0,
    EndpointProgrammed = 0x1,
    EndpointTamper = 0x2,
    EncoderError = 0x4,
    EndpointReverseFlow = 0x8,
    EndpointLeak = 0x10,
    EndpointNoUsage = 0x20,
    EndpointReadingChanged = 0x40,
    EndpointLowBattery = 0x80,
    EndpointForcedTransmission = 0x100,
    EndpointDataCorruption = 0x200,
    EndpointMinMaxInvalid = 0x400,
    EndpointBatteryCharging = 0x800,
    EndpointCoverRemoval = 0x1000,
    EndpointMagneticTamper = 0x2000,
    EncoderEmptyPipe = 0x4000,
    EncoderEndOfLife = 0x8000,
    EncoderLeak = 0x10000,
    EndpointBatteryConditioning = 0x20000,
    EncoderNoUsage = 0x40000,
    EncoderProgrammed = 0x80000,
    EncoderRemoval = 0x100000,
    EncoderReverseFlow = 0x200000,
    EncoderSensorError = 0x400000,
    EncoderTemperature = 0x800000,
    EncoderMagneticTamper = 0x1000000,
    EncoderExceedingMaxFlow = 0x2000000,
    EncoderDialChanged = 0x4000000,
    EndpointOscillatorFailure = 0x8000000,
    EndpointReadingMissed = 0x10000000,
    WaterTemperatureSensorError = 0x20000000,
    WaterPressureSensorError = 0x40000000,
    // The sign bit of the 32-bit value.
    MeterTemperatureSensorError = -0x7FFFFFFF - 1);

constexpr ReadStatus operator|(ReadStatus a, ReadStatus b) { return EnumText::Union(a, b); }

}  // namespace Varnok::Devices::Model
