#pragma once
// Builders of the displayed parameters that need more than a plain copy of a
// decoded value. Each returns a new record, or null when it has nothing to show.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "domain/records/DeviceParameter.hpp"
#include "domain/records/GroupAndOrder.hpp"
#include "platform/model/IdentityModels.hpp"
#include "platform/model/MeterAttributesModel.hpp"
#include "platform/model/QuorinFunctionalTypeModel.hpp"
#include "platform/model/TemperaturePressureModels.hpp"
#include "viewmodel/response/ReactResponse.hpp"

namespace Varnok::Ostrel::Domain::View {

using ParameterPtr = std::shared_ptr<Ostrel::Model::DeviceParameter>;
using Text = std::optional<std::string>;

class Parameters {
public:
    Parameters() = delete;

    // Function values, so that mappers can pass them around.
    static const std::function<ParameterPtr(const ViewModel::ReactResponse&)> KavloFirmwareVersion;
    static const std::function<ParameterPtr(const ViewModel::ReactResponse&)> EndpointFirmwareVersion;
    // "ARM a ASIC b" from the firmware-version model, " a" without an ASIC part,
    // else the firmware-version string; null when that is blank.
    static const std::function<ParameterPtr(const ViewModel::ReactResponse&, Ostrel::Model::GroupAndOrder)>
        FirmwareVersion;
    static const std::function<ParameterPtr(const Text&)> EndpointCarrier;
    static const std::function<ParameterPtr(const Text&)> EndpointCellEndpointName;
    // RSRP when present, else RSSI, graded into bars; null without either.
    static const std::function<ParameterPtr(std::optional<std::int32_t>, std::optional<std::int32_t>)> SignalStrength;
    static const std::function<ParameterPtr(const Text&)> EndpointSerialNumber;
    // The Zel operating mode by name; "Unknown" for a number without one.
    static const std::function<ParameterPtr(std::uint16_t)> EndpointOperatingMode;
    static const std::function<ParameterPtr(std::uint32_t)> EndpointReading;

    static ParameterPtr EndpointStatus(const Text& status);
    // The meter-mode model of the programming layer, which this layer cannot
    // name: any kind with an optional Mode and an EndpointType() text.
    template <class MeterMode>
    static ParameterPtr EndpointType(const std::shared_ptr<MeterMode>& meterMode) {
        if (!meterMode || !meterMode->Mode) return nullptr;
        return EndpointInterface(meterMode->EndpointType());
    }
    static ParameterPtr MeterSize(const std::shared_ptr<const Pelagon::Model::MeterAttributesModel>& attrs);
    static ParameterPtr ModemImei(const std::shared_ptr<const Pelagon::Model::ModemImeiModel>& imei);
    // The first channel's reading with one decimal and its unit, for a meter with a pressure sensor.
    static ParameterPtr Pressure(const std::shared_ptr<const Pelagon::Model::QuorinFunctionalTypeModel>& quorin,
                                 const std::shared_ptr<const Pelagon::Model::PressureModel>& pressure);
    static ParameterPtr ValveSerialNumber(const Text& serialNumber);
    static ParameterPtr ValveFirmwareVersion(const Text& fwVersion);
    static ParameterPtr ValvePosition(const Text& position);
    static ParameterPtr ValveBatteryLife(const Text& batteryLife);
    static ParameterPtr ValveStatus(const Text& status);
    static ParameterPtr ValveMode(const Text& mode);

private:
    static ParameterPtr EndpointInterface(const Text& endpointType);
};

// The rate-of-flow units of an electronic meter, from its channel-0 flow rate.
class PelagonParameters {
public:
    using DataPtr = std::shared_ptr<Pelagon::Model::PelagonData>;

    PelagonParameters() = delete;

    static ParameterPtr RateOfFlowUnit(const std::vector<DataPtr>& data);
    static ParameterPtr RateOfFlowTime(const std::vector<DataPtr>& data);
};

}  // namespace Varnok::Ostrel::Domain::View
