#pragma once
#include <cstdint>
#include <optional>

#include <nlohmann/json_fwd.hpp>

#include "core/io/StreamBase.hpp"
#include "transport/register/LittleEndianBCD.hpp"

namespace Varnok::Communication::LCDRegister::Model {

// The register's scaled pulse output and its flow-rate set point.
class OutputDefinition {
public:
    static constexpr std::int32_t Size = 20;

    OutputDefinition() = default;
    explicit OutputDefinition(IO::StreamBase& stream);
    // A ScaledOutputQuantity beyond 8 digits fails with ArgumentOutOfRangeException,
    // unless it is the one read (then its bytes go back as they came).
    void WriteTo(IO::StreamBase& stream) const;
    // Properties in declared order.
    nlohmann::ordered_json ToJson() const;

    std::uint32_t ScaledOutputQuantity = 0;
    std::uint16_t ScaledOutputPulse = 0;
    std::uint16_t ScaledOutputPulseTime = 0;
    std::uint16_t SetPoint = 0;
    std::uint32_t FlowRate = 0;
    std::uint16_t Dampening = 0;
    std::uint16_t Hysteresis = 0;
    std::uint16_t SlowestMagnetTime = 0;

private:
    static constexpr std::int32_t QuantityDigits = 8;
    std::optional<detail::BCDBytes> scaledOutputQuantityRead_;
};

}  // namespace Varnok::Communication::LCDRegister::Model
