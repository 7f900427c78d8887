/*
 * Converts date-times to and from a 32-bit count of seconds since the start of 2000 UTC, and trims
 * or relabels them. Both ToVarnokTime forms end in CalculateSecondsDifference, while
 * FromVarnokTime adds ticks to the same start. Where an optional is taken, absence is settled
 * before the value is read.
 */
#include "core/DateTimeExtensions.hpp"

#include "core/Exceptions.hpp"
#include "core/text/DateText.hpp"

namespace Varnok::DateTimeExtensions {

DateTime StartDateTime() { return DateTime(2000, 1, 1, 0, 0, 0, 0, DateTimeKind::Utc); }

DateTime FromVarnokTime(std::uint32_t value) {
    // Widened before multiplying: the largest count, 4294967295, gives about 4.3e16 ticks, which
    // needs 64 bits.
    return StartDateTime().AddTicks(static_cast<std::int64_t>(value) * TimeSpan::TicksPerSecond);
}

std::uint32_t ToVarnokTime(const DateTime& value) { return CalculateSecondsDifference(value, StartDateTime()); }

std::uint32_t ToVarnokTime(const std::optional<DateTime>& value) { return value ? ToVarnokTime(*value) : 0; }

std::uint32_t CalculateSecondsDifference(const DateTime& dt, const DateTime& startingTime) {
    const DateTime utc = dt.Kind() == DateTimeKind::Utc ? dt : dt.ToUniversalTime();
    const TimeSpan difference = utc - startingTime;
    // Tested on ticks, before the division drops the fraction: half a second early is -5,000,000
    // ticks, which would divide to 0 and pass as the start itself.
    if (difference.Ticks < 0) throw ArgumentOutOfRangeException("time", "Endpoint Date Time precedes minimum value");
    // Past 2136 the count wraps, as the 32-bit field on the device does.
    return static_cast<std::uint32_t>(difference.Ticks / TimeSpan::TicksPerSecond);
}

DateTime TruncateToHour(const DateTime& value) {
    return DateTime(value.Ticks() - value.Ticks() % TimeSpan::TicksPerHour, value.Kind());
}

DateTime TruncateMilliseconds(const DateTime& value) {
    return DateTime(value.Ticks() - value.Ticks() % TimeSpan::TicksPerSecond, value.Kind());
}

DateTime EnsureUtc(const DateTime& value) {
    if (value.Kind() == DateTimeKind::Utc) return value;
    // Only the label changes, so local 14:30:05.25 becomes 14:30:05 UTC, not the same instant.
    return DateTime(value.Ticks() - value.Ticks() % TimeSpan::TicksPerSecond, DateTimeKind::Utc);
}

std::optional<DateTime> EnsureUtc(const std::optional<DateTime>& value) {
    if (!value) return std::nullopt;
    return EnsureUtc(*value);
}

bool IsValid(const std::optional<DateTime>& date) { return date && date->Ticks() != DateTime::MinValue().Ticks(); }

std::optional<DateTime> ToLocalTime(const std::optional<DateTime>& date) {
    if (!date) return std::nullopt;
    return date->ToLocalTime();
}

std::string ToString(const std::optional<DateTime>& value, std::string_view format) {
    return value ? Text::FormatDate(*value, format) : std::string();
}

}  // namespace Varnok::DateTimeExtensions
