/*
 * Compares the accepted reads of a batch pairwise in time order, starting from the read remembered
 * in the device entry, and appends the resulting flows to the same batch. Populate copies, filters
 * and sorts the reads and takes the advance between neighbours from ReadDeltaCalculator. A pair
 * becomes one flow or, for type "F" with a positive aggregation period and a long enough gap, goes
 * to one of two generators of estimates. The last accepted read is then stored in the entry, where
 * GetPreviousRead finds it for the next batch.
 */
#include "devicedata/flows/DeviceFlowCalculator.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <utility>

#include "core/Exceptions.hpp"
#include "core/services/DateTimeProvider.hpp"
#include "core/text/DateText.hpp"
#include "core/text/StringExtensions.hpp"
#include "devicedata/flows/BatchReads.hpp"
#include "devicedata/settings/LibrarySettings.hpp"

namespace Varnok::Devices {

using Messages::Flow;
using Messages::Read;
using Model::DeviceEntry;
using namespace StringExtensions;

namespace {

// A flow's counts are 32-bit: a 64-bit result beyond that range keeps its sign at the range's end
// rather than wrapping into a wrong count.
std::int32_t Narrow(std::int64_t value) {
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(value, std::numeric_limits<std::int32_t>::min(),
                                                              std::numeric_limits<std::int32_t>::max()));
}

// Counts in whole ticks, so that the test for a read exactly one period later needs no tolerance.
DateTime SecondsAfter(DateTime date, std::int64_t seconds) { return date.AddTicks(seconds * TimeSpan::TicksPerSecond); }

// The flow ends one second before the new read, because the next flow begins at that read's date:
// reads at 10:00:00 and 11:00:00 give 10:00:00 to 10:59:59.
Flow SimpleFlow(const DeviceFlowCalculator::InternalRead& previous, const DeviceFlowCalculator::InternalRead& read,
                std::int64_t delta) {
    Flow flow;
    flow.from_date = previous.date();
    flow.date_read = SecondsAfter(read.date(), -1);
    flow.pulse_delta = Narrow(delta);
    flow.start_pulse_count = previous.value;
    flow.total_pulse_count = read.value;
    flow.estimated = false;
    flow.type = read.type();
    return flow;
}

std::optional<std::int32_t> IntegerParameter(const DeviceEntry& entry, const std::string& name) {
    return ToInt32(entry[name]);
}

}  // namespace

// date_ is made from the member read, since the parameter has been moved from by then; read must
// therefore stay declared before date_.
DeviceFlowCalculator::InternalRead::InternalRead(Read item, std::int32_t years)
    : read(std::move(item)), yearsPriorToAccept(years), date_(read.date.ToUniversalTime()) {
    // CanCalculateFlow dereferences the status without a check, so it has to hold at least an
    // empty text.
    if (!read.status || read.status->empty()) read.status = std::string();
    const auto parsed = ToInt32(read.value);
    // A text that does not parse leaves 0 in value; valueValid tells it from a real zero.
    valueValid = parsed.has_value();
    value = parsed.value_or(0);
}

// Tests a read against the clock and the given previous read. Populate passes the remembered one,
// so reads of the same batch are not compared with each other here.
bool DeviceFlowCalculator::InternalRead::CanCalculateFlow(const std::optional<InternalRead>& previous,
                                                          DateTime utcNow) const {
    if (!valueValid) return false;
    if (!(read.date < utcNow.AddDays(1))) return false;
    // Zero or a negative number of years turns the age limit off.
    if (yearsPriorToAccept > 0) {
        std::optional<DateTime> oldest;
        try {
            oldest = utcNow.AddYears(-yearsPriorToAccept);
        } catch (const ArgumentOutOfRangeException&) {
            // More years than the calendar holds: nothing is too old.
        }
        if (oldest && !(read.date > *oldest)) return false;
    }
    // The date must be strictly later, so a remembered read that arrives again yields no second
    // flow.
    if (previous && !(read.date > previous->date())) return false;
    // Type "M" skips the status tests below, but not the value and date tests above.
    if (read.type == "M") return true;
    const std::string& status = *read.status;
    // Flags are searched as substrings of the whole status text, so one among several is enough to
    // refuse the read.
    for (const std::string_view flag : {"EndpointDataCorruption", "EncoderError", "EndpointReadingMissed"})
        if (status.find(flag) != std::string::npos) return false;
    return acceptTampers || status.find("EndpointTamper") == std::string::npos;
}

