/*
 * Queries a Zel endpoint, then builds its parameters and actions for display. The extended status
 * comes first, because its endpoint type can end the read before further queries are made. The
 * remaining values are collected before the response is filled, so an exception from a query
 * leaves it untouched. The runtime class of the status picks the encoder items, while the endpoint
 * type and the clock's distance from UTC pick the actions. One list of status indicators feeds
 * both the endpoint status and the encoder status.
 */
#include "commands/read/zel/ZelRead.hpp"

#include <algorithm>
#include <climits>
#include <string_view>
#include <vector>

#include <fmt/format.h>

#include "commands/base/IrCommand.hpp"
#include "commands/wakeup/ISuspendedCommunicationsExtensions.hpp"
#include "core/EnumNames.hpp"
#include "domain/endpoint/Endpoint.hpp"
#include "domain/models/CalendarTimeParameters.hpp"
#include "domain/models/ModelParameters.hpp"
#include "domain/vocabulary/Parameters.hpp"
#include "endpoint/zel/status/KPXExtendedStatus.hpp"
#include "endpoint/zel/status/QXNExtendedStatus.hpp"
#include "endpoint/zel/status/XLCDExtendedStatus.hpp"
#include "platform/model/IdentityModels.hpp"
#include "viewmodel/view/Actions.hpp"
#include "viewmodel/view/Parameters.hpp"

namespace Varnok::Ostrel::Commands {

namespace {

using ISuspendedCommunicationsExtensions::IsRandel;
using Model::GroupAndOrder;
using ViewModel::Actions;
using View = Domain::View::Parameters;
using Names = Ostrel::Parameters;
namespace Teskar = Varnok::Communication::Teskar;
namespace ZelModel = Varnok::Communication::Teskar::Zel::Model;
using ET = Teskar::EndpointType;

// Shown for a coordinate or a dial count that the device does not supply.
constexpr std::string_view NotSet = "Not Set";

// Builds a text parameter and then sets its value type, which is plain "string" unless the caller
// names a special one such as "status" or "battery-life".
std::shared_ptr<Model::SingleDeviceParameter> Single(GroupAndOrder group, std::string_view name, std::string value,
                                                     std::string_view valueType = "string") {
    auto parameter = Models::StringParameter(group, name, std::move(value));
    parameter->ValueType = std::string(valueType);
    return parameter;
}

std::string Coordinate(const Teskar::GPSCoordinates& location, std::optional<double> value) {
    // Both tests are needed: the location as a whole must be valid, and this one coordinate must
    // be present before it is dereferenced.
    if (!location.IsValid() || !value) return std::string(NotSet);
    return fmt::format("{}", *value);
}

std::string ZelInterface(ET type) {
    const auto text = Model::Endpoint::HumanizeEndpointType("", type);
    // The edition prefix is put on recognised types alone, so the text "Unknown" stays as it is.
    return text == "Unknown" ? text : "Zel " + text;
}

// The encoder items every encoder kind shows, in their order.
struct EncoderItems {
    GroupAndOrder Group;
    // The indicators and the response are held by reference, so an instance must not outlive the
    // read that created it.
    const std::vector<Teskar::StatusIndicator>& Indicators;
    ET Type;
    ViewModel::ReadResponse& Response;

