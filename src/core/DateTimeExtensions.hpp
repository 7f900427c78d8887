#pragma once
// Device time (whole seconds since 2000-01-01 00:00:00 UTC, carried as an
// unsigned 32-bit field) and the small date-time helpers the commands and
// data-log code share.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "core/DateTime.hpp"

namespace Varnok::DateTimeExtensions {

// 2000-01-01 00:00:00, kind UTC.
DateTime StartDateTime();

// StartDateTime() plus `value` seconds, kind UTC.
DateTime FromVarnokTime(std::uint32_t value);
std::uint32_t ToVarnokTime(const DateTime& value);
// 0 for no value.
std::uint32_t ToVarnokTime(const std::optional<DateTime>& value);

// Whole seconds from `startingTime` to `dt`, `dt` taken to UTC first unless
// it is UTC already (an unspecified kind counts as local). Only the low 32
// bits are kept. Fails with an argument-out-of-range error ("time") when
// `dt` precedes `startingTime`.
std::uint32_t CalculateSecondsDifference(const DateTime& dt, const DateTime& startingTime);

DateTime TruncateToHour(const DateTime& value);
DateTime TruncateMilliseconds(const DateTime& value);

// A UTC value unchanged; any other relabelled UTC with the same clock reading
// (no zone conversion) and without the fraction of a second.
DateTime EnsureUtc(const DateTime& value);
std::optional<DateTime> EnsureUtc(const std::optional<DateTime>& value);

// A value other than 0001-01-01 00:00:00 (whatever its kind).
bool IsValid(const std::optional<DateTime>& date);
std::optional<DateTime> ToLocalTime(const std::optional<DateTime>& date);

// The empty text for no value, otherwise the value written with a custom or
// standard date-time format in the invariant culture ("yyyy-MM-dd HH:mm:ss");
// fails with a format error on a malformed format.
std::string ToString(const std::optional<DateTime>& value, std::string_view format);

}  // namespace Varnok::DateTimeExtensions
