#include "domain/endpoint/Endpoint.hpp"

#include <fmt/format.h>

namespace Varnok::Ostrel::Model {

namespace Teskar = Communication::Teskar;
using Teskar::EndpointType;
using Teskar::StatusIndicator;

namespace {
constexpr std::string_view kEndpoint = "Endpoint";
constexpr std::string_view kEncoder = "Encoder";
constexpr std::string_view kNotSet = "Not Set";
constexpr std::string_view kUnknown = "Unknown";
}  // namespace

std::string Endpoint::HumanizeOperatingMode(Teskar::OperatingMode mode) {
    switch (static_cast<std::int32_t>(mode)) {
        case 0: return "Stopped";
        case 1: return "Paused";
        case 2: return "On-Mobile Mode";
        case 3: return "On-Fixed Mode";
        case 4: return "Discovery Mode";
        default: return std::string(kUnknown);
    }
}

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
        case 7: return std::string(kNotSet);
        default: return std::string(kUnknown);
    }
}

std::string Endpoint::HumanizeEncoderProtocol(std::optional<Teskar::EncoderProtocol> protocol) {
    if (!protocol) return std::string(kNotSet);
    switch (static_cast<std::int32_t>(*protocol)) {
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

std::string Endpoint::HumanizeMeterSizeAndType(std::optional<Teskar::MeterSizeAndType> code) {
    if (!code) return std::string(kNotSet);
    const auto value = static_cast<unsigned>(*code);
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
    return std::string(kUnknown);
}

std::string Endpoint::HumanizeEndpointType(std::string_view prefix, EndpointType type) {
    std::string_view text = kUnknown;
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
    if (prefix.empty()) return std::string(text);
    return fmt::format("{} {}", prefix, text);
}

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
    const bool encoderEndpoint = type == EndpointType::XLCD;
    auto make = [](std::string_view kind, std::string_view text) {
        return StatusIndicatorValue(std::string(kind), std::string(text));
    };
    auto byEndpoint = [&](std::string_view encoderText, std::string_view endpointText) {
        return encoderEndpoint ? make(kEncoder, encoderText) : make(kEndpoint, endpointText);
    };
    switch (indicator) {
        case StatusIndicator::CoverRemoval: return make(kEndpoint, "Endpoint Cover Removal");
        case StatusIndicator::EncoderEmptyPipe: return make(kEncoder, "Meter Empty Pipe");
        case StatusIndicator::EncoderEndOfLife: return make(kEncoder, "Meter/Encoder End Of Life");
        case StatusIndicator::EncoderError: return make(kEndpoint, "Encoder Communication Error");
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
        default: return std::nullopt;
    }
}

std::string Endpoint::HumanizeStatusIndicators(const std::vector<StatusIndicator>& indicators, EndpointType type,
                                               std::string_view indicatorType) {
    std::string text;
    for (StatusIndicator indicator : indicators) {
        const auto value = HumanizeStatusIndicator(indicator, type);
        if (!value || value->Type != indicatorType) continue;
        if (!text.empty()) text += ", ";
        text += value->Value;
    }
    return text;
}

std::string Endpoint::HumanizeEndpointStatusIndicators(const std::vector<StatusIndicator>& indicators,
                                                       EndpointType type) {
    return HumanizeStatusIndicators(indicators, type, kEndpoint);
}

std::string Endpoint::HumanizeEncoderStatusIndicators(const std::vector<StatusIndicator>& indicators,
                                                      EndpointType type) {
    return HumanizeStatusIndicators(indicators, type, kEncoder);
}

}  // namespace Varnok::Ostrel::Model
