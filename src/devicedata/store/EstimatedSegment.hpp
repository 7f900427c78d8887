/*
 * Holds two times with their readings as text and tells whether a date falls between the times.
 */
#pragma once
// A stretch between two reads whose values were estimated.
#include <optional>
#include <string>

#include "core/DateTime.hpp"

namespace Varnok::Devices::Model {

// The order of the bounds is not checked; when EndTime is not after StartTime, no date is inside.
struct EstimatedSegment {
    DateTime StartTime;
    std::optional<std::string> StartRead;
    DateTime EndTime;
    std::optional<std::string> EndRead;

    // Has to be declared, since the constructor below suppresses the implicit one.
    EstimatedSegment() = default;
    EstimatedSegment(DateTime startDate, std::optional<std::string> startReading, DateTime endDate,
                     std::optional<std::string> endReading)
        : StartTime(startDate), StartRead(std::move(startReading)), EndTime(endDate), EndRead(std::move(endReading)) {}

    // Both bounds excluded.
    bool IsInside(DateTime date) const { return StartTime < date && EndTime > date; }
};

}  // namespace Varnok::Devices::Model
