#pragma once
// A UTC date-time in one call, for tests that build device times.
#include "core/DateTime.hpp"

namespace Varnok::Testing {

inline DateTime Utc(int year, int month, int day, int hour = 0, int minute = 0, int second = 0, int millisecond = 0) {
    return DateTime(year, month, day, hour, minute, second, millisecond, DateTimeKind::Utc);
}

}  // namespace Varnok::Testing
