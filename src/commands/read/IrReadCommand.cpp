#include "commands/read/IrReadCommand.hpp"

#include <algorithm>
#include <climits>
#include <string_view>
#include <vector>

#include <fmt/format.h>

#include "commands/BorrowedChannel.hpp"
#include "commands/read/IrForceReadCommand.hpp"
#include "commands/wakeup/ISuspendedCommunicationsExtensions.hpp"
#include "core/EnumNames.hpp"
#include "core/Exceptions.hpp"
#include "core/io/LittleEndianStream.hpp"
#include "domain/endpoint/Endpoint.hpp"
#include "domain/models/CalendarTimeParameters.hpp"
#include "domain/models/ModelParameters.hpp"
#include "domain/models/Valve.hpp"
#include "domain/vocabulary/Parameters.hpp"
#include "endpoint/zel/TeskarZelIRCommunications.hpp"
#include "endpoint/zel/status/KPXExtendedStatus.hpp"
#include "endpoint/zel/status/QXNExtendedStatus.hpp"
#include "endpoint/zel/status/XLCDExtendedStatus.hpp"
#include "platform/model/IdentityModels.hpp"
#include "viewmodel/view/Actions.hpp"
#include "viewmodel/view/Parameters.hpp"

namespace Varnok::Ostrel::Commands {

namespace {

using namespace ISuspendedCommunicationsExtensions;
using Model::GroupAndOrder;
using ViewModel::Actions;
using View = Domain::View::Parameters;
using Names = Ostrel::Parameters;
namespace Teskar = Varnok::Communication::Teskar;
namespace ZelModel = Varnok::Communication::Teskar::Zel::Model;
using ET = Teskar::EndpointType;

constexpr std::string_view NotSet = "Not Set";

std::shared_ptr<Model::SingleDeviceParameter> Single(GroupAndOrder group, std::string_view name, std::string value,
                                                     std::string_view valueType = "string") {
    auto parameter = Models::StringParameter(group, name, std::move(value));
    parameter->ValueType = std::string(valueType);
    return parameter;
}

std::string Coordinate(const Teskar::GPSCoordinates& location, std::optional<double> value) {
    if (!location.IsValid() || !value) return std::string(NotSet);
    return fmt::format("{}", *value);
}

std::string ZelInterface(ET type) {
    const auto text = Model::Endpoint::HumanizeEndpointType("", type);
    return text == "Unknown" ? text : "Zel " + text;
}

// The encoder items every encoder kind shows, in their order.
struct EncoderItems {
    GroupAndOrder Group;
    const std::vector<Teskar::StatusIndicator>& Indicators;
    ET Type;
    ViewModel::ReadResponse& Response;

