/*
 * Builds the tables of mapper sets by read type and product code, and runs the sets for one
 * device. The constructor makes each set once and registers the same object under several product
 * codes, so a set must keep no state of a single read. MappedRead picks the list and, set by set,
 * sends a request, waits for the reply and maps it into the response that the sets share. Some
 * sets lean on models that earlier ones left in that response, so the meter's main set has to come
 * first.
 */
#include "programming/mapping/PelagonMapLookup.hpp"

#include <algorithm>
#include <string>

#include "core/DateTimeExtensions.hpp"
#include "core/Exceptions.hpp"
#include "core/devices/DeviceNames.hpp"
#include "core/services/DateTimeProvider.hpp"
#include "core/text/DateText.hpp"
#include "core/text/StringExtensions.hpp"
#include "domain/mapping/ChannelMapper.hpp"
#include "domain/mapping/FlowTotalizerParameterMapper.hpp"
#include "domain/mapping/KavloAlarmsMapper.hpp"
#include "domain/mapping/MbusReportMapper.hpp"
#include "domain/mapping/SaveValueMapper.hpp"
#include "domain/mapping/ValveDiagnosticsPelagonParameterMapper.hpp"
#include "domain/models/Valve.hpp"
#include "domain/vocabulary/Parameters.hpp"
#include "errors/CodedErrors.hpp"
#include "errors/ForwardErrorException.hpp"
#include "platform/model/CalendarTimeModels.hpp"
#include "platform/model/FlowRateModel.hpp"
#include "platform/model/IdentityModels.hpp"
#include "platform/model/MeterAttributesModel.hpp"
#include "platform/model/NetworkCarrierInformationModel.hpp"
#include "platform/model/OperatingModeModel.hpp"
#include "platform/model/PelagonHelper.hpp"
#include "platform/model/PelagonLocalKey.hpp"
#include "platform/model/QuorinFunctionalTypeModel.hpp"
#include "platform/model/QuorinProcessVariablesModel.hpp"
#include "platform/model/SecurityLockModels.hpp"
#include "platform/model/TemperaturePressureModels.hpp"
#include "platform/model/ThreeWireModels.hpp"
#include "platform/model/ValveModels.hpp"
#include "platform/protocol/PelagonSubKeys.hpp"
#include "programming/AlarmDriverModels.hpp"
#include "programming/DeviceStatusModels.hpp"
#include "programming/MeterModeModel.hpp"
#include "programming/ModemModels.hpp"
#include "programming/OutputModels.hpp"
#include "programming/mapping/EndpointReadFinalizer.hpp"
#include "programming/mapping/MeterReadFinalizer.hpp"
#include "programming/mapping/ResponseEnvelope.hpp"
#include "programming/mapping/ScreenParameterMapper.hpp"
#include "programming/model/Install.hpp"
#include "programming/model/PulseInputConfigurationModel.hpp"
#include "programming/model/PulseOutputConfigurationModel.hpp"
#include "viewmodel/view/Parameters.hpp"

