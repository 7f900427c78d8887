#pragma once
// The data-log extraction shown to the technician: one row per logging
// interval with reading, consumption and exceptions, and the header rows.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/DateTime.hpp"
#include "domain/datalog/DataPoint.hpp"
#include "domain/meter/NameValue.hpp"

namespace Varnok::Ostrel::Domain::Model {

struct DataExtractionDataPoint {
    std::string SerialNumber;
    // Local time as "MM/dd/yyyy HH:mm".
    std::string LocalDateTime;
    std::string Exceptions;
    std::string MeterReadingRaw;
    std::optional<std::string> MeterReadingFull;
    std::string Consumption;
    std::string FluidTemperatureUOM;
    // The local zone's offset at DateTime, "hh:mm:ss" ("-" west of UTC).
    std::string LocalUtcOffset;
    Varnok::DateTime DateTime;
    // Not written to the front end.
    std::string ConsumptionUOM;
    std::optional<std::int32_t> FluidTemperatureC;

    std::string ToString() const;
    nlohmann::ordered_json ToJson() const;
};

class DataExtraction {
public:
    using NameValue = Varnok::Model::NameValue<std::string>;

    DataExtraction();

    std::vector<DataExtractionDataPoint> reads;
    std::vector<Varnok::Pelagon::Model::DataPoint> Raw;
    NameValue SerialNumber{"Serial Number", ""};
    NameValue IntervalSize{"Interval Size", ""};
    NameValue IntervalsExtracted{"Intervals Extracted", "0"};
    NameValue ExceptionEvents{"Exception Events", "0"};
    std::optional<Varnok::DateTime> DateTime_OldestDateRetrieved;
    std::optional<Varnok::DateTime> DateTime_NewestDateRetrieved;
    std::string ConsumptionUnits;
    std::int32_t TemperatureUnitCode = 0;
    std::string TemperatureUnitName;
    std::int32_t PressureUnitCode = 0;
    std::string PressureUnit;
    bool HasPressureSensor = false;

    NameValue OldestDateRetrieved() const;
    NameValue NewestDateRetrieved() const;
    // The header rows, built from the current values.
    std::vector<NameValue> properties() const;

    void Add(const std::vector<Varnok::Pelagon::Model::DataPoint>& dataPoints);
    // dials: the register's dial count, whose range its roll-over wraps at (10^9 when not known).
    void CalculateConsumption(std::optional<std::int32_t> interval, std::optional<std::int32_t> dials,
                              const std::string& serialNumberFromRead, const Varnok::DateTime& end);

    // {"properties": [{"Name", "Value"}...], "reads": [...]}.
    nlohmann::ordered_json ToJson() const;
};

}  // namespace Varnok::Ostrel::Domain::Model
