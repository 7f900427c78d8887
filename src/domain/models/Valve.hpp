#pragma once
// Display texts of valve readings (position, status bits, host status bits,
// stroke count, operating mode), and the record in which the valve commands
// collect one status reading.
#include <array>
#include <cstdint>
#include <map>
#include <string>

#include "core/EnumAttributes.hpp"
#include "core/EnumNames.hpp"

namespace Varnok::Ostrel::Models {

VARNOK_ENUM(ValvePositions, std::int32_t, Restricted = 0, Partial = 1, Open = 2);

// clang-format off
VARNOK_DESCRIBED_ENUM(ValveStatuses, std::uint16_t,
    (None, 0, "None"),
    (MovementError, 0x0002, "Movement Error"),
    (MagneticTamper, 0x0004, "Magnetic Tamper"),
    (MovementError2, 0x0010, "Movement Error"),
    (LocallyActuated, 0x0040, "Locally Actuated"),
    (RehomeRequired, 0x8000, "Re-Home Required"));
// clang-format on

class Valve {
public:
    Valve() = delete;

    using Positions = ValvePositions;
    using Statuses = ValveStatuses;

    // The host status texts keyed by the bits shifted 8 places up.
    static const std::map<uint16_t, std::string> ValveHostStatusStrings;
    static constexpr uint16_t ValveProductCode() { return 0x0500; }

    // 95..100 "Open", 0..5 "Restricted", 6..94 "Partial", else "Error Unknown".
    static std::string HumanizePosition(int32_t position);
    // >= 468 "REPLACE", 456..467 "LOW", else "GOOD".
    static std::string HumanizeBatteryStatus(int32_t strokeCount);
    // "Test" for 0 and 11, "Active" otherwise.
    static std::string HumanizeOperatingMode(uint16_t operatingMode);
    // The texts of the Statuses bits in table order, each once, joined with ",".
    static std::string HumanizeStatus(int32_t valveStatus);
    // The same without "Re-Home Required".
    static std::string HumanizeStatusOld(int32_t valveStatus);
    // The texts of host status bits 0, 2, 3, 4 and 5, joined with ",".
    static std::string HumanizeHostStatus(uint16_t hostStatus);
};

// One valve status reading of the movement and homing commands.
struct ValveStatus {
    uint8_t currentPosition = 0;
    uint16_t strokeCount = 0;
    uint16_t customStatus = 0;
    uint16_t valveStatus = 0;

    std::string ToString() const;
};

}  // namespace Varnok::Ostrel::Models