namespace Varnok::Ostrel::Mapping {

namespace {

namespace PM = Varnok::Pelagon::Model;
namespace PD = Varnok::Ostrel::Domain::Model::Pelagon::Data;
using Model::GroupAndOrder;
using Pelagon::PelagonCoreKey;
using Pelagon::PelagonExtendedKey;
using ReadTypes = PelagonMapLookup::ReadTypes;
using TextOf = std::function<std::string(IO::StreamBase&)>;

// Each of these codes gets two lists, one for the initial read and one for the forced update. The
// meter codes below have only the initial one, so a forced update of them is refused.
constexpr std::uint16_t TeskarEndpointCodes[] = {0x0600, 0x0601, 0x0602, 0x0603, 0x0D00};
constexpr std::uint16_t KavloG2Codes[] = {0x0700, 0x0702, 0x0703};

// ---- the texts of the simple registrations ----
const TextOf Decimal = [](IO::StreamBase& s) { return std::to_string(s.ReadUInt32()); };
// Like its neighbours, this reads a fixed width from the stream, four bytes here, so the read call
// must match the field the device sends.
const TextOf DeviceTime = [](IO::StreamBase& s) {
    return Text::FullRoundTripDateText(DateTimeExtensions::FromVarnokTime(s.ReadUInt32()));
};
// A value of 90 gives "90 sec".
const TextOf Seconds = [](IO::StreamBase& s) { return std::to_string(s.ReadUInt32()) + " sec"; };
const TextOf NulTerminated = [](IO::StreamBase& s) { return s.ReadString(); };
const TextOf ValvePosition = [](IO::StreamBase& s) { return Models::Valve::HumanizePosition(s.ReadByte()); };
// The valve's own status and the host status below are both 16 bits wide but go through different
// text functions, so the two are not interchangeable.
const TextOf ValveStatus = [](IO::StreamBase& s) { return Models::Valve::HumanizeStatus(s.ReadUInt16()); };
const TextOf ValveHostStatus = [](IO::StreamBase& s) { return Models::Valve::HumanizeHostStatus(s.ReadUInt16()); };
const TextOf MeterStatus = [](IO::StreamBase& s) { return PM::PelagonHelper::HumanizeStatus(s.ReadUInt32()); };

template <class T>
std::shared_ptr<IPelagonParameterMapper> Save() {
    return std::make_shared<SaveValueMapper<T>>();
}
// Takes the key because it is handed to the mapper itself, while the Save mappers are built
// without one.
template <class T>
std::shared_ptr<IPelagonParameterMapper> Channel(const PelagonKey& key) {
    return std::make_shared<ChannelMapper<T>>(key);
}

// The valve's report counts its last movement back from the registry's "now".
class SaveValveReport final : public IPelagonParameterMapper {
public:
    // Holds the address only; the time provider must outlive the mapper.
    explicit SaveValveReport(const Services::ITimeProvider& time) : time_(&time) {}
    void Map(const ParameterPtr& parameter, IReadResponse& response) override {
        response.AddValue(std::make_shared<PM::ValveReportedParametersModel>(parameter, *time_));
    }

private:
    const Services::ITimeProvider* time_;
};

// The valve's own status and the endpoint's host status become one
// parameter: their pieces in reply order, comma-separated.
void MergeValveStatuses(IReadResponse& response) {
    auto& parameters = response.Parameters();
    std::vector<std::string> pieces;
    bool found = false;
    // The step forward is left out of the loop header because erase already gives the next entry.
    for (auto it = parameters.begin(); it != parameters.end();) {
        // A null entry also casts to null, so it is skipped like one of another type.
        const auto* single = dynamic_cast<const Model::SingleDeviceParameter*>(it->get());
        if (single == nullptr || single->Name != Parameters::ValveStatus) {
            ++it;
            continue;
        }
        // Kept apart from the pieces: a status with an empty value yields no piece, yet still
        // leads to one merged parameter.
        found = true;
        const std::string value = single->Value.value_or("");
        // Splits at commas and drops empty pieces. For "A,,B" the start goes 0, 2, 3, 5 and leaves
        // A and B. When no comma is left, end becomes the text's length, which pushes start past
        // it and ends the loop.
        for (std::size_t start = 0; start <= value.size();) {
            const auto end = std::min(value.find(',', start), value.size());
            if (end > start) pieces.push_back(value.substr(start, end - start));
            start = end + 1;
        }
        it = parameters.erase(it);
    }
    // Without a valve status the list stays as it was, and no empty one is added.
    if (!found) return;
    // The merged entry belongs to the valve group, whereas the statuses it replaces were
    // registered under the endpoint group.
    auto merged = std::make_shared<Model::SingleDeviceParameter>();
    merged->SetGroupAndOrder(GroupAndOrder::Valve);
    merged->Name = std::string(Parameters::ValveStatus);
    merged->Value = StringExtensions::DelimitStrings(pieces, ",");
    merged->ValueType = "string";
    parameters.Add(merged);
}

std::shared_ptr<PelagonParameterMapper> ForceReadUpdateSet(const Services::ITimeProvider& time) {
    auto set = std::make_shared<PelagonParameterMapper>();
    set->AddSubMapper(PelagonExtendedKey::ValveReportedParameters, [&time](PelagonParameterMapper& valve) {
        // Matched by the sub-key's one byte, the low byte of these core keys.
        valve.AddParameter(PelagonCoreKey::ValvePositionPercentage, GroupAndOrder::Valve,
                           std::string(Parameters::ValvePosition), ValvePosition, "string");
        valve.AddParameter(PelagonCoreKey::CustomStatus, GroupAndOrder::Endpoint, std::string(Parameters::ValveStatus),
                           ValveStatus, "string");
        // Inside the valve's report this key gives the valve's id; in EndpointSet the same key
        // gives the endpoint's serial number.
        valve.AddParameter(PelagonCoreKey::DeviceID, GroupAndOrder::Endpoint, std::string(Parameters::ValveDeviceId),
                           Decimal, "string");
        valve.AddMapper(PelagonCoreKey::ValveDiagnostics,
                        std::make_shared<ValveDiagnosticsPelagonParameterMapper>(time));
    });
    set->AddParameter(PelagonCoreKey::CurrentMeterReading, GroupAndOrder::Endpoint,
                      std::string(Parameters::EndpointCurrentMeterReading), Decimal, "number");
    set->AddParameter(PelagonCoreKey::CalendarTime, GroupAndOrder::Endpoint,
                      std::string(Parameters::EndpointCurrentDeviceTime), DeviceTime, "date-time");
    // Has the same name as the valve's own status above, which is how the finalizer finds both and
    // joins them.
    set->AddParameter(PelagonExtendedKey::ValveHostStatus, GroupAndOrder::Endpoint,
                      std::string(Parameters::ValveStatus), ValveHostStatus, "string");
    // Has to run after the reply is mapped, since both statuses must be in the list before they
    // can be joined.
    set->AddFinalizer([](IReadResponse& response) {
        MergeValveStatuses(response);
        response.SetDevice(std::string(DeviceNames::TeskarEndpoint));
    });
    return set;
}

// Most keys are only saved as models here and left to the finalizer; the serial number and the
// read interval become parameters straight away.
std::shared_ptr<PelagonParameterMapper> EndpointSet(const Services::ITimeProvider& time) {
    auto set = std::make_shared<PelagonParameterMapper>();
    set->AddMapper(PelagonCoreKey::CalendarTime, Save<PM::CalendarTimeModel>());
    set->AddMapper(PelagonCoreKey::DeviceStatus, Save<PD::DeviceStatusModel>());
    set->AddMapper(PelagonCoreKey::DeviceTemperature, Save<PD::DeviceTemperature>());
    set->AddMapper(PelagonCoreKey::DeviceUpTime, Save<PD::DeviceUptimeModel>());
    set->AddMapper(PelagonCoreKey::FirmwareVersion, Save<PM::FirmwareVersionModel>());
    set->AddMapper(PelagonCoreKey::FirmwareVersionString, Save<PM::FirmwareVersionStringModel>());
    set->AddMapper(PelagonCoreKey::HardwareVersion, Save<PM::HardwareVersionModel>());
    set->AddMapper(PelagonCoreKey::HardwareVersionString, Save<PM::HardwareVersionStringModel>());
    set->AddMapper(PelagonExtendedKey::ModemAccessPointName, Save<PD::ModemAccessPointName>());
    set->AddMapper(PelagonExtendedKey::ModemCellNetworkMonitor, Save<PD::ModemCellNetworkMonitor>());
    set->AddMapper(PelagonExtendedKey::ModemIMEI, Save<PM::ModemImeiModel>());
    set->AddMapper(PelagonExtendedKey::ModemManufacturer, Save<PD::ModemManufacturerModel>());
    set->AddMapper(PelagonExtendedKey::ModemModel, Save<PD::ModemModelModel>());
    set->AddMapper(PelagonExtendedKey::ModemOperatorSelection, Save<PD::ModemOperatorSelection>());
    set->AddMapper(PelagonExtendedKey::ModemSIMICCID, Save<PD::ModemSimIccid>());
    set->AddMapper(PelagonExtendedKey::NetworkCarrierInformation, Save<PM::NetworkCarrierInformationModel>());
    set->AddMapper(PelagonExtendedKey::NetworkSignalStrength, Save<PD::NetworkSignalStrengthModel>());
    set->AddMapper(PelagonCoreKey::OperatingMode, Save<PM::OperatingModeModel>());
    set->AddMapper(PelagonExtendedKey::ValveHostStatus, Save<PM::ValveHostStatusModel>());
    set->AddMapper(PelagonExtendedKey::ValveReportedParameters, std::make_shared<SaveValveReport>(time));
    set->AddMapper(PelagonExtendedKey::MeterIdTable, Save<PM::MeterIdTableModel>());
    set->AddMapper(PelagonExtendedKey::MeterMode, Save<PD::MeterModeModel>());
    set->AddMapper(PM::PelagonLocalKey::PulseInputConfiguration, Save<PD::PulseInputConfigurationModel>());
    // Gives text only. The device-id model that the finalizer checks is not saved by this set and
    // must already be in the response.
    set->AddParameter(PelagonCoreKey::DeviceID, GroupAndOrder::Endpoint, std::string(Parameters::EndpointSerialNumber),
                      Decimal, "string");
    set->AddParameter(PelagonExtendedKey::MeterReadInterval, GroupAndOrder::Endpoint,
                      std::string(Parameters::EndpointMeterReadInternal), Seconds, "string");
    // The time is asked for on each read, not when the set is built, because the set lives on and
    // is reused.
    set->AddFinalizer([&time](IReadResponse& response) { EndpointReadFinalizer::Finalize(response, time.UtcNow()); });
    return set;
}

std::shared_ptr<PelagonParameterMapper> MeterSet() {
    auto set = std::make_shared<PelagonParameterMapper>();
    set->AddParameter(PelagonCoreKey::MeterIDStringPrimary, GroupAndOrder::Kavlo,
                      std::string(Parameters::KavloSerialNumber), NulTerminated, "string");
    // Each channel is saved as a model of its own; MeterReadFinalizer takes them out again and
    // joins them into a ThreeWireModel.
    set->AddMapper(PelagonCoreKey::ThreeWireConfiguration, Save<PM::ThreeWireChannelModel>());
    set->AddMapper(PelagonExtendedKey::QuorinFunctionalType, Save<PM::QuorinFunctionalTypeModel>());
    // ScreenParameterMapper looks this model up when the screens set is mapped; without it the
    // event counter screen is not shown.
    set->AddMapper(PM::PelagonLocalKey::QuorinProcessVariables, Save<PM::QuorinProcessVariablesModel>());
    set->AddMapper(PelagonCoreKey::MeterAttributes, Save<PM::MeterAttributesModel>());
    set->AddMapper(PelagonCoreKey::FlowRate, Save<PM::FlowRateModel>());
    set->AddMapper(PelagonExtendedKey::SecurityLockedKeys, Save<PM::SecurityLockedKeysModel>());
    set->AddMapper(PelagonCoreKey::Pressure, Channel<PM::PressureModel>(PelagonCoreKey::Pressure));
    set->AddMapper(PelagonExtendedKey::AlarmDriverConfiguration, std::make_shared<KavloAlarmsMapper>());
    set->AddMapper(PelagonExtendedKey::AlarmDriverStatus, Save<PD::AlarmDriverStatusModel>());
    set->AddMapper(PelagonCoreKey::FlowTotalizer, std::make_shared<FlowTotalizerParameterMapper>());
    set->AddMapper(PelagonCoreKey::Temperature, Channel<PM::TemperatureModel>(PelagonCoreKey::Temperature));
    // Low and high limits share one parameter name, and the flag tells them apart: false for low,
    // true for high.
    set->AddMapper(PelagonCoreKey::LowTemperatureAlarmLimit,
                   std::make_shared<AlarmLimitsMapper>(Parameters::MeterAlarmsTemperature, false));
    set->AddMapper(PelagonCoreKey::HighTemperatureAlarmLimit,
                   std::make_shared<AlarmLimitsMapper>(Parameters::MeterAlarmsTemperature, true));
    // The finalizer takes this alarm out again for a meter without a pressure sensor.
    set->AddMapper(PelagonCoreKey::LowPressureAlarmLimit,
                   std::make_shared<AlarmLimitsMapper>(Parameters::MeterAlarmsPressure, false));
    set->AddMapper(PelagonCoreKey::HighPressureAlarmLimit,
                   std::make_shared<AlarmLimitsMapper>(Parameters::MeterAlarmsPressure, true));
    set->AddParameter(PelagonCoreKey::CalendarTime, GroupAndOrder::Kavlo,
                      std::string(Parameters::KavloCurrentDeviceTime), DeviceTime, "date-time");
    set->AddParameter(PelagonExtendedKey::DisplayActiveAlarmIcons, GroupAndOrder::Kavlo,
                      std::string(Parameters::KavloStatus), MeterStatus, "status");
    set->AddMapper(PelagonCoreKey::OperatingMode, Save<PM::OperatingModeModel>());
    set->AddMapper(PelagonExtendedKey::AnalogOutputScalingMaximumMeasurement,
                   Save<PD::AnalogOutputScalingMaximumMeasurementModel>());
    set->AddMapper(PelagonExtendedKey::PulseOutputConfiguration,
                   Channel<PD::PulseOutputConfigurationModel>(PelagonExtendedKey::PulseOutputConfiguration));
    set->AddMapper(PelagonCoreKey::HardwareVersion, Save<PM::HardwareVersionModel>());
    set->AddMapper(PelagonCoreKey::HardwareVersionString, Save<PM::HardwareVersionStringModel>());
    // Runs on this set's reply alone: firmware, M-Bus report and screens are asked for later and
    // are not yet in the response.
    set->AddFinalizer([](IReadResponse& response) { MeterReadFinalizer::Finalize(response); });
    return set;
}

// Has no finalizer of its own: the model stays in the response for the string set that follows,
// whose finalizer builds the firmware parameter from the whole envelope.
std::shared_ptr<PelagonParameterMapper> FirmwareVersionSet() {
    auto set = std::make_shared<PelagonParameterMapper>();
    set->AddMapper(PelagonCoreKey::FirmwareVersion, Save<PM::FirmwareVersionModel>());
    return set;
}

std::shared_ptr<PelagonParameterMapper> FirmwareVersionStringSet() {
    auto set = std::make_shared<PelagonParameterMapper>();
    set->AddMapper(PelagonCoreKey::FirmwareVersionString, Save<PM::FirmwareVersionStringModel>());
    set->AddFinalizer([](IReadResponse& response) {
        // A response that is no ReactResponse gets no firmware parameter; the saved model stays.
        if (const auto* envelope = EnvelopeOf(response))
            response.Parameters().Add(Domain::View::Parameters::KavloFirmwareVersion(*envelope));
    });
    return set;
}

std::shared_ptr<PelagonParameterMapper> MbusReportSet() {
    auto set = std::make_shared<PelagonParameterMapper>();
    const auto key = PelagonExtendedKey::MbusReport;
    // The request is built by hand to ask for the link type sub-key alone. The key is captured by
    // value because the builder runs after this function has returned.
    set->AddMapper(
        key,
        [key](Pelagon::PelagonPacketBuilder& packet) {
            packet.Parameters.AddSubKey(key.Value(), [](Pelagon::PelagonSubKeyValueBuilder& sub) {
                sub.Add(Pelagon::MbusReportSubKey::LinkType);
            });
        },
        std::make_shared<MbusReportMapper>());
    return set;
}

std::shared_ptr<PelagonParameterMapper> ScreensSet() {
    auto set = std::make_shared<PelagonParameterMapper>();
    // The mapper depends on the process variables saved by the meter's main set, so this set must
    // not be read before it.
    set->AddTable(5, 0, 0, 21, 0, std::make_shared<ScreenParameterMapper>());
    return set;
}

}  // namespace

PelagonMapLookup::PelagonMapLookup(const Services::ITimeProvider& time) {
    // The screens and meter types are named from the programming model's tables.
    Domain::Model::Pelagon::InstallProgrammingModel();

    const MapperPtr forceReadUpdate = ForceReadUpdateSet(time);
    const MapperPtr endpoint = EndpointSet(time);
    for (const auto code : TeskarEndpointCodes) {
        AddMapper(code, endpoint, ReadTypes::Initial);
        AddMapper(code, forceReadUpdate, ReadTypes::ForceReadUpdate);
    }
    // This is the order of the requests: the main set saves what the screens need, and the
    // firmware model is there before the string set's finalizer builds its parameter.
    const MapperList meter{MeterSet(), FirmwareVersionSet(), FirmwareVersionStringSet(), MbusReportSet(), ScreensSet()};
    for (const auto code : KavloG2Codes)
        for (const auto& set : meter) AddMapper(code, set, ReadTypes::Initial);
}

const PelagonMapLookup& PelagonMapLookup::Instance() {
    // Declared before the lookup, so it is built first and destroyed last, as the lookup's mappers
    // keep hold of it. Static locals are initialised once even with several threads.
    static const Services::DateTimeProvider systemTime;
    static const PelagonMapLookup lookup(systemTime);
    return lookup;
}

void PelagonMapLookup::AddMapper(std::uint16_t productCode, MapperPtr map, ReadTypes readTypes) {
    // Both map levels are created on demand, and a repeated code and read type adds to the list
    // and replaces nothing.
    mappers[readTypes][productCode].push_back(std::move(map));
}

const PelagonMapLookup::MapperList* PelagonMapLookup::GetMapper(std::uint32_t productCode, ReadTypes readTypes) const {
    const auto byType = mappers.find(readTypes);
    // The table is keyed by 16 bits. Without the range check 0x10700 would be cut to 0x0700 and
    // read as a meter.
    if (byType == mappers.end() || productCode > 0xFFFF) return nullptr;
    const auto byCode = byType->second.find(static_cast<std::uint16_t>(productCode));
    // The pointer goes into the registry's own map, which is filled only in the constructor, so it
    // holds as long as the registry.
    return byCode == byType->second.end() ? nullptr : &byCode->second;
}

void PelagonMapLookup::MappedRead(Pelagon::IPacketSession& session, std::uint32_t productCode, IReadResponse& response,
                                  ReadTypes readTypes) const {
    const auto* sets = GetMapper(productCode, readTypes);
    if (sets == nullptr) throw Domain::Communication::ForwardErrorException(Model::CodedErrors::ActionNotSupported());
    for (const auto& set : *sets) {
        session.Send(*set->BuildRequest());
        const auto reply = session.Receive();
        // What earlier sets mapped stays in the response when this throws, so a caller that
        // catches it holds a partial read.
        if (!reply) throw Exception("The device did not answer the read request.");
        set->Map(reply->Parameters, response);
    }
}

}  // namespace Varnok::Ostrel::Mapping