// The settings are read once, here. Years that do not parse count as 3, and a switch that does not
// parse leaves time fitting on.
DeviceFlowCalculator::DeviceFlowCalculator(Services::ILog& logger, Services::ISettingsProvider& settings)
    : log(logger),
      yearsPriorToAccept(
          ToInt32(settings.Get(LibrarySettings::YearsPriorToAccept, LibrarySettings::YearsPriorToAcceptDefault))
              .value_or(3)),
      disableTimeFitting(ToBoolean(settings.Get(LibrarySettings::DisableTimeFitting)).value_or(false)) {}

// Both date and value must parse; otherwise there is no starting point and the next accepted read
// is treated as the device's first.
std::optional<DeviceFlowCalculator::InternalRead> DeviceFlowCalculator::GetPreviousRead(
    const DeviceEntry& entry) const {
    const auto date = ToDateTime(entry["LastReadDateTime"].value_or(""));
    const auto value = ToInt32(entry["LastRead"].value_or(""));
    if (!date || !value) return std::nullopt;
    Read read;
    read.value = std::to_string(*value);
    read.date = date->ToUniversalTime();
    read.status = entry["CurrentExceptions"].value_or("");
    return InternalRead(std::move(read), yearsPriorToAccept);
}

// Writes the texts that GetPreviousRead parses, so names and formats must stay in step with it.
void DeviceFlowCalculator::UpdateLastRead(const InternalRead& previousRead, DeviceEntry& entry) const {
    entry.Set("LastReadDateTime", Model::ParameterType::String,
              Model::TextValue(Text::FullRoundTripDateText(previousRead.read.date.ToUniversalTime())));
    entry.Set("LastRead", Model::ParameterType::String, Model::TextValue(std::to_string(previousRead.value)));
}

DeviceFlowCalculator::InternalRead DeviceFlowCalculator::CreateInternalRead(const DeviceEntry&, Read& item) const {
    if (!item.status || item.status->empty()) item.status = std::string();
    return InternalRead(item, yearsPriorToAccept);
}

void DeviceFlowCalculator::Populate(DeviceEntry& entry, Messages::DeviceMessageBatch& batch) {
    const Services::DateTimeProvider system;
    Populate(entry, batch, system);
}

