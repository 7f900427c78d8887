#pragma once
#include <cstdint>
#include <optional>

#include <nlohmann/json_fwd.hpp>

#include "core/io/StreamBase.hpp"
#include "transport/register/LittleEndianBCD.hpp"

namespace Varnok::Communication::LCDRegister::Model {

// How the register counts and shows volume and rate.
class MeterConfiguration {
public:
    static constexpr std::int32_t Size = 28;

    // Made only from a reply body (an empty stream gives the stream's end-of-data values).
    explicit MeterConfiguration(IO::StreamBase& stream);
    // A value too wide for its wire field fails with ArgumentOutOfRangeException,
    // unless it is a packed-decimal value as read (its bytes go back as they came).
    void WriteTo(IO::StreamBase& stream) const;
    // Properties in declared order.
    nlohmann::ordered_json ToJson() const;

    std::uint8_t Brackets = 0;
    std::uint8_t Configuration = 0;
    std::uint64_t DisplayModel = 0;
    std::uint8_t ProgramWeek = 0;
    std::uint8_t ProgramYear = 0;
    std::uint8_t RateDecimal = 0;
    std::uint32_t RateIncrement = 0;
    std::uint8_t RateInformation = 0;
    std::uint16_t RatePercentIncrement = 0;
    std::uint8_t TotalDecimal = 0;
    std::uint32_t TotalIncrement = 0;
    // Three bytes on the wire.
    std::uint32_t StatusBytes = 0;

private:
    static constexpr std::int32_t IncrementDigits = 8;
    static constexpr std::int32_t PercentDigits = 4;
    std::optional<detail::BCDBytes> totalIncrementRead_;
    std::optional<detail::BCDBytes> rateIncrementRead_;
    std::optional<detail::BCDBytes> ratePercentIncrementRead_;
};

}  // namespace Varnok::Communication::LCDRegister::Model
