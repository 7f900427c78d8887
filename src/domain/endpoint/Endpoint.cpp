/*
 * Translates endpoint, encoder and meter codes into display texts, register descriptions and
 * product codes. The functions keep no state and can be called in any order. Most switch on the
 * numeric value or search a table, and give "Not Set" for an absent optional code and "Unknown"
 * for one without a text. Status indicators take one more step: each is first mapped to a kind and
 * a text, and the list functions then join only the texts of the kind asked for.
 */
#include "domain/endpoint/Endpoint.hpp"

#include <fmt/format.h>

#include <initializer_list>

namespace Varnok::Ostrel::Model {

namespace Teskar = Communication::Teskar;
using Teskar::EndpointType;
using Teskar::StatusIndicator;

namespace {
// These two are display words and also the kinds that HumanizeStatusIndicators compares, so the
// mapping and the filter must use the same constants.
constexpr std::string_view kEndpoint = "Endpoint";
constexpr std::string_view kEncoder = "Encoder";
constexpr std::string_view kNotSet = "Not Set";
constexpr std::string_view kUnknown = "Unknown";
}  // namespace

std::string Endpoint::HumanizeOperatingMode(Teskar::OperatingMode mode) {
    // Switching on the number lets a value that has no named enumerator reach the default.
    switch (static_cast<std::int32_t>(mode)) {
        case 0: return "Stopped";
        case 1: return "Paused";
        case 2: return "On-Mobile Mode";
        case 3: return "On-Fixed Mode";
        case 4: return "Discovery Mode";
        default: return std::string(kUnknown);
    }
}

// Both limits are inclusive and tested from the lowest up: 146 is "REPLACE", 147 and 292 are
// "LOW", 293 is "GOOD". Zero and negative values also give "REPLACE".
std::string Endpoint::HumanizeBatteryStatus(std::int32_t batteryLifeValue) {
    if (batteryLifeValue <= 146) return "REPLACE";
    if (batteryLifeValue <= 292) return "LOW";
    return "GOOD";
}

std::string Endpoint::HumanizeUnitOfMeasure(std::optional<Teskar::UnitOfMeasure> unit) {
    if (!unit) return std::string(kNotSet);
    switch (static_cast<std::int32_t>(*unit)) {
        case 0: return "Cubic Meters";
        case 1: return "Cubic Feet";
        case 2: return "Gallon";
        case 3: return "Imperial Gallons";
        case 4: return "Liters";
        case 5: return "Acre Feet";
        // Code 7 is an explicit "Not Set" and reads the same as an absent unit; code 6 has no text
        // and gives "Unknown".
        case 7: return std::string(kNotSet);
        default: return std::string(kUnknown);
    }
}

std::string Endpoint::HumanizeEncoderProtocol(std::optional<Teskar::EncoderProtocol> protocol) {
    if (!protocol) return std::string(kNotSet);
    switch (static_cast<std::int32_t>(*protocol)) {
        // Here 0 means the same as an absent protocol, unlike in the international overload below.
        case 0: return std::string(kNotSet);
        case 1: return "Ind.Standard";
        case 2: return "Neptune ProRead";
        case 3: return "Elster/AMCO Scancoder";
        case 4: return "Neptune ARB V";
        case 5: return "Elster/AMCO InVision";
        case 6: return "Sensus Fixed Format";
        default: return std::string(kUnknown);
    }
}

namespace {
// The texts of consecutive codes from `first`; "Not Set" when absent, "Unknown" outside.
template <class E>
std::string ConsecutiveText(std::optional<E> code, std::int32_t first, std::initializer_list<std::string_view> texts) {
    if (!code) return std::string(kNotSet);
    // The subtraction is done in 64 bits, so an extreme code cannot overflow before the range
    // check.
    const auto index = static_cast<std::int64_t>(*code) - first;
    // Must come before the indexing, as an initializer_list does no bounds check of its own.
    if (index < 0 || index >= static_cast<std::int64_t>(texts.size())) return std::string(kUnknown);
    // With first = 1, code 2 has index 1 and so takes the second text.
    return std::string(texts.begin()[index]);
}
}  // namespace

std::string Endpoint::HumanizeEncoderProtocol(std::optional<Teskar::InternationalEncoderProtocol> protocol) {
    // Numbering starts at 1, so code 0 has index -1 and gives "Unknown". New texts must go in code
    // order, because the position decides the code.
    return ConsecutiveText(protocol, 1, {"OMS", "OBIS", "EDIS"});
}

std::string Endpoint::HumanizeEncoderType(std::optional<Teskar::InternationalEncoderType> type) {
    return ConsecutiveText(type, 1, {"QRV", "DrisselCH", "QRVPlus"});
}

std::string Endpoint::HumanizeEncoderMedium(std::optional<Teskar::InternationalMedium> medium) {
    // Numbering starts at 0 here: code 0 is "Water" and code 3 is "Unknown".
    return ConsecutiveText(medium, 0, {"Water", "HotWater", "Gas"});
}

namespace {
// Both ends are inclusive; a single code has First equal to Last.
struct UnitRange {
    std::int32_t First;
    std::int32_t Last;
    std::string_view Text;
};

// M-Bus codes run in blocks of one unit at its eight (or four) scales; the
// time codes name the unit of each code.
constexpr UnitRange kInternationalUnits[] = {
    {0, 7, "Watt Hour"},
    {8, 15, "Kilojoule"},
    {16, 23, "Liter"},
    {24, 31, "Kilogram"},
    {32, 32, "On Time Seconds"},
    {33, 33, "On Time Minutes"},
    {34, 34, "On Time Hours"},
    {35, 35, "On Time Days"},
    {36, 36, "Operating Time Seconds"},
    {37, 37, "Operating Time Minutes"},
    {38, 38, "Operating Time Hours"},
    {39, 39, "Operating Time Days"},
    {40, 47, "Watt"},
    {48, 55, "Kilojoule per hour"},
    {56, 63, "Liter per hour"},
    {64, 71, "Liter per minute"},
    {72, 79, "Liter per second"},
    {80, 87, "Kilogram per hour"},
    {88, 91, "Flow Temperature"},
    {92, 95, "Return Temperature"},
    {96, 99, "Temperature Difference"},
    {100, 103, "External Difference"},
    {104, 107, "Bar"},
    {112, 112, "Averaging Duration Seconds"},
    {113, 113, "Averaging Duration Minutes"},
    {114, 114, "Averaging Duration Hours"},
    {115, 115, "Averaging Duration Days"},
    {116, 116, "Actuality Duration Seconds"},
    {117, 117, "Actuality Duration Minutes"},
    {118, 118, "Actuality Duration Hours"},
    {119, 119, "Actuality Duration Days"},
    {120, 120, "Fabrication No"},
    {121, 121, "Enhanced Identification"},
    {122, 122, "Bus Address"},
};
}  // namespace

std::string Endpoint::HumanizeUnitOfMeasure(std::optional<Teskar::InternationalUnitOfMeasure> unit) {
    if (!unit) return std::string(kNotSet);
    const auto code = static_cast<std::int32_t>(*unit);
    // The ranges do not overlap, so at most one can match and their order does not affect the
    // result. Code 18 falls in 16 to 23 and gives "Liter"; 108 to 111 and codes above 122 are in
    // no range and end as "Unknown".
    for (const auto& range : kInternationalUnits)
        if (code >= range.First && code <= range.Last) return std::string(range.Text);
    return std::string(kUnknown);
}

// With several overloads taking different optionals, a bare std::nullopt would be ambiguous; this
// exact match settles the call.
std::string Endpoint::HumanizeUnitOfMeasure(std::nullopt_t) { return std::string(kNotSet); }

// Resolves a bare std::nullopt between the two protocol overloads in the same way.
std::string Endpoint::HumanizeEncoderProtocol(std::nullopt_t) { return std::string(kNotSet); }

std::string Endpoint::HumanizeMeterSizeAndType(std::optional<Teskar::MeterSizeAndType> code) {
    if (!code) return std::string(kNotSet);
    // The unsigned conversion turns a negative code into a very large number, which then fails the
    // upper limit and ends as "Unknown".
    const auto value = static_cast<unsigned>(*code);
    // The codes with their own text are handled first. Without the case for 0, the range test
    // below would call it "Meter Model 0".
    switch (value) {
        case 0: return std::string(kNotSet);
        case 27: return "Kavlo 5/8\"";
        case 28: return "Kavlo 3/4\"";
        case 29: return "Kavlo 1\"";
        case 30: return "Kavlo 1-1/2\"";
        case 31: return "Kavlo 2\"";
        default: break;
    }
    // The other codes name the maker's mechanical meter models by number.
    if (value <= 48) return fmt::format("Meter Model {}", value);
    // Reached from 49 up; 48 is the last code with a model text.
    return std::string(kUnknown);
}

std::string Endpoint::HumanizeEndpointType(std::string_view prefix, EndpointType type) {
    // Stays in place for a type without a case, so a prefix is still followed by a word.
    std::string_view text = kUnknown;
    // The texts do not all repeat the enumerator: KPX is shown as "ENC" and ReedSwitch as "VK52M".
    switch (type) {
        case EndpointType::QXN: text = "QXN"; break;
        case EndpointType::KPX: text = "ENC"; break;
        case EndpointType::GasIntegral: text = "Gas Integral"; break;
        case EndpointType::XLCD: text = "XLCD"; break;
        case EndpointType::Permalog: text = "Permalog"; break;
        case EndpointType::GasRemote: text = "Gas Remote"; break;
        case EndpointType::MagMeter: text = "Mag Meter"; break;
        case EndpointType::ReedSwitch: text = "VK52M"; break;
        case EndpointType::Drissel: text = "Drissel"; break;
        case EndpointType::Repeater: text = "Repeater"; break;
        case EndpointType::RepeatedGas: text = "Repeated Gas"; break;
        case EndpointType::RepeatedWater: text = "Repeated Water"; break;
        case EndpointType::RepeatedPermalog: text = "Repeated Permalog"; break;
        case EndpointType::YKT: text = "YKT"; break;
        case EndpointType::Gas: text = "Gas"; break;
        default: break;
    }
    // Avoids a leading space when there is no prefix.
    if (prefix.empty()) return std::string(text);
    return fmt::format("{} {}", prefix, text);
}

// Groups type codes into register families. A code in no group gives no value instead of
// "Unknown", so the caller has to handle the empty result.
std::optional<std::string> Endpoint::GetRegisterTypeDescription(EndpointType type) {
    switch (static_cast<std::int32_t>(type)) {
        case 0:
        case 7:
        case 10:
        case 17: return "QXN";
        case 1:
        case 4:
        case 6:
        case 11:
        case 14:
        case 16: return "KPX";
        case -1:
        case 2:
        case 5:
        case 15:
        case 21: return "GAS";
        case 3:
        case 13: return "XLCD";
        case 8:
        case 18: return "Drissel";
        case 9: return "Valve";
        default: return std::nullopt;
    }
}

// The grouping is finer than that of the register description: types 0 and 7 are both "QXN" there,
// but give 1024 and 1028 here. Any code not listed gets 1025, so that result does not show that
// the type was recognised.
std::int32_t Endpoint::GetEndpointProductCode(EndpointType type) {
    switch (static_cast<std::int32_t>(type)) {
        case 0:
        case 10: return 1024;
        case -1:
        case 2:
        case 21: return 1026;
        case 5:
        case 15: return 1027;
        case 7:
        case 17: return 1028;
        default: return 1025;
    }
}

std::optional<StatusIndicatorValue> Endpoint::HumanizeStatusIndicator(StatusIndicator indicator, EndpointType type) {
    // XLCD is the one type for which the indicators that go through byEndpoint are attributed to
    // the encoder.
    const bool encoderEndpoint = type == EndpointType::XLCD;
    auto make = [](std::string_view kind, std::string_view text) {
        return StatusIndicatorValue(std::string(kind), std::string(text));
    };
    // Chooses kind and text together, so that they cannot disagree. Leak on an XLCD gives the
    // encoder kind with "Meter/Encoder Leak"; on other types it gives the endpoint kind with
    // "Endpoint Leak".
    auto byEndpoint = [&](std::string_view encoderText, std::string_view endpointText) {
        return encoderEndpoint ? make(kEncoder, encoderText) : make(kEndpoint, endpointText);
    };
    switch (indicator) {
        case StatusIndicator::CoverRemoval: return make(kEndpoint, "Endpoint Cover Removal");
        case StatusIndicator::EncoderEmptyPipe: return make(kEncoder, "Meter Empty Pipe");
        case StatusIndicator::EncoderEndOfLife: return make(kEncoder, "Meter/Encoder End Of Life");
        // Listed under the endpoint despite its name, so it appears among the endpoint texts.
        case StatusIndicator::EncoderError: return make(kEndpoint, "Encoder Communication Error");
        // Both temperature indicators share one text, so a list holding both shows it twice: the
        // joining below does not remove duplicates.
        case StatusIndicator::EncoderLowTemperature:
        case StatusIndicator::EncoderTemperature: return make(kEncoder, "Meter/Encoder Temperature");
        case StatusIndicator::EncoderProgramAlarm: return make(kEncoder, "Meter/Encoder Programmed");
        case StatusIndicator::EncoderRemoval: return make(kEncoder, "Encoder Removed");
        case StatusIndicator::EncoderSensorError: return make(kEncoder, "Meter Sensor Error");
        case StatusIndicator::EncoderTamper: return make(kEncoder, "Encoder Magnetic Tamper");
        case StatusIndicator::IndexChanged: return make(kEndpoint, "Endpoint Reading Changed");
        case StatusIndicator::Leak: return byEndpoint("Meter/Encoder Leak", "Endpoint Leak");
        case StatusIndicator::LowBattery: return make(kEndpoint, "Endpoint Low Battery");
        case StatusIndicator::NoUsage: return byEndpoint("Meter/Encoder No Usage", "Endpoint No Usage");
        case StatusIndicator::Programmed: return make(kEndpoint, "Endpoint Programmed");
        case StatusIndicator::ReverseFlow: return byEndpoint("Meter/Encoder Reverse Flow", "Endpoint Reverse Flow");
        case StatusIndicator::Tamper: return make(kEndpoint, "Endpoint Tamper");
        case StatusIndicator::MagneticTamper: return make(kEndpoint, "Endpoint Magnetic Tamper");
        case StatusIndicator::ExceedingMaxFlow: return make(kEncoder, "Meter Exceeding Max Flow");
        // An indicator without a text gives no value, and the list functions leave it out.
        default: return std::nullopt;
    }
}

std::string Endpoint::HumanizeStatusIndicators(const std::vector<StatusIndicator>& indicators, EndpointType type,
                                               std::string_view indicatorType) {
    std::string text;
    for (StatusIndicator indicator : indicators) {
        const auto value = HumanizeStatusIndicator(indicator, type);
        // The first test guards the dereference in the second. Indicators of the other kind are
        // skipped, and the rest keep their input order.
        if (!value || value->Type != indicatorType) continue;
        // The separator goes in only once there is text, so skipped entries leave no stray commas.
        // If nothing matches, the result is empty.
        if (!text.empty()) text += ", ";
        text += value->Value;
    }
    return text;
}

std::string Endpoint::HumanizeEndpointStatusIndicators(const std::vector<StatusIndicator>& indicators,
                                                       EndpointType type) {
    // Together with the encoder version this splits a list without overlap, as each indicator that
    // has a text has one kind for a given type. For an XLCD with Leak and LowBattery, this one
    // returns "Endpoint Low Battery".
    return HumanizeStatusIndicators(indicators, type, kEndpoint);
}

std::string Endpoint::HumanizeEncoderStatusIndicators(const std::vector<StatusIndicator>& indicators,
                                                      EndpointType type) {
    // For the same XLCD list this returns "Meter/Encoder Leak". Both calls need the same type, or
    // an indicator could appear in both texts or in neither.
    return HumanizeStatusIndicators(indicators, type, kEncoder);
}

}  // namespace Varnok::Ostrel::Model
