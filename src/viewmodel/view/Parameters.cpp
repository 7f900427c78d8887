/*
 * Turns device values into display parameters, each with a group, a name and a value type. Most
 * builders pass a text through Single; signal strength fills a map of several values instead.
 * Several return null when their input is missing, while others pass an absent text on. The
 * std::function members are initialized at program start, so they must not be called from static
 * initializers in other source files, where the order is not fixed.
 */
#include "viewmodel/view/Parameters.hpp"

#include <array>

#include <fmt/format.h>
#include <string_view>
#include <utility>

#include "core/text/Ascii.hpp"
#include "domain/extensions/EnumExtensions.hpp"
#include "domain/models/ModelParameters.hpp"
#include "domain/records/DeviceParameterMultiValue.hpp"
#include "domain/services/SignalStrengthHelpers.hpp"
#include "domain/vocabulary/Parameters.hpp"
#include "domain/vocabulary/Vocabularies.hpp"
#include "platform/model/FlowRateModel.hpp"
#include "platform/model/OperatingModeModel.hpp"

namespace Varnok::Ostrel::Domain::View {

namespace {

using Ostrel::Model::GroupAndOrder;
namespace PM = Pelagon::Model;
using Names = Ostrel::Parameters;

using Models::IsBlank;

// The value type is "string" unless the caller names another, as the status and battery builders
// do.
std::shared_ptr<Ostrel::Model::SingleDeviceParameter> Single(GroupAndOrder group, std::string_view name, Text value,
                                                             std::string_view valueType = "string") {
    return Models::StringParameter(group, name, std::move(value), valueType);
}

// Changes the parameter it is given and returns the same object. The pointer is not checked, so it
// must not be null.
ParameterPtr WithKvalPermission(std::shared_ptr<Ostrel::Model::SingleDeviceParameter> parameter) {
    parameter->Permission = std::string(Permissions::KVAL_Teskar_Parameters);
    parameter->Tags = "KVAL";
    return parameter;
}

Text PartVersion(const std::optional<PM::FirmwareVersion>& part) { return part ? part->Version() : std::nullopt; }

// Prefers the two-part model and falls back to the full version string when that model or its ARM
// version is missing. ARM "1.2" with ASIC "3.4" gives "ARM 1.2 ASIC 3.4". Dereferencing the parts
// relies on IsBlank reporting an absent text as blank.
Text FirmwareVersionText(const ViewModel::ReactResponse& response) {
    const auto model = response.GetValue<PM::FirmwareVersionModel>();
    if (model && !IsBlank(PartVersion(model->ArmVersion))) {
        const std::string main = *PartVersion(model->ArmVersion);
        const Text second = PartVersion(model->AsicVersion);
        if (!IsBlank(second)) return "ARM " + main + " ASIC " + *second;
        return " " + main;
    }
    const auto text = response.GetValue<PM::FirmwareVersionStringModel>();
    return text ? text->FullVersionString : std::nullopt;
}

// Returns the first match in list order. The cast gives null for other kinds of data, which are
// skipped, and a rate without a channel id does not equal zero and is skipped too.
std::shared_ptr<PM::FlowRateModel> ChannelZeroFlowRate(const std::vector<PelagonParameters::DataPtr>& data) {
    for (const auto& item : data) {
        auto rate = std::dynamic_pointer_cast<PM::FlowRateModel>(item);
        if (rate && rate->ChannelId() == std::optional<std::uint8_t>(0)) return rate;
    }
    return nullptr;
}

}  // namespace

// The caller picks the group, so the same text can stand under the meter or the endpoint; the two
// wrappers below fix that choice.
const std::function<ParameterPtr(const ViewModel::ReactResponse&, GroupAndOrder)> Parameters::FirmwareVersion =
    [](const ViewModel::ReactResponse& response, GroupAndOrder group) -> ParameterPtr {
    auto text = FirmwareVersionText(response);
    if (IsBlank(text)) return nullptr;
    return Single(group, Names::DeviceFirmwareVersion, std::move(text));
};

const std::function<ParameterPtr(const ViewModel::ReactResponse&)> Parameters::KavloFirmwareVersion =
    [](const ViewModel::ReactResponse& response) {
        return Parameters::FirmwareVersion(response, GroupAndOrder::Kavlo);
    };

const std::function<ParameterPtr(const ViewModel::ReactResponse&)> Parameters::EndpointFirmwareVersion =
    [](const ViewModel::ReactResponse& response) {
        return Parameters::FirmwareVersion(response, GroupAndOrder::Endpoint);
    };

// Shown only with the KVAL permission and tag, unlike the endpoint name below, which carries
// neither.
const std::function<ParameterPtr(const Text&)> Parameters::EndpointCarrier = [](const Text& carrier) -> ParameterPtr {
    if (IsBlank(carrier)) return nullptr;
    return WithKvalPermission(Single(GroupAndOrder::Endpoint, Names::EndpointCarrier, carrier));
};

const std::function<ParameterPtr(const Text&)> Parameters::EndpointCellEndpointName =
    [](const Text& name) -> ParameterPtr {
    if (IsBlank(name)) return nullptr;
    return Single(GroupAndOrder::Endpoint, Names::EndpointName, name);
};

// RSRP wins when both are given: rsrp -95 with rssi -60 writes RSRP "-95 dBm" and bars and
// strength derived from -95, with no RSSI entry. Presence is tested, not the number, so a reading
// of 0 still counts.
const std::function<ParameterPtr(std::optional<std::int32_t>, std::optional<std::int32_t>)> Parameters::SignalStrength =
    [](std::optional<std::int32_t> rsrp, std::optional<std::int32_t> rssi) -> ParameterPtr {
    if (!rsrp && !rssi) return nullptr;
    Ostrel::Model::UntypedMap value;
    if (rsrp) {
        value["RSRP"] = std::to_string(*rsrp) + " dBm";
        value["Bars"] = SignalStrengthHelpers::RsrpBars(*rsrp);
        value["SignalStrength"] = std::string(SignalStrengthHelpers::RsrpSignalStrength(*rsrp));
    } else {
        value["RSSI"] = std::to_string(*rssi) + " dBm";
        value["Bars"] = SignalStrengthHelpers::RssiBars(*rssi);
        value["SignalStrength"] = std::string(SignalStrengthHelpers::RssiSignalStrength(*rssi));
    }
    auto parameter = std::make_shared<Ostrel::Model::DeviceParameterMultiValue>();
    parameter->SetGroupAndOrder(GroupAndOrder::Endpoint);
    parameter->Name = std::string(Names::EndpointSignalStrength);
    parameter->ValueType = "signal-strength";
    parameter->Value = std::move(value);
    return parameter;
};

const std::function<ParameterPtr(const Text&)> Parameters::EndpointSerialNumber = [](const Text& sn) -> ParameterPtr {
    if (IsBlank(sn)) return nullptr;
    return Single(GroupAndOrder::Endpoint, Names::EndpointSerialNumber, sn);
};

// The raw number is cast without a range check; a mode that has no description is shown as
// "Unknown" instead of being dropped.
const std::function<ParameterPtr(std::uint16_t)> Parameters::EndpointOperatingMode = [](std::uint16_t om) {
    const auto name = Extensions::GetDescription(static_cast<PM::ZelOperatingModes>(om));
    return Single(GroupAndOrder::Endpoint, Names::EndpointOperatingMode, name.value_or("Unknown"));
};

// Zero is a valid reading and is shown as "0".
const std::function<ParameterPtr(std::uint32_t)> Parameters::EndpointReading = [](std::uint32_t read) {
    return Single(GroupAndOrder::Endpoint, Names::EndpointCurrentMeterReading, std::to_string(read));
};

ParameterPtr Parameters::EndpointStatus(const Text& status) {
    if (IsBlank(status)) return nullptr;
    return Single(GroupAndOrder::Endpoint, Names::EndpointStatus, status, "status");
}

// NominalSize is tested before its enum is asked for a description. Unlike the operating mode, no
// substitute text is given when the description is absent.
ParameterPtr Parameters::MeterSize(const std::shared_ptr<const PM::MeterAttributesModel>& attrs) {
    if (!attrs || !attrs->NominalSize) return nullptr;
    return Single(GroupAndOrder::Kavlo, Names::KavloSize, Extensions::GetDescription(attrs->NominalSizeEnum()));
}

ParameterPtr Parameters::ModemImei(const std::shared_ptr<const PM::ModemImeiModel>& imei) {
    if (!imei || !imei->Imei) return nullptr;
    return WithKvalPermission(Single(GroupAndOrder::Endpoint, Names::EndpointModemImei, imei->Imei));
}

// No blank check is made here, so an absent type is passed on, in contrast to the endpoint name
// and serial number.
ParameterPtr Parameters::EndpointInterface(const Text& endpointType) {
    return Single(GroupAndOrder::Endpoint, Names::EndpointInterface, endpointType);
}

ParameterPtr Parameters::Pressure(const std::shared_ptr<const PM::QuorinFunctionalTypeModel>& quorin,
                                  const std::shared_ptr<const PM::PressureModel>& pressure) {
    if (!quorin || !quorin->HasPressureSensor() || !pressure || pressure->Channels().empty()) return nullptr;
    const auto& channel = pressure->Channels().front();
    if (!channel || !channel->ValueFloat32) return nullptr;
    return Single(GroupAndOrder::Kavlo, Names::KavloPressure,
                  fmt::format("{:.1f} {}", *channel->ValueFloat32, channel->UnitName()));
}

// This and the other valve builders pass their text on without a blank check; a caller that wants
// no entry for a missing value has to test it first.
ParameterPtr Parameters::ValveSerialNumber(const Text& serialNumber) {
    return Single(GroupAndOrder::Valve, Names::ValveSerialNumber, serialNumber);
}
// Uses the same name as the meter and endpoint firmware versions, so only the group tells them
// apart.
ParameterPtr Parameters::ValveFirmwareVersion(const Text& fwVersion) {
    return Single(GroupAndOrder::Valve, Names::DeviceFirmwareVersion, fwVersion);
}
ParameterPtr Parameters::ValvePosition(const Text& position) {
    return Single(GroupAndOrder::Valve, Names::ValvePosition, position);
}
ParameterPtr Parameters::ValveBatteryLife(const Text& batteryLife) {
    return Single(GroupAndOrder::Valve, Names::ValveBatteryLife, batteryLife, "battery-life");
}
ParameterPtr Parameters::ValveStatus(const Text& status) {
    return Single(GroupAndOrder::Valve, Names::ValveStatus, status, "status");
}
ParameterPtr Parameters::ValveMode(const Text& mode) {
    return Single(GroupAndOrder::Valve, Names::ValveOperatingMode, mode);
}

// Unit and time are separate parameters, but both come from the same channel-zero rate when given
// the same data, so they describe one measurement.
ParameterPtr PelagonParameters::RateOfFlowUnit(const std::vector<DataPtr>& data) {
    const auto rate = ChannelZeroFlowRate(data);
    if (!rate) return nullptr;
    return Single(GroupAndOrder::Encoder, Names::PelagonRateOfFlowUnit, rate->VolumeUnitName());
}

ParameterPtr PelagonParameters::RateOfFlowTime(const std::vector<DataPtr>& data) {
    const auto rate = ChannelZeroFlowRate(data);
    if (!rate) return nullptr;
    return Single(GroupAndOrder::Encoder, Names::PelagonRateOfFlowTime, rate->TimeUnitName());
}

}  // namespace Varnok::Ostrel::Domain::View
