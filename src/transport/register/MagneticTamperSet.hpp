#pragma once
#include <cstdint>

#include <nlohmann/json_fwd.hpp>

#include "core/io/StreamBase.hpp"

namespace Varnok::Communication::LCDRegister::Model {

// Limits of the register's magnetic tamper detection.
class MagneticTamperSet {
public:
    static constexpr std::int32_t Size = 5;

    MagneticTamperSet() = default;
    explicit MagneticTamperSet(IO::StreamBase& stream);
    void WriteTo(IO::StreamBase& stream) const;
    // Properties in declared order.
    nlohmann::ordered_json ToJson() const;

    std::uint16_t BiasLimit = 0;
    std::uint16_t RemovalLimit = 0;
    std::uint8_t TemperatureOffset = 0;
};

}  // namespace Varnok::Communication::LCDRegister::Model
