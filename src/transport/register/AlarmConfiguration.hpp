#pragma once
#include <cstdint>

#include <nlohmann/json_fwd.hpp>

#include "core/io/StreamBase.hpp"

namespace Varnok::Communication::LCDRegister::Model {

// Thresholds of the register's alarms and the alarm flags byte.
class AlarmConfiguration {
public:
    static constexpr std::int32_t Size = 12;

    AlarmConfiguration() = default;
    explicit AlarmConfiguration(IO::StreamBase& stream);
    void WriteTo(IO::StreamBase& stream) const;
    // Properties in declared order.
    nlohmann::ordered_json ToJson() const;

    std::uint16_t ReverseFlowThreshold = 0;
    std::uint16_t LeakThreshold = 0;
    std::uint16_t NoUsageThreshold = 0;
    std::uint16_t NoUsageTime = 0;
    std::uint8_t TemperatureControl = 0;
    std::uint8_t LowTemperatureSetPoint = 0;
    std::uint8_t HighTemperatureSetPoint = 0;
    std::uint8_t Alarms = 0;
};

}  // namespace Varnok::Communication::LCDRegister::Model
