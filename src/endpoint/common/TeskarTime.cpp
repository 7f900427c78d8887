/*
 * Converts between calendar times and raw second counts, with one pair of directions for each
 * epoch. A raw count does not tell which epoch it belongs to, so both directions must use the same
 * family: 86400 is 2000-01-02 in one and 2010-01-02 in the other.
 */
#include "endpoint/common/TeskarTime.hpp"

#include "core/DateTimeExtensions.hpp"

namespace Varnok::Communication::Teskar {

DateTime TeskarTime::StartDateTime() { return DateTimeExtensions::StartDateTime(); }

DateTime TeskarTime::CellularStartDateTime() { return DateTime(2010, 1, 1, 0, 0, 0, 0, DateTimeKind::Utc); }

std::uint32_t TeskarTime::ToRawTeskarTime(const DateTime& value) {
    return DateTimeExtensions::CalculateSecondsDifference(value, StartDateTime());
}

std::uint32_t TeskarTime::ToRawTeskarTime(const std::optional<DateTime>& value) {
    // The epoch itself also gives 0, so a raw 0 cannot be told from an absent value.
    return value ? ToRawTeskarTime(*value) : 0;
}

std::uint32_t TeskarTime::ToRawTeskarCellularTime(const DateTime& value) {
    return DateTimeExtensions::CalculateSecondsDifference(value, CellularStartDateTime());
}

std::uint32_t TeskarTime::ToRawTeskarCellularTime(const std::optional<DateTime>& value) {
    return value ? ToRawTeskarCellularTime(*value) : 0;
}

DateTime TeskarTime::ToTeskarTime(std::uint32_t seconds) {
    // The product is formed in 64 bits, so the largest count, 4294967295, still lands in the year
    // 2136.
    return StartDateTime().AddTicks(static_cast<std::int64_t>(seconds) * TimeSpan::TicksPerSecond);
}

DateTime TeskarTime::ToTeskarCellularTime(std::uint32_t seconds) {
    return CellularStartDateTime().AddTicks(static_cast<std::int64_t>(seconds) * TimeSpan::TicksPerSecond);
}

}  // namespace Varnok::Communication::Teskar
