#pragma once
#include <cstdint>
#include <optional>

#include <nlohmann/json_fwd.hpp>

#include "core/io/StreamBase.hpp"
#include "transport/register/LittleEndianBCD.hpp"

namespace Varnok::Communication::LCDRegister::Model {

// The register's forward and reverse totals, 16 decimal digits each.
class MeterReading {
public:
    static constexpr std::int32_t Size = 16;

    MeterReading() = default;
    explicit MeterReading(IO::StreamBase& stream);
    // A total beyond 16 digits fails with ArgumentOutOfRangeException, unless
    // it is the one read (then its bytes go back as they came).
    void WriteTo(IO::StreamBase& stream) const;
    // Properties in declared order.
    nlohmann::ordered_json ToJson() const;

    // The nine digits the endpoint side reports: Reading without its five
    // lowest digits, taken from the third of (at least) eleven digits.
    std::uint64_t DeviceReading() const;

    std::uint64_t Reading = 0;
    std::uint64_t ReverseReading = 0;

private:
    static constexpr std::int32_t Digits = 16;
    std::optional<detail::BCDBytes> readingRead_;
    std::optional<detail::BCDBytes> reverseReadingRead_;
};

}  // namespace Varnok::Communication::LCDRegister::Model