void DeviceFlowCalculator::Populate(DeviceEntry& entry, Messages::DeviceMessageBatch& batch,
                                    const Services::ITimeProvider& time) {
    const DateTime now = time.UtcNow();
    const auto remembered = GetPreviousRead(entry);
    const auto aggPeriod = IntegerParameter(entry, "AggregationPeriod");
    auto dials = IntegerParameter(entry, "dials");
    if (!dials) dials = IntegerParameter(entry, "Dials");
    // A register of no digits has no roll-over to count with.
    if (dials && *dials < 1) dials.reset();
    const ReadDeltaCalculator deltaCalc(aggPeriod, dials);

    std::vector<InternalRead> candidates;
    for (Read* item : BatchReads(batch)) {
        auto read = CreateInternalRead(entry, *item);
        if (read.CanCalculateFlow(remembered, now)) candidates.push_back(std::move(read));
    }
    // The loop below subtracts neighbours and so needs time order; the stable sort keeps reads of
    // the same date in message order.
    std::stable_sort(candidates.begin(), candidates.end(),
                     [](const InternalRead& a, const InternalRead& b) { return a.date() < b.date(); });

    std::vector<Flow> flows;
    std::optional<InternalRead> previous = remembered;
    for (const auto& r : candidates) {
        // With nothing to subtract from, the first read gives a flow with its total but sets no
        // start date or delta, and becomes the base for the next read.
        if (!previous) {
            Flow flow;
            flow.date_read = SecondsAfter(r.date(), -1);
            flow.total_pulse_count = r.value;
            flow.estimated = false;
            flow.type = r.type();
            flows.push_back(std::move(flow));
            previous = r;
            continue;
        }
        const std::int64_t delta = deltaCalc.CalculateDelta(previous->value, r.value, r.type().value_or(""));
        // A period below zero would walk the estimate backwards without end: only a positive one estimates.
        if (r.type() == "F" && aggPeriod && *aggPeriod > 0) {
            const std::int32_t period = *aggPeriod;
            if (r.date() - previous->date() >= TimeSpan::FromDays(365)) {
                flows.push_back(SimpleFlow(*previous, r, delta));
            } else {
                // nextReadDate is the first multiple of the period, counted from midnight, after
                // the previous read. With a period of 3600 and a previous read at 10:20:00, 37200
                // seconds leave 1200 over, so runningTimeDelta is 2400 and nextReadDate 11:00:00,
                // while oneLater is 11:20:00.
                const double secondsOfDay = previous->date().TimeOfDay().Ticks / double(TimeSpan::TicksPerSecond);
                const double runningTimeDelta = period - std::fmod(secondsOfDay, double(period));
                const DateTime nextReadDate = previous->date().AddSeconds(runningTimeDelta);
                const DateTime oneLater = SecondsAfter(previous->date(), period);
                // In that example a read at 10:50, 11:00 or 11:20 gives a simple flow, while one
                // at 11:10 or 11:30 goes to a generator.
                if (oneLater == r.date()) {
                    flows.push_back(SimpleFlow(*previous, r, delta));
                } else if (oneLater < r.date() || r.date() > nextReadDate) {
                    if (disableTimeFitting)
                        GenerateEstiamtes(*previous, r, delta, period, dials, flows);
                    else
                        GenerateTimeFittedEstimates(*previous, r, delta, period, dials, runningTimeDelta, nextReadDate,
                                                    deltaCalc, flows);
                } else {
                    flows.push_back(SimpleFlow(*previous, r, delta));
                }
            }
        } else {
            flows.push_back(SimpleFlow(*previous, r, delta));
        }
        previous = r;
    }

    if (flows.empty()) {
        log.Debug("{0} did not populate any flow from provided message", entry.Id.value_or(""));
        return;
    }
    // Each accepted read has added at least one flow, so previous is set here; it is the latest
    // read by date, not by position in the batch.
    UpdateLastRead(*previous, entry);
    // Splits the flows in order: 50 of them make messages of 24, 24 and 2.
    for (std::size_t first = 0; first < flows.size(); first += FlowsPerMessage) {
        auto message = std::make_shared<Messages::DeviceFlows>();
        const auto last = std::min(flows.size(), first + FlowsPerMessage);
        message->flows.emplace(flows.begin() + static_cast<std::ptrdiff_t>(first),
                               flows.begin() + static_cast<std::ptrdiff_t>(last));
        batch.messages.push_back(std::move(message));
    }
}

void DeviceFlowCalculator::GenerateEstiamtes(const InternalRead& previousRead, const InternalRead& read,
                                             std::int64_t pulseDelta, std::int32_t aggPeriod,
                                             std::optional<std::int32_t> dials, std::vector<Flow>& flows) const {
    if (!(SecondsAfter(previousRead.date(), aggPeriod) < read.date())) {
        flows.push_back(SimpleFlow(previousRead, read, pulseDelta));
        return;
    }
    const double periods = (read.date() - previousRead.date()).TotalSeconds() / aggPeriod;
    // Each period gets the rounded-down share, and the last ones one pulse more to use up the
    // rest. A delta of 10 over 3 periods has base 3 and rest 1, so i + rest exceeds 3 at i = 3 and
    // the parts are 3, 3 and 4. Flooring keeps rest from going negative for a negative delta: -10
    // has base -4 and rest 2, giving -4, -3 and -3.
    const auto base = static_cast<std::int64_t>(std::floor(static_cast<double>(pulseDelta) / periods));
    const double rest = static_cast<double>(pulseDelta) - static_cast<double>(base) * periods;
    if (periods < 2) {
        flows.push_back(SimpleFlow(previousRead, read, pulseDelta));
        return;
    }
    std::int64_t running = previousRead.value;
    for (std::int64_t i = 1; static_cast<double>(i) <= periods; ++i) {
        const std::int64_t part = static_cast<double>(i) + rest > periods ? base + 1 : base;
        const std::int64_t total = CalculateLegacyPulseCount(running, part, dials);
        Flow flow;
        flow.from_date = SecondsAfter(previousRead.date(), (i - 1) * aggPeriod);
        flow.date_read = SecondsAfter(previousRead.date(), aggPeriod * i - 1);
        flow.pulse_delta = Narrow(part);
        flow.start_pulse_count = Narrow(running);
        flow.total_pulse_count = Narrow(total);
        flow.estimated = true;
        flow.type = read.type();
        flows.push_back(std::move(flow));
        running = total;
    }
}

