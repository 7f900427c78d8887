#pragma once
// Display texts of endpoint codes: types, status indicators, units, encoder
// protocols, meter sizes, operating modes and battery life.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "domain/records/DeviceParameter.hpp"
#include "endpoint/common/EndpointCodes.hpp"
#include "endpoint/common/EndpointType.hpp"
#include "endpoint/common/StatusIndicator.hpp"
#include "endpoint/international/InternationalEnumerations.hpp"
#include "endpoint/zel/ir/OperatingMode.hpp"

namespace Varnok::Ostrel::Model {

class Endpoint {
public:
    Endpoint() = delete;

    using EndpointType = Varnok::Communication::Teskar::EndpointType;
    using StatusIndicator = Varnok::Communication::Teskar::StatusIndicator;

    static std::string HumanizeOperatingMode(Varnok::Communication::Teskar::OperatingMode mode);
    // Up to 146 "REPLACE", up to 292 "LOW", above "GOOD".
    static std::string HumanizeBatteryStatus(std::int32_t batteryLifeValue);
    static std::string HumanizeUnitOfMeasure(std::optional<Varnok::Communication::Teskar::UnitOfMeasure> unit);
    static std::string HumanizeEncoderProtocol(std::optional<Varnok::Communication::Teskar::EncoderProtocol> protocol);

    // The international edition's codes. Unlike the domestic protocol, code 0 is "Unknown".
    static std::string HumanizeEncoderProtocol(
        std::optional<Varnok::Communication::Teskar::InternationalEncoderProtocol> protocol);
    static std::string HumanizeEncoderType(std::optional<Varnok::Communication::Teskar::InternationalEncoderType> type);
    static std::string HumanizeEncoderMedium(std::optional<Varnok::Communication::Teskar::InternationalMedium> medium);
    // The M-Bus unit code: one text for every scale of a unit.
    static std::string HumanizeUnitOfMeasure(
        std::optional<Varnok::Communication::Teskar::InternationalUnitOfMeasure> unit);
    // A bare "no value" is "Not Set" in either edition; these keep it unambiguous.
    static std::string HumanizeUnitOfMeasure(std::nullopt_t);
    static std::string HumanizeEncoderProtocol(std::nullopt_t);
    static std::string HumanizeMeterSizeAndType(std::optional<Varnok::Communication::Teskar::MeterSizeAndType> code);
    // The type's text, after `prefix` and a blank when a prefix is given.
    static std::string HumanizeEndpointType(std::string_view prefix, EndpointType type);
    static std::optional<std::string> GetRegisterTypeDescription(EndpointType type);
    static std::int32_t GetEndpointProductCode(EndpointType type);

    // An encoder endpoint (XLCD) reports leak, no usage and reverse flow as encoder indicators.
    static std::optional<StatusIndicatorValue> HumanizeStatusIndicator(StatusIndicator indicator, EndpointType type);
    // The texts of the indicators of `indicatorType` ("Endpoint" or "Encoder"), in input order, joined by ", ".
    static std::string HumanizeStatusIndicators(const std::vector<StatusIndicator>& indicators, EndpointType type,
                                                std::string_view indicatorType);
    static std::string HumanizeEndpointStatusIndicators(const std::vector<StatusIndicator>& indicators,
                                                        EndpointType type);
    static std::string HumanizeEncoderStatusIndicators(const std::vector<StatusIndicator>& indicators,
                                                       EndpointType type);
};

}  // namespace Varnok::Ostrel::Model
