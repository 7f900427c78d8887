#pragma once
// The consumption between two data-log records, allowing for a register that
// rolled over (or was read backwards across its roll-over).
#include <cstdint>
#include <optional>
#include <string_view>

#include "domain/datalog/DataPoint.hpp"

namespace Varnok {

class ReadDeltaCalculator {
public:
    // The range of a register whose dial count is not known.
    static constexpr double UnknownDialsRange = 1'000'000'000.0;

    ReadDeltaCalculator(std::optional<std::int32_t> interval, std::optional<std::int32_t> dials);

    std::optional<std::int32_t> Interval;
    std::optional<std::int32_t> Dials;
    // The register's own range, 10 to the power of its dial count; 10^9 when
    // the count is not known (absent or not positive).
    double MaxValue;

    // Both records need a full reading (ArgumentException otherwise); `type` is not used.
    double CalculateDelta(const Pelagon::Model::DataPoint& previousRead, const Pelagon::Model::DataPoint& currentRead,
                          std::string_view type = {}) const;

    // The argument of smaller magnitude; a tie keeps the earlier one.
    static double MinAbs(double a, double b);
    static double MinAbs(double a, double b, double c);
};

}  // namespace Varnok
