#pragma once
#include <cstdint>

#include <nlohmann/json_fwd.hpp>

#include "core/io/StreamBase.hpp"

namespace Varnok::Communication::LCDRegister::Model {

// Raw readings of the register's three sensors; read only.
class SensorLevels {
public:
    static constexpr std::int32_t Size = 12;

    SensorLevels() = default;
    explicit SensorLevels(IO::StreamBase& stream);
    // The readings are plain fields, not properties, so the JSON of a
    // response shows an empty object.
    nlohmann::ordered_json ToJson() const;

    std::uint16_t Sensor1PositiveRead = 0;
    std::uint16_t Sensor1NegativeRead = 0;
    std::uint16_t Sensor2PositiveRead = 0;
    std::uint16_t Sensor2NegativeRead = 0;
    std::uint16_t Sensor3PositiveRead = 0;
    std::uint16_t Sensor3NegativeRead = 0;
};

}  // namespace Varnok::Communication::LCDRegister::Model