    void Add(std::string_view name, std::string value) const {
        Response.Parameters().Add(Single(Group, name, std::move(value)));
    }
    void Common(uint32_t reading, std::optional<uint8_t> dials, Teskar::MeterSizeAndType size,
                Teskar::EncoderProtocol protocol, Teskar::UnitOfMeasure unit) const {
        Add(Names::EndpointCurrentMeterReading, std::to_string(reading));
        Add(Names::EncoderDials, dials ? std::to_string(*dials) : std::string(NotSet));
        Add(Names::EncoderMeterSizeAndType, Model::Endpoint::HumanizeMeterSizeAndType(size));
        Add(Names::EncoderProtocal, Model::Endpoint::HumanizeEncoderProtocol(protocol));
        Add(Names::EncoderUnitOfMeasure, Model::Endpoint::HumanizeUnitOfMeasure(unit));
    }
    void Status() const {
        Response.Parameters().Add(Single(Group, Names::EncoderStatus,
                                         Model::Endpoint::HumanizeStatusIndicators(Indicators, Type, "Encoder"),
                                         "status"));
    }
};

void AddEncoderParameters(const Teskar::Status& status, uint32_t reading,
                          const std::vector<Teskar::StatusIndicator>& indicators, ViewModel::ReadResponse& response) {
    const ET type = status.EndpointType;
    if (const auto* kpx = dynamic_cast<const ZelModel::KPXExtendedStatus*>(&status)) {
        const EncoderItems items{type == ET::Drissel ? GroupAndOrder::Drissel : GroupAndOrder::Encoder, indicators,
                                 type, response};
        items.Common(reading, kpx->Dials, kpx->MeterSizeAndType, kpx->EncoderProtocol, kpx->UnitOfMeasure);
        items.Status();
    } else if (const auto* xlcd = dynamic_cast<const ZelModel::XLCDExtendedStatus*>(&status)) {
        const bool kavlo = EnumName(xlcd->MeterSizeAndType).value_or("").find("Kavlo") != std::string_view::npos;
        const EncoderItems items{kavlo ? GroupAndOrder::Kavlo : GroupAndOrder::DrisselLCD, indicators, type, response};
        items.Common(reading, xlcd->Dials, xlcd->MeterSizeAndType, xlcd->EncoderProtocol, xlcd->UnitOfMeasure);
        items.Add(Names::EncoderReverseFlowTotal, std::to_string(xlcd->ReverseFlowTotal));
        items.Status();
    } else if (const auto* qxn = dynamic_cast<const ZelModel::QXNExtendedStatus*>(&status)) {
        response.Parameters().Add(
            Single(GroupAndOrder::Endpoint, Names::EndpointCurrentMeterReading, std::to_string(reading)));
        const EncoderItems items{GroupAndOrder::Encoder, indicators, type, response};
        items.Add(Names::EncoderMeterSizeAndType, Model::Endpoint::HumanizeMeterSizeAndType(qxn->MeterSizeAndType));
        items.Add(Names::EncoderUnitOfMeasure, Model::Endpoint::HumanizeUnitOfMeasure(qxn->UnitOfMeasure));
    }
}

bool WithoutEncoder(ET type) {
    return type == ET::QXN || type == ET::ReedSwitch || type == ET::DualQXN || type == ET::DualReedSwitch;
}

// The texts of the set Vor flags, in the screen's order.
std::string VorStatusText(const Teskar::Vor::VorStatus& status) {
    const std::pair<bool, std::string_view> flags[] = {
        {status.EncoderError, "Encoder Error"},     {status.Leak, "Meter Leak"},
        {status.LowBattery, "Low Battery"},         {status.NoUsage, "Meter No Usage"},
        {status.ReverseFlow, "Meter Reverse Flow"}, {status.Tamper, "Tamper"}};
    std::string text;
    for (const auto& [set, name] : flags) {
        if (!set) continue;
        if (!text.empty()) text += ',';
        text += name;
    }
    return text;
}

}  // namespace

void IrReadCommand::ProcessPelagonDevice(Pelagon::IPacketSession& session, uint32_t productCode,
                                         ViewModel::ReadResponse& response) {
    const auto model = std::make_shared<Pelagon::Model::ProductCodeModel>(productCode);
    response.AddValue(model);
    if (model->IsTeskar()) response.AddValues(IrForceReadCommand::PelagonForceRead(session, Clock()));
    // No parameter mappers are registered for any product code yet.
    ThrowActionNotSupported();
}

void IrReadCommand::ProcessZelDevice(const ChannelPtr& channel, const ZelModel::FirmwareVersion& firmwareVersion,
                                     ViewModel::ReadResponse& response) {
    if (firmwareVersion.Type == ZelModel::FirmwareType::Valve)
        ReadZelValve(channel, firmwareVersion, response);
    else if (firmwareVersion.IsTeskarZel())
        ReadZelTeskar(channel, firmwareVersion, response);
    else
        ThrowActionNotSupported();  // the wireless M-Bus editions and anything else
}

void IrReadCommand::ReadZelTeskar(const ChannelPtr& channel, const ZelModel::FirmwareVersion& firmwareVersion,
                                  ViewModel::ReadResponse& response) {
    using Teskar::Unit;
    Teskar::Zel::TeskarZelIRCommunications zel(BorrowedChannel::Of(channel), Clock());
    const auto status = zel.GetExtendedStatus(Unit::First);
    std::vector<Teskar::StatusIndicator> indicators;
    status->CollectStatusIncators(indicators);
    const ET type = status->EndpointType;
    if (type == ET::Gas || type == ET::GasIntegral || type == ET::GasRemote) ThrowActionNotSupported();

    const uint32_t serialNumber = zel.GetSerialNumber(Unit::First);
    const uint32_t reading = zel.GetCurrentReading(Unit::First);
    const uint32_t dailyReading = zel.GetMobileTimeSyncedReading(Unit::First);
    const DateTime deviceTime = zel.GetCurrentTime();
    const uint32_t fuelGauge = zel.GetBatteryFuelGauge();
    const auto location = zel.GetLocation();
    const auto operatingMode = zel.GetOperatingMode();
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
    const auto offset = deviceTime - Environment().UtcNow();
    const int64_t limit = ClockSyncMinutes * TimeSpan::TicksPerMinute;
    if (offset.Ticks >= limit || offset.Ticks <= -limit) actions.Add(Actions::EndpointClockSync());
    actions.Add(Actions::EndpointTestMode(randel));
    response.Device = "Teskar Endpoint";
}

void IrReadCommand::ReadZelValve(const ChannelPtr& channel, const ZelModel::FirmwareVersion& firmwareVersion,
                                 ViewModel::ReadResponse& response) {
    using Models::Valve;
    auto& raw = *channel;
    // A reply too short for its value is an error, not a value made of the
    // stream's end-of-data bytes.
    const auto read = [&](uint8_t type, int64_t size) {
        const auto body = GetZelResponse(raw, type, Clock());
        if (body->Length() - body->Position() < size)
            throw FormatException(fmt::format("The valve's reply to request 0x{:02X} is too short.", type));
        return IO::LittleEndianStream(body);
    };
    const uint32_t serialNumber = read(0x05, 4).ReadUInt32();
    const uint8_t position = read(0xA0, 1).ReadByte();
    const uint16_t battery = read(0x32, 2).ReadUInt16();
    const uint16_t status = read(0x13, 2).ReadUInt16();
    const uint8_t mode = read(0x1B, 1).ReadByte();
    const uint16_t build = read(0x02, 2).ReadUInt16();
    const bool newValve = (status & 0x8000) != 0;
    const bool testMode = mode == 0;

    auto& parameters = response.Parameters();
    parameters.Add(View::ValveSerialNumber(std::to_string(serialNumber)));
    parameters.Add(
        View::ValveFirmwareVersion(fmt::format("{}.{}.{}", firmwareVersion.Major, firmwareVersion.Minor, build)));
    parameters.Add(View::ValvePosition(Valve::HumanizePosition(position)));
    parameters.Add(View::ValveBatteryLife(Valve::HumanizeBatteryStatus(battery)));
    parameters.Add(View::ValveStatus(Valve::HumanizeStatus(status)));
    parameters.Add(View::ValveMode(testMode ? "Test" : "Active"));

    // The valve moves only in test mode, and not before a new valve is homed.
    const bool movable = testMode && !newValve;
    auto& actions = response.Actions();
    actions.Add(Actions::ValveOpen(movable));
    actions.Add(Actions::ValveRestrict(movable));
    actions.Add(Actions::ValvePartial(movable));
    actions.Add(Actions::ValveTest(!testMode));
    actions.Add(Actions::ValveRehome());
    if (newValve)
        response.AddMessage(Model::Message::Severity::warning, "New Valve Detected. Re-Home Action is Required.");
    response.Device = "Kavlo Plus Valve";
}

void IrReadCommand::ProcessVorDevice(VorEndpointModel& model, ViewModel::ReadResponse& response) {
    auto& vor = *model.VorComs;
    const auto status = vor.GetStatus();
    if (!status) throw InvalidOperationException("The endpoint returned no status.");
    const ET type = model.Status().EndpointType;
    const uint32_t serialNumber = model.SerialNumber();
    // The fresh flags need the same correction for the endpoint's generation.
    status->UpdateFromSerialNumber(serialNumber);
    const uint32_t reading = vor.GetReading(type);
    const auto operatingMode = vor.GetOperatingMode(type, serialNumber);

    auto& parameters = response.Parameters();
    parameters.Add(View::EndpointSerialNumber(std::to_string(serialNumber)));
    parameters.Add(View::EndpointOperatingMode(static_cast<uint16_t>(operatingMode)));
    parameters.Add(View::EndpointReading(reading));
    parameters.Add(
        View::EndpointCellEndpointName("Teskar Vor " + Model::Endpoint::GetRegisterTypeDescription(type).value_or("")));
    parameters.Add(View::EndpointStatus(VorStatusText(*status)));

    auto& actions = response.Actions();
    actions.Add(Actions::EndpointStart());
    actions.Add(Actions::EndpointStop());
    actions.Add(Actions::EndpointPause());
    // An endpoint with an encoder is offered its force read.
    if (model.RequiresForceRead())
        actions.Add(Actions::EndpointForceRead(false));
    else if (model.CanEditReading())
        actions.Add(Actions::EndpointProgram());
    if (serialNumber >= 80'000'000u) actions.Add(Actions::EndpointVorHighPower());
    response.Device = "Teskar Endpoint";
}

void IrReadCommand::ProcessDrissellcdDevice(Varnok::Communication::LCDRegister::IR::LCDRegisterCommunications& reg,
                                            ViewModel::ReadResponse& response) {
    response.Drissellcd = std::make_shared<ViewModel::DrissellcdData>(reg);
    response.Device = "Drissel LCD";
}

}  // namespace Varnok::Ostrel::Commands