// Interpolates the register at the period boundaries and reports the differences. A previous read
// of 100 at 10:20 and a read of 180 at 12:30, with a period of 3600, make a span of 7800 and a t
// of 2400, 6000 and 7800; the values 124, 161 and 180 give deltas of 24, 37 and 19, together 80.
void DeviceFlowCalculator::GenerateTimeFittedEstimates(const InternalRead& previousRead, const InternalRead& read,
                                                       std::int64_t pulseDelta, std::int32_t aggPeriod,
                                                       std::optional<std::int32_t> dials, double runningTimeDelta,
                                                       DateTime nextReadDate,
                                                       const ReadDeltaCalculator& deltaCalculator,
                                                       std::vector<Flow>& flows) const {
    const double span = (read.date() - previousRead.date()).TotalSeconds();
    DateTime from = previousRead.date();
    std::int64_t start = previousRead.value;
    double t = runningTimeDelta;
    const std::string type = read.type().value_or("");
    while (t <= span) {
        // The last piece takes the read's own value rather than an interpolated one, so the chain
        // ends exactly at the read.
        const std::int64_t value =
            nextReadDate == read.date()
                ? read.value
                : RunningReadValue(static_cast<std::int64_t>(
                                       std::floor(t / span * static_cast<double>(pulseDelta) + previousRead.value)),
                                   dials);
        const std::int64_t delta = deltaCalculator.CalculateDelta(Narrow(start), Narrow(value), type);
        Flow flow;
        flow.from_date = from;
        flow.date_read = SecondsAfter(nextReadDate, -1);
        flow.pulse_delta = Narrow(delta);
        flow.start_pulse_count = Narrow(start);
        flow.total_pulse_count = Narrow(value);
        flow.estimated = true;
        flow.type = read.type();
        flows.push_back(std::move(flow));
        from = nextReadDate;
        // A boundary at or past the read is cut back to the read's date. Once there, the next step
        // must go beyond it: otherwise t would grow by zero and the loop would not end.
        if (SecondsAfter(nextReadDate, aggPeriod) < read.date() || nextReadDate == read.date())
            nextReadDate = SecondsAfter(nextReadDate, aggPeriod);
        else
            nextReadDate = read.date();
        t += (nextReadDate - from).TotalSeconds();
        start = value;
    }
}

// With 4 dials 10023 becomes 23 and -5 becomes 9995; the modulus is added because C++ gives a
// negative remainder for a negative value.
std::int64_t DeviceFlowCalculator::RunningReadValue(std::int64_t readValue, std::optional<std::int32_t> dials) {
    if (!dials) return readValue;
    const std::int64_t modulus = PowerOfTen(*dials);
    if (modulus <= readValue) return readValue % modulus;
    if (readValue < 0) return readValue % modulus + modulus;
    return readValue;
}

// Wraps at most once, so the delta must be smaller than the register's range: with 4 dials, 9990
// plus 20 gives 10.
std::int64_t DeviceFlowCalculator::CalculateLegacyPulseCount(std::int64_t start, std::int64_t delta,
                                                             std::optional<std::int32_t> dials) {
    const std::int64_t sum = start + delta;
    if (!dials) return sum;
    const std::int64_t modulus = PowerOfTen(*dials);
    if (sum < 0) return sum + modulus;
    if (sum >= modulus) return sum - modulus;
    return sum;
}

}  // namespace Varnok::Devices
