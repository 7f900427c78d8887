#pragma once
// Date steps of history blocks. Block numbers and intervals come from the
// device, so a step beyond the calendar is an argument error rather than an
// overflow of the tick count.
#include <cstdint>
#include <string>

#include "core/DateTime.hpp"
#include "core/Exceptions.hpp"

namespace Varnok::Communication::Teskar::Zel::Model::Detail {

inline DateTime AddWholeUnits(const DateTime& date, std::int64_t count, std::int64_t ticksPerUnit,
                              const std::string& paramName) {
    const std::int64_t limit = DateTime::MaxTicks / ticksPerUnit;
    if (count > limit || count < -limit) {
        throw ArgumentOutOfRangeException(paramName,
                                          "The added or subtracted value results in an un-representable DateTime.");
    }
    const std::int64_t ticks = date.Ticks() + count * ticksPerUnit;
    if (ticks < 0 || ticks > DateTime::MaxTicks) {
        throw ArgumentOutOfRangeException(paramName,
                                          "The added or subtracted value results in an un-representable DateTime.");
    }
    return DateTime(ticks, date.Kind());
}

inline DateTime AddMinutes(const DateTime& date, std::int64_t minutes) {
    return AddWholeUnits(date, minutes, TimeSpan::TicksPerMinute, "interval");
}

inline DateTime AddDays(const DateTime& date, std::int64_t days) {
    return AddWholeUnits(date, days, TimeSpan::TicksPerDay, "blockNumber");
}

}  // namespace Varnok::Communication::Teskar::Zel::Model::Detail
