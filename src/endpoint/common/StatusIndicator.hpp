/*
 * Packs any mix of up to 24 alarms into one signed 32-bit value, bits 0 to 23, so the sign bit
 * stays clear. The two operators go through the underlying integer and return the enum type, which
 * keeps masks typed.
 */
#pragma once
// The alarms and states an endpoint status can show, one bit each.
#include <array>
#include <cstdint>

#include "core/EnumNames.hpp"

namespace Varnok::Communication::Teskar {

VARNOK_FLAGS_ENUM(StatusIndicator, std::int32_t,
    BadEncoder = 0x000001,
    CoverRemoval = 0x000002,
    EncoderEmptyPipe = 0x000004,
    EncoderEndOfLife = 0x000008,
    EncoderError = 0x000010,
    EncoderLeakAlarm = 0x000020,
    EncoderLowTemperature = 0x000040,
    EncoderNoUsage = 0x000080,
    EncoderProgramAlarm = 0x000100,
    EncoderRemoval = 0x000200,
    EncoderReverseFlow = 0x000400,
    EncoderSensorError = 0x000800,
    EncoderTamper = 0x001000,
    EncoderTemperature = 0x002000,
    IndexChanged = 0x004000,
    Leak = 0x008000,
    LowBattery = 0x010000,
    MobileModeOn = 0x020000,
    NoUsage = 0x040000,
    Programmed = 0x080000,
    ReverseFlow = 0x100000,
    Tamper = 0x200000,
    MagneticTamper = 0x400000,
    ExceedingMaxFlow = 0x800000);

// The result need not be a named member: Leak | LowBattery is 0x018000.
constexpr StatusIndicator operator|(StatusIndicator a, StatusIndicator b) {
    return static_cast<StatusIndicator>(static_cast<std::int32_t>(a) | static_cast<std::int32_t>(b));
}
// Masking with a single member leaves that member or zero: 0x018000 & Leak is 0x008000, while
// 0x018000 & Tamper is 0.
constexpr StatusIndicator operator&(StatusIndicator a, StatusIndicator b) {
    return static_cast<StatusIndicator>(static_cast<std::int32_t>(a) & static_cast<std::int32_t>(b));
}

}  // namespace Varnok::Communication::Teskar
