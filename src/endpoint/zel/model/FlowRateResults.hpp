#pragma once
#include <cstdint>
#include <optional>
#include <vector>

#include "core/DateTime.hpp"
#include "endpoint/zel/model/IFlowRateResultParser.hpp"

namespace Varnok::Communication::Teskar::Zel::Model {

// The outcome of a flow-rate study: counts of five-minute intervals with
// their least, greatest and total consumption since StartTime.
class FlowRateResults {
public:
    // One week of five-minute intervals: the study is complete.
    static constexpr std::uint16_t CompleteIntervals = 2016;
    static constexpr std::int64_t IntervalMinutes = 5;

    FlowRateResults() = default;
    // The parser fills the record; EndTime then follows from StartTime and Intervals.
    explicit FlowRateResults(IFlowRateResultParser& parser);

    DateTime EndTime;
    std::uint16_t Intervals = 0;
    std::uint16_t MaximumRead = 0;
    std::uint16_t MinimumRead = 0;
    std::optional<std::uint32_t> SerialNumber;
    DateTime StartTime;
    std::uint32_t TotalRead = 0;

    bool IsDone() const { return Intervals == CompleteIntervals; }
    // Nothing measured yet: zero counts and the device-time epoch as start.
    bool IsEmpty() const;
    // u32 start time (device time), u16 intervals, u16 minimum, u16 maximum, u32 total (14 bytes).
    std::vector<std::uint8_t> ToArray() const;
};

}  // namespace Varnok::Communication::Teskar::Zel::Model
