/*
 * Decodes bytes 2 to 9 of a magnetic meter's extended status and writes them back, with
 * MagMeterStatus handling the flags in bytes 0 and 1. Dials and resolution go through small codecs
 * that turn a code into a value and back, and throw on a value that has no code.
 * SecondaryFlowTotal is stored lowest byte first, unlike the gas status's Rollover.
 */
#include "endpoint/zel/status/MagMeterExtendedStatus.hpp"

#include <cmath>
#include <utility>

#include "core/Exceptions.hpp"
#include "endpoint/common/StatusFields.hpp"

namespace Varnok::Communication::Teskar::Zel::Model {

namespace {

using namespace StatusFields;

// Always reported: 3 to 10 dials as dials - 3.
struct Dials {
    // The field is three bits wide, so codes 0 to 7 give 3 to 10 and each of them is a valid
    // count.
    static std::uint8_t Decode(std::uint32_t code) { return static_cast<std::uint8_t>(code + 3); }
    static std::optional<std::uint32_t> Encode(std::uint8_t dials, std::uint32_t) {
        // 11 dials would need code 8, which does not fit in three bits, and fewer than 3 would
        // wrap around in the unsigned subtraction.
        if (dials < 3 || dials > 10) {
            throw ArgumentOutOfRangeException("Dials", "Dials must lie in 3 to 10 to be coded in the status");
        }
        return dials - 3u;
    }
};

// Code l stands for 10^(5 - l); 0 for none. The logarithm is snapped to a
// whole number first, so a decoded 10^-3 (not exact in binary) gets its own
// code back instead of its neighbour's.
struct Resolution {
    static std::optional<double> Decode(std::uint32_t code) {
        if (code == 0) return std::nullopt;
        // Code 1 gives 10^4, code 5 gives 1 and code 15 gives 10^-10.
        return std::pow(10.0, 5 - static_cast<int>(code));
    }
    static std::optional<std::uint32_t> Encode(std::optional<double> resolution, std::uint32_t) {
        if (!resolution) return 0;
        double exponent = std::log10(*resolution);
        // The logarithm of 0 is minus infinity and that of a negative number is NaN; both stop
        // here, before the conversion to an integer.
        if (!std::isfinite(exponent)) {
            throw ArgumentOutOfRangeException("Resolution", "Resolution has no code in the magnetic meter status");
        }
        if (const double whole = std::round(exponent); std::fabs(exponent - whole) < 1e-9) exponent = whole;
        // A value between two powers is cut towards exponent 0: 200 has exponent 2.3, gets code 3
        // and reads back as 100, while 0.05 gets code 6 and reads back as 0.1.
        const double code = 5.0 - std::trunc(exponent);
        // 10^5 would give code 0, which already means that there is no resolution.
        if (code < 1.0 || code > 15.0) {
            throw ArgumentOutOfRangeException("Resolution", "Resolution has no code in the magnetic meter status");
        }
        return static_cast<std::uint32_t>(code);
    }
};

using M = MagMeterExtendedStatus;
// The meter's own alarms in byte 9 have no indicators.
constexpr auto Layout =
    Fields(NumberAt(&M::MeterSize, 2, 0, 6, "MeterSize"), NumberAt(&M::UnitOfMeasure, 3, 0, 4, "UnitOfMeasure"),
           NumberAt(&M::ProductCode, 3, 4, 4, "ProductCode"), CodedAt<Dials>(&M::Dials, 4, 0, 3),
           NumberAt(&M::MeasuringMode, 4, 3, 1, "MeasuringMode"), CodedAt<Resolution>(&M::Resolution, 4, 4, 4),
           LittleEndianAt(&M::SecondaryFlowTotal, 5, 4, "SecondaryFlowTotal"), FlagAt(&M::DetectorAlarm, 9, 0),
           FlagAt(&M::EmptyPipe, 9, 1), FlagAt(&M::KPXRangeAlarm, 9, 2), FlagAt(&M::FullScaleFlow, 9, 3),
           FlagAt(&M::RolloverStatusAlarm, 9, 4), FlagAt(&M::RolloverErrorAlarm, 9, 5),
           FlagAt(&M::FlowSimulationStatus, 9, 6));

}  // namespace

MagMeterExtendedStatus::MagMeterExtendedStatus(Teskar::EndpointType endpointType, std::vector<std::uint8_t> rawData)
    : MagMeterStatus(endpointType, std::move(rawData)) {
    Layout.Decode(*this, RawData);
}

// Inside the class Dials is the field, not the codec of the same name above. It always holds a
// count, so neither estimate needs a fallback.
std::int32_t MagMeterExtendedStatus::EstimatedDials() const { return Dials; }

std::uint32_t MagMeterExtendedStatus::EstimatedRollover() const { return StatusFields::PowerOfTen(Dials); }

void MagMeterExtendedStatus::Format() {
    Layout.Format(*this, [this] { MagMeterStatus::Format(); });
}

}  // namespace Varnok::Communication::Teskar::Zel::Model