    void Add(std::string_view name, std::string value) const {
        Response.Parameters().Add(Single(Group, name, std::move(value)));
    }
    // Adds the five items shared by the KPX and XLCD kinds. The status item is left to a separate
    // call so that the XLCD kind can place its reverse flow total before it.
    void Common(uint32_t reading, std::optional<uint8_t> dials, Teskar::MeterSizeAndType size,
                Teskar::EncoderProtocol protocol, Teskar::UnitOfMeasure unit) const {
        Add(Names::EndpointCurrentMeterReading, std::to_string(reading));
        // An absent count differs from a count of zero: the first shows "Not Set", the second "0".
        Add(Names::EncoderDials, dials ? std::to_string(*dials) : std::string(NotSet));
        Add(Names::EncoderMeterSizeAndType, Model::Endpoint::HumanizeMeterSizeAndType(size));
        Add(Names::EncoderProtocal, Model::Endpoint::HumanizeEncoderProtocol(protocol));
        Add(Names::EncoderUnitOfMeasure, Model::Endpoint::HumanizeUnitOfMeasure(unit));
    }
    // Bypasses Add because this item needs the value type "status", which Add has no way to pass.
    // The word "Encoder" selects the encoder's view of the shared indicator list.
    void Status() const {
        Response.Parameters().Add(Single(Group, Names::EncoderStatus,
                                         Model::Endpoint::HumanizeStatusIndicators(Indicators, Type, "Encoder"),
                                         "status"));
    }
};

// Tries the status kinds in turn and uses the first that matches. A status of none of these kinds
// adds no encoder items and raises no error, so its reading is not shown either.
void AddEncoderParameters(const Teskar::Status& status, uint32_t reading,
                          const std::vector<Teskar::StatusIndicator>& indicators, ViewModel::ReadResponse& response) {
    const ET type = status.EndpointType;
    if (const auto* kpx = dynamic_cast<const ZelModel::KPXExtendedStatus*>(&status)) {
        // The group depends on the endpoint type here, whereas the XLCD branch below takes it from
        // the meter size.
        const EncoderItems items{type == ET::Drissel ? GroupAndOrder::Drissel : GroupAndOrder::Encoder, indicators,
                                 type, response};
        items.Common(reading, kpx->Dials, kpx->MeterSizeAndType, kpx->EncoderProtocol, kpx->UnitOfMeasure);
        items.Status();
    } else if (const auto* xlcd = dynamic_cast<const ZelModel::XLCDExtendedStatus*>(&status)) {
        // The test searches the enumerator's name, so renaming a meter size value can move its
        // items to another group. A value without a name is treated as not Kavlo and lands in the
        // DrisselLCD group.
        const bool kavlo = EnumName(xlcd->MeterSizeAndType).value_or("").find("Kavlo") != std::string_view::npos;
        const EncoderItems items{kavlo ? GroupAndOrder::Kavlo : GroupAndOrder::DrisselLCD, indicators, type, response};
        items.Common(reading, xlcd->Dials, xlcd->MeterSizeAndType, xlcd->EncoderProtocol, xlcd->UnitOfMeasure);
        items.Add(Names::EncoderReverseFlowTotal, std::to_string(xlcd->ReverseFlowTotal));
        items.Status();
    } else if (const auto* qxn = dynamic_cast<const ZelModel::QXNExtendedStatus*>(&status)) {
        // This kind shows its reading in the endpoint group, while the other items stay in the
        // encoder group. It has no dials, protocol or encoder status item.
        response.Parameters().Add(
            Single(GroupAndOrder::Endpoint, Names::EndpointCurrentMeterReading, std::to_string(reading)));
        const EncoderItems items{GroupAndOrder::Encoder, indicators, type, response};
        items.Add(Names::EncoderMeterSizeAndType, Model::Endpoint::HumanizeMeterSizeAndType(qxn->MeterSizeAndType));
        items.Add(Names::EncoderUnitOfMeasure, Model::Endpoint::HumanizeUnitOfMeasure(qxn->UnitOfMeasure));
    }
}

// Decides between the program action and the force read. A type not listed here is offered the
// force read, so a new type without an encoder has to be added.
bool WithoutEncoder(ET type) {
    return type == ET::QXN || type == ET::ReedSwitch || type == ET::DualQXN || type == ET::DualReedSwitch;
}

}  // namespace

void ReadZelTeskar(ZelComms& comms, const ZelModel::FirmwareVersion& firmwareVersion, ViewModel::ReadResponse& response,
                   const CommandEnvironment& environment) {
    using Teskar::Unit;
    auto& zel = comms.Zel();
    const auto status = zel.GetExtendedStatus(Unit::First);
    // Filled once and used twice, with "Endpoint" for the endpoint status and "Encoder" for the
    // encoder status.
    std::vector<Teskar::StatusIndicator> indicators;
    status->CollectStatusIncators(indicators);
    const ET type = status->EndpointType;
    // Gas types are refused before any further query and before the response is changed.
    if (type == ET::Gas || type == ET::GasIntegral || type == ET::GasRemote) ThrowActionNotSupported();

    const uint32_t serialNumber = zel.GetSerialNumber(Unit::First);
    const uint32_t reading = zel.GetCurrentReading(Unit::First);
    const uint32_t dailyReading = zel.GetMobileTimeSyncedReading(Unit::First);
    const DateTime deviceTime = zel.GetCurrentTime();
    const uint32_t fuelGauge = zel.GetBatteryFuelGauge();
    const auto location = zel.GetLocation();
    const auto operatingMode = zel.GetOperatingMode();
    // Affects the displayed endpoint name and the test mode action.
    const bool randel = IsRandel(serialNumber);

    auto& parameters = response.Parameters();
    parameters.Add(View::EndpointSerialNumber(std::to_string(serialNumber)));
    parameters.Add(View::EndpointOperatingMode(static_cast<uint16_t>(operatingMode)));
    parameters.Add(Single(GroupAndOrder::Endpoint, Names::DeviceFirmwareVersion,
                          fmt::format("{}.{}", firmwareVersion.Major, firmwareVersion.Minor)));
    parameters.Add(Single(GroupAndOrder::Endpoint, Names::EndpointDailyReading, std::to_string(dailyReading)));
    parameters.Add(
        Single(GroupAndOrder::Endpoint, Names::EndpointLongitude, Coordinate(location, location.Longitude())));
    parameters.Add(Single(GroupAndOrder::Endpoint, Names::EndpointLatitude, Coordinate(location, location.Latitude())));
    // The gauge is unsigned but the text function takes a signed number. Clamping first turns
    // 3,000,000,000 into 2,147,483,647, where a bare cast would make it negative.
    parameters.Add(
        Single(GroupAndOrder::Endpoint, Names::EndpointBatteryLife,
               Model::Endpoint::HumanizeBatteryStatus(static_cast<int32_t>(std::min<uint32_t>(fuelGauge, INT32_MAX))),
               "battery-life"));
    parameters.Add(View::EndpointStatus(Model::Endpoint::HumanizeStatusIndicators(indicators, type, "Endpoint")));
    parameters.Add(Single(GroupAndOrder::Endpoint, Names::EndpointInterface, ZelInterface(type)));
    parameters.Add(Models::EndpointCalendarTimeParameter(Pelagon::Model::CalendarTimeModel(deviceTime)));
    parameters.Add(View::EndpointCellEndpointName(
        randel ? std::string("Teskar Randel")
               : "Teskar Zel " + Model::Endpoint::GetRegisterTypeDescription(type).value_or("")));
    AddEncoderParameters(*status, reading, indicators, response);

    auto& actions = response.Actions();
    actions.Add(Actions::EndpointStart());
    actions.Add(Actions::EndpointStop());
    actions.Add(Actions::EndpointPause());
    actions.Add(WithoutEncoder(type) ? Actions::EndpointProgram() : Actions::EndpointForceRead(false));
    const auto offset = deviceTime - environment.UtcNow();
    // The limit is put in ticks so that it can be compared with the offset without rounding to
    // whole minutes.
    const int64_t limit = ClockSyncMinutes * TimeSpan::TicksPerMinute;
    // Both directions count and the limit itself is included: a clock exactly 15 minutes slow or
    // fast gets the sync action, one 14 minutes and 59 seconds off does not.
    if (offset.Ticks >= limit || offset.Ticks <= -limit) actions.Add(Actions::EndpointClockSync());
    actions.Add(Actions::EndpointTestMode(randel));
    response.Device = "Teskar Endpoint";
}

}  // namespace Varnok::Ostrel::Commands
