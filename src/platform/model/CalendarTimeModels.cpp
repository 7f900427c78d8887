/*
 * Decodes three device values, the clock, the meter read interval and the radio link type, and
 * lists them both raw and in readable form. The clock and interval are read as 32-bit numbers from
 * the start of the parameter's data, while the link type is found by its sub-key. The readable
 * forms are worked out on each call from the stored value, so they cannot fall out of step with
 * it.
 */
#include "platform/model/CalendarTimeModels.hpp"

#include <fmt/format.h>

#include "core/DateTimeExtensions.hpp"
#include "core/text/DateText.hpp"
#include "platform/model/ModelValues.hpp"
#include "platform/protocol/PelagonSubKeys.hpp"

namespace Varnok::Pelagon::Model {

// ---- CalendarTimeModel ----

CalendarTimeModel::CalendarTimeModel(const DateTime& dateTime)
    : PelagonData(Key),
      CalendarTime(DateTimeExtensions::CalculateSecondsDifference(dateTime, DateTimeExtensions::StartDateTime())) {}

// Stays empty until a time has been set or decoded, and the local and text forms pass that
// emptiness on.
std::optional<DateTime> CalendarTimeModel::DateTimeUtc() const {
    if (!CalendarTime) return std::nullopt;
    return DateTimeExtensions::FromVarnokTime(*CalendarTime);
}

std::optional<DateTime> CalendarTimeModel::DateTimeLocal() const {
    return DateTimeExtensions::ToLocalTime(DateTimeUtc());
}

std::optional<std::string> CalendarTimeModel::DateTimeUtcText() const {
    const auto utc = DateTimeUtc();
    if (!utc) return std::nullopt;
    return Text::FullRoundTripDateText(*utc);
}

void CalendarTimeModel::ProcessParameter(const ParameterPtr& parameter) {
    auto* data = Detail::Rewound(parameter);
    // With nothing to read, the earlier time is kept and the base class is not told of the
    // parameter.
    if (data == nullptr) return;
    CalendarTime = data->ReadUInt32();
    PelagonData::ProcessParameter(parameter);
}

void CalendarTimeModel::VisitProperties(const PropertyVisitor& visit) const {
    PelagonData::VisitProperties(visit);
    visit("CalendarTime", ToProperty(CalendarTime));
    visit("DateTimeUtc", ToProperty(DateTimeUtcText()));
    const auto local = DateTimeLocal();
    visit("DateTimeLocal",
          ToProperty(local ? std::optional<std::string>(Text::FullRoundTripDateText(*local)) : std::nullopt));
}

// ---- MeterReadIntervalModel ----

std::string MeterReadIntervalModel::Formatted() const {
    // A value of 900 gives "900 sec"; with no value the text is " sec", leading space included.
    return Value ? fmt::format("{} sec", *Value) : std::string(" sec");
}

void MeterReadIntervalModel::ProcessParameter(const ParameterPtr& parameter) {
    auto* data = Detail::Rewound(parameter);
    if (data == nullptr) return;
    Value = data->ReadUInt32();
    PelagonData::ProcessParameter(parameter);
}

void MeterReadIntervalModel::VisitProperties(const PropertyVisitor& visit) const {
    PelagonData::VisitProperties(visit);
    visit("Value", ToProperty(Value));
    visit("Formatted", ToProperty(Formatted()));
}

// ---- MbusReportModel ----

const std::string MbusReportModel::mbus868 = "868.95 MHz Radio";
const std::string MbusReportModel::mbus434 = "434.475 MHz Radio";

// The table is built on the first call and copies the two radio names, so that call must come
// after they have been initialised.
const std::map<uint8_t, std::string>& MbusReportModel::endpointType() {
    static const std::map<uint8_t, std::string> table = {
        {0, "None"},  {1, mbus868}, {3, mbus868}, {5, mbus868},     {8, mbus868},    {2, mbus434},
        {4, mbus434}, {6, mbus434}, {9, mbus434}, {10, "No Radio"}, {0xF0, "Wired"}, {0xFF, "Unsupported"},
    };
    return table;
}

std::string MbusReportModel::LinkTypeName() const {
    const auto& table = endpointType();
    // Uses find so that a code missing from the table, such as 7, reads "Unsupported", just like
    // the listed 0xFF.
    const auto it = table.find(LinkType);
    return it == table.end() ? std::string("Unsupported") : it->second;
}

// Adds this model's key with the LinkType sub-key and no value. The options are ignored and the
// result is always false.
bool MbusReportModel::AppendProgramBuilder(PelagonPacketBuilder& builder, Options) {
    builder.Parameters.AddSubKey(Key.Value(), [](PelagonSubKeyValueBuilder& s) { s.Add(MbusReportSubKey::LinkType); });
    return false;
}

// Unlike the two models above, this one still calls the base class when the parameter has no data.
// LinkType changes only if its sub-key is found.
void MbusReportModel::ProcessParameter(const ParameterPtr& parameter) {
    if (!parameter) return;
    if (parameter->Data) {
        parameter->Data->SeekToBeginning();
        if (const auto linkType = Detail::SubKeyValue(parameter->ExtractSubKeys(), MbusReportSubKey::LinkType.Value()))
            LinkType = linkType->ReadByte();
    }
    PelagonData::ProcessParameter(parameter);
}

void MbusReportModel::VisitProperties(const PropertyVisitor& visit) const {
    PelagonData::VisitProperties(visit);
    visit("LinkType", ToProperty(LinkType));
    visit("LinkTypeName", ToProperty(LinkTypeName()));
}

}  // namespace Varnok::Pelagon::Model
