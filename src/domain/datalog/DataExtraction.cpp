/*
 * Turns logged meter records into display rows and serialises them with the header values. Records
 * are gathered with Add, then CalculateConsumption sorts them, pairs each with its predecessor,
 * has ReadDeltaCalculator work out the difference and appends the rows to reads. The unit names
 * and sensor flag must be set before the point where they are used: rows copy the consumption and
 * temperature units while they are built, whereas properties() reads the header values on each
 * call. ToJson writes whatever both hold at that moment.
 */
#include "domain/datalog/DataExtraction.hpp"

#include <algorithm>
#include <cstdlib>
#include <utility>

#include <fmt/format.h>

#include "core/text/Ascii.hpp"
#include "core/text/DateText.hpp"
#include "domain/datalog/ReadDeltaCalculator.hpp"
#include "domain/meter/VarnokMFieldEnumToString.hpp"
#include "platform/model/ConversionHelper.hpp"

namespace Varnok::Ostrel::Domain::Model {

using Pelagon::Model::DataPoint;
using Json = nlohmann::ordered_json;

namespace {

std::string Fixed(double value, std::int32_t decimals) { return fmt::format("{:.{}f}", value, decimals); }

std::string TwoDigitTime(const Varnok::DateTime& value) {
    return fmt::format("{:02}/{:02}/{:04} {:02}:{:02}", value.Month(), value.Day(), value.Year(), value.Hour(),
                       value.Minute());
}

// The sign is written apart from the magnitude, so that the division and remainder work on a
// non-negative number. A zone 3.5 hours behind UTC gives -12600 seconds: 12600 / 3600 = 3 and 210
// % 60 = 30, hence "-03:30:00".
std::string OffsetText(const Varnok::DateTime& utc, const Varnok::DateTime& local) {
    const std::int64_t seconds = (local.Ticks() - utc.Ticks()) / TimeSpan::TicksPerSecond;
    const std::int64_t magnitude = std::llabs(seconds);
    return fmt::format("{}{:02}:{:02}:{:02}", seconds < 0 ? "-" : "", magnitude / 3600, magnitude / 60 % 60,
                       magnitude % 60);
}

std::string MinuteText(const std::optional<Varnok::DateTime>& value) {
    if (!value) return "";
    return fmt::format("{:04}-{:02}-{:02} {:02}:{:02}", value->Year(), value->Month(), value->Day(), value->Hour(),
                       value->Minute());
}

// Compares the optionals themselves: two absent exponents match, but an absent one differs from an
// explicit 0 although both scale by 1.
bool SameExponent(const DataPoint& a, const DataPoint& b) { return a.ResolutionExponent == b.ResolutionExponent; }

}  // namespace

std::string DataExtractionDataPoint::ToString() const {
    return fmt::format("{} {}", Text::GeneralDateText(DateTime), Consumption);
}

Json DataExtractionDataPoint::ToJson() const {
    Json json;
    json["SerialNumber"] = SerialNumber;
    json["LocalDateTime"] = LocalDateTime;
    json["Exceptions"] = Exceptions;
    json["MeterReadingRaw"] = MeterReadingRaw;
    // An absent full reading becomes a JSON null, so the key is present in every row.
    json["MeterReadingFull"] = MeterReadingFull ? Json(*MeterReadingFull) : Json(nullptr);
    json["Consumption"] = Consumption;
    json["FluidTemperatureUOM"] = FluidTemperatureUOM;
    json["LocalUtcOffset"] = LocalUtcOffset;
    json["DateTime"] = Text::RoundTripDateText(DateTime);
    return json;
}

DataExtraction::DataExtraction() = default;

DataExtraction::NameValue DataExtraction::OldestDateRetrieved() const {
    return {"Oldest Date Retrieved", MinuteText(DateTime_OldestDateRetrieved)};
}

DataExtraction::NameValue DataExtraction::NewestDateRetrieved() const {
    return {"Newest Date Retrieved", MinuteText(DateTime_NewestDateRetrieved)};
}

std::vector<DataExtraction::NameValue> DataExtraction::properties() const {
    std::vector<NameValue> rows{SerialNumber,
                                IntervalSize,
                                OldestDateRetrieved(),
                                NewestDateRetrieved(),
                                IntervalsExtracted,
                                ExceptionEvents,
                                {"Consumption Units", ConsumptionUnits},
                                {"Temperature Units", TemperatureUnitName}};
    // The pressure row is last and conditional, so the rows before it keep their positions with or
    // without the sensor.
    if (HasPressureSensor) rows.push_back({"Pressure Units", PressureUnit});
    return rows;
}

void DataExtraction::Add(const std::vector<DataPoint>& dataPoints) {
    Raw.insert(Raw.end(), dataPoints.begin(), dataPoints.end());
}

void DataExtraction::CalculateConsumption(std::optional<std::int32_t> interval, std::optional<std::int32_t> dials,
                                          const std::string& serialNumberFromRead, const Varnok::DateTime& end) {
    // A serial number already set wins; the one from the read only fills a blank.
    if (Text::Ascii::IsBlank(SerialNumber.Value)) SerialNumber.Value = serialNumberFromRead;
    if (interval) IntervalSize.Value = fmt::format("{} sec", *interval);
    // A difference needs two records. With fewer, the dates, rows and counts stay as they were,
    // though the serial number and interval above are already updated.
    if (Raw.size() < 2) return;

    // Sorting pointers leaves Raw in arrival order and copies no records. They stay valid because
    // Raw is not changed while this method runs.
    std::vector<const DataPoint*> ordered;
    ordered.reserve(Raw.size());
    for (const auto& point : Raw)
        if (point.DataPointTime && point.MeterReadingRaw) ordered.push_back(&point);
    // Guards front() and back() below. The filter above also ensures that the time and raw reading
    // of each remaining record can be dereferenced, and that CalculateDelta finds both readings.
    if (ordered.empty()) return;
    // The stable sort keeps records with equal times in the order they were added.
    std::stable_sort(ordered.begin(), ordered.end(),
                     [](const DataPoint* a, const DataPoint* b) { return *a->DataPointTime < *b->DataPointTime; });
    // The date range covers all usable records, including those that get no row because they lie
    // before the limit.
    DateTime_NewestDateRetrieved = ordered.back()->DataPointTime;
    DateTime_OldestDateRetrieved = ordered.front()->DataPointTime;

    // Despite its name, end is the earliest time that gets a row. A local value is converted
    // first, because the record times it is compared with are treated as UTC.
    const auto endUtc = end.Kind() == DateTimeKind::Local ? end.ToUniversalTime() : end;
    const ReadDeltaCalculator calculator(interval, dials);
    std::vector<DataExtractionDataPoint> rows;
    rows.reserve(ordered.size());
    // Starts at the second record, since the oldest has no predecessor to subtract; three usable
    // records give at most two rows.
    for (std::size_t i = 1; i < ordered.size(); ++i) {
        const DataPoint& prev = *ordered[i - 1];
        const DataPoint& cur = *ordered[i];
        // An earlier record only serves as the previous one of the next.
        const auto utc = *cur.DataPointTime;
        if (utc < endUtc) continue;
        std::vector<std::string> exceptions;
        double consumption = 0;
        // Readings at different resolutions are not subtracted: the row keeps a consumption of 0
        // and names the change as an exception.
        if (SameExponent(prev, cur))
            consumption = calculator.CalculateDelta(prev, cur);
        else
            exceptions.emplace_back("Resolution Changed");
        if (cur.MeterStatus) {
            for (const auto indicator : cur.MeterStatus->Indicators) {
                const auto& texts = Varnok::Model::VarnokMFieldEnumToString::Indicators;
                // An indicator without a text in the table is left out of the exceptions.
                if (const auto it = texts.find(indicator); it != texts.end()) exceptions.push_back(it->second);
            }
        }
        if (cur.FluidTemperatureSensorException) exceptions.emplace_back("Fluid Temperature Sensor");
        if (cur.FluidPressureSensorException) exceptions.emplace_back("Pressure Sensor");

        const auto local = utc.ToLocalTime();
        DataExtractionDataPoint row;
        row.SerialNumber = cur.MeterSerialNumber.empty() ? serialNumberFromRead : cur.MeterSerialNumber;
        row.LocalDateTime = TwoDigitTime(local);
        row.Exceptions = Pelagon::Model::ConversionHelper::ListToString(exceptions);
        row.MeterReadingRaw = std::to_string(*cur.MeterReadingRaw);
        // The decimals follow the resolution: raw 12345 with exponent -2 is written as "123.45",
        // and with exponent 0 as "12345".
        if (const auto full = cur.MeterReadingFull()) row.MeterReadingFull = Fixed(*full, cur.ResolutionDecimals());
        row.Consumption = Fixed(consumption, cur.ResolutionDecimals());
        row.FluidTemperatureUOM = TemperatureUnitName;
        row.LocalUtcOffset = OffsetText(utc, local);
        row.DateTime = utc;
        row.ConsumptionUOM = ConsumptionUnits;
        row.FluidTemperatureC = cur.FluidTemperatureC;
        rows.push_back(std::move(row));
    }
    // Already in time order: the records were sorted.
    reads.insert(reads.end(), std::make_move_iterator(rows.begin()), std::make_move_iterator(rows.end()));

    // Counts rows, not single exceptions, so a row with two of them adds one. Both totals are
    // taken over the whole of reads, which may hold rows from earlier calls.
    const auto withExceptions =
        std::count_if(reads.begin(), reads.end(), [](const auto& row) { return !row.Exceptions.empty(); });
    ExceptionEvents.Value = std::to_string(withExceptions);
    IntervalsExtracted.Value = std::to_string(reads.size());
}

Json DataExtraction::ToJson() const {
    Json json;
    json["properties"] = Json::array();
    for (const auto& row : properties()) json["properties"].push_back(Json{{"Name", row.Name}, {"Value", row.Value}});
    json["reads"] = Json::array();
    for (const auto& row : reads) json["reads"].push_back(row.ToJson());
    return json;
}

}  // namespace Varnok::Ostrel::Domain::Model
