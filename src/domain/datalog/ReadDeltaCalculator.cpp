/*
 * Computes the signed difference between two readings, picking the smallest in magnitude of the
 * plain difference and the two shifted by one register range.
 */
#include "domain/datalog/ReadDeltaCalculator.hpp"

#include <cmath>

#include "core/Exceptions.hpp"

namespace Varnok {

// Six dials give a range of 1,000,000 counts.
ReadDeltaCalculator::ReadDeltaCalculator(std::optional<std::int32_t> interval, std::optional<std::int32_t> dials)
    : Interval(interval), Dials(dials), MaxValue(dials && *dials > 0 ? std::pow(10.0, *dials) : UnknownDialsRange) {}

double ReadDeltaCalculator::CalculateDelta(const Pelagon::Model::DataPoint& previousRead,
                                           const Pelagon::Model::DataPoint& currentRead, std::string_view) const {
    const auto p = previousRead.MeterReadingFull();
    const auto c = currentRead.MeterReadingFull();
    if (!p) throw ArgumentException("The previous read has no meter reading.", "previousRead");
    if (!c) throw ArgumentException("The current read has no meter reading.", "currentRead");
    // MaxValue is in raw counts, so it is scaled to the unit of the full readings: four dials at
    // exponent -1 give 10000 * 0.1 = 1000.
    const double range = currentRead.ResolutionMultiplier() * MaxValue;
    const double delta = *c - *p;
    // With a range of 1000, going from 998 to 3 gives the candidates -1995, 5 and -995, and 5 is
    // returned.
    return MinAbs(delta - range, delta + range, delta);
}

double ReadDeltaCalculator::MinAbs(double a, double b) { return std::fabs(a) > std::fabs(b) ? b : a; }

double ReadDeltaCalculator::MinAbs(double a, double b, double c) { return MinAbs(MinAbs(a, b), c); }

}  // namespace Varnok
