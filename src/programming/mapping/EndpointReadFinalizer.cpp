/*
 * Turns the models collected in a read response into the parameters and actions of the endpoint's
 * view. Models are looked up by key and may be missing, so each part is added only when its source
 * is there or is given an empty value to show. A few facts worked out early steer the rest:
 * whether a valve with an id answered, whether the device is a Randel, and whether its firmware is
 * below the minimum. Parameters for the valve and the endpoint come first, then mostly actions,
 * and finally the device name is set on the response.
 */
#include "programming/mapping/EndpointReadFinalizer.hpp"

#include <algorithm>
#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include <fmt/format.h>
#include <fmt/ranges.h>

#include "core/devices/DeviceNames.hpp"
#include "domain/endpoint/EndpointFirmware.hpp"
#include "domain/endpoint/TeskarEndpointNames.hpp"
#include "domain/models/CalendarTimeParameters.hpp"
#include "domain/models/ModelParameters.hpp"
#include "domain/models/NetworkCarrierInformationParameters.hpp"
#include "domain/models/OperatingModeParameters.hpp"
#include "domain/models/ValveParameters.hpp"
#include "domain/vocabulary/Parameters.hpp"
#include "platform/model/CalendarTimeModels.hpp"
#include "platform/model/IdentityModels.hpp"
#include "platform/model/NetworkCarrierInformationModel.hpp"
#include "platform/model/OperatingModeModel.hpp"
#include "platform/model/ValveModels.hpp"
#include "programming/DeviceStatusModels.hpp"
#include "programming/MeterModeModel.hpp"
#include "programming/ModemModels.hpp"
#include "programming/mapping/ResponseEnvelope.hpp"
#include "programming/view/EndpointRead.hpp"
#include "viewmodel/view/Actions.hpp"
#include "viewmodel/view/Parameters.hpp"

namespace Varnok::Ostrel::Mapping {

namespace {

namespace PM = Varnok::Pelagon::Model;
namespace PD = Varnok::Ostrel::Domain::Model::Pelagon::Data;
using Model::GroupAndOrder;
using View = Domain::View::Parameters;
using ViewModel::Actions;

// The key comes from the model type itself, so a lookup can't pair a key with the wrong type. The
// result is null when the response lacks the model, and callers test for that.
template <class T>
std::shared_ptr<T> Get(const IReadResponse& response) {
    return response.GetValue<T>(T::Key);
}

// The host's statuses, then the valve's own, each once, sorted.
std::string ValveStatusText(const std::shared_ptr<PM::ValveHostStatusModel>& host,
                            const std::shared_ptr<PM::ValveReportedParametersModel>& valve) {
    std::vector<std::string> texts;
    if (host) {
        if (const auto statuses = host->ValveHostStatuses()) texts = *statuses;
    }
    if (valve && valve->CustomStatus) {
        if (const auto statuses = valve->CustomStatus->ValveStatuses())
            texts.insert(texts.end(), statuses->begin(), statuses->end());
    }
    // Sorting has to come first, since unique drops only neighbouring duplicates. Host statuses
    // Open and Low with a valve status Open become "Low, Open". With no statuses the text is empty
    // and the caller adds no parameter.
    std::sort(texts.begin(), texts.end());
    texts.erase(std::unique(texts.begin(), texts.end()), texts.end());
    return fmt::format("{}", fmt::join(texts, ", "));
}

PM::FirmwareVersion DeviceFirmware(const IReadResponse& response) {
    if (const auto model = Get<PM::FirmwareVersionModel>(response); model && model->ArmVersion)
        return *model->ArmVersion;
    if (const auto text = Get<PM::FirmwareVersionStringModel>(response)) {
        if (auto version = text->FirmwareVersion()) return *version;
    }
    return PM::FirmwareVersion().Parse("0.0.0");
}

std::optional<std::string> CarrierText(const IReadResponse& response) {
    // A carrier model without a name does not end the search; the modem's operator selection is
    // tried next.
    if (const auto carrier = Get<PM::NetworkCarrierInformationModel>(response); carrier && carrier->Name)
        return carrier->Name;
    if (const auto selection = Get<PD::ModemOperatorSelection>(response)) return selection->Carrier();
    return std::nullopt;
}

// When the numeric model is present it decides, and the text model is not consulted. An empty
// result makes the caller leave out the hardware parameter.
std::string HardwareText(const std::shared_ptr<PM::HardwareVersionModel>& hardware,
                         const std::shared_ptr<PM::HardwareVersionStringModel>& hardwareText) {
    if (hardware) return hardware->Version();
    if (hardwareText) return hardwareText->MajorMinorRevision().value_or("");
    return {};
}

bool IsTeskarVreas(const std::shared_ptr<PM::HardwareVersionModel>& hardware,
                   const std::shared_ptr<PM::HardwareVersionStringModel>& hardwareText) {
    if (hardware) return hardware->IsTeskarVreas();
    return hardwareText && hardwareText->IsTeskarVreas();
}

}  // namespace

void EndpointReadFinalizer::Finalize(IReadResponse& response, const DateTime& utcNow) {
    auto& parameters = response.Parameters();
    auto& actions = response.Actions();
    const auto deviceId = Get<PM::DeviceIdModel>(response);
    const auto valve = Get<PM::ValveReportedParametersModel>(response);
    const auto valveHost = Get<PM::ValveHostStatusModel>(response);
    const auto status = Get<PD::DeviceStatusModel>(response);
    const auto meterMode = Get<PD::MeterModeModel>(response);
    const auto operatingMode = Get<PM::OperatingModeModel>(response);
    const auto hardware = Get<PM::HardwareVersionModel>(response);
    const auto hardwareText = Get<PM::HardwareVersionStringModel>(response);
    // A valve report without a device id does not count as a valve, which withholds both the valve
    // parameters and the valve actions.
    const bool hasValve = valve && valve->DeviceId;
    // False when no device id was read, so such an endpoint is handled like any that is not a
    // Randel.
    const bool randel = deviceId && deviceId->IsRandel();

    if (hasValve) {
        const auto factory = Models::ParametersOf(*valve);
        parameters.Add(factory.DeviceID());
        parameters.Add(factory.FirmwareVersions());
        parameters.Add(factory.Position());
        parameters.Add(factory.OperatingMode());
        parameters.Add(factory.BatteryLife());
        parameters.Add(factory.LastMovementTime());
    }
    // Not tied to hasValve: the host's statuses alone are enough to show a valve status.
    if (auto text = ValveStatusText(valveHost, valve); !text.empty()) {
        auto valveStatus = Models::StringParameter(GroupAndOrder::Valve, Parameters::ValveStatus, std::move(text));
        valveStatus->ValueType = "status";
        parameters.Add(valveStatus);
    }

    // Randel devices are exempt from the minimum. The result is used three times below: in the
    // status text, for force RF and for activation.
    const bool updateRequired =
        !randel && DeviceFirmware(response) < Domain::Model::EndpointFirmware::MinimumFirmwareVersion();

    parameters.Add(View::EndpointCarrier(CarrierText(response)));
    const auto carrier = Get<PM::NetworkCarrierInformationModel>(response);
    const auto signal = Get<PD::NetworkSignalStrengthModel>(response);
    // Keeps an absent reading absent while widening it, so a missing signal is not shown as 0.
    const auto widen = [](std::optional<std::int16_t> value) -> std::optional<std::int32_t> {
        if (!value) return std::nullopt;
        return *value;
    };
    parameters.Add(View::SignalStrength(widen(carrier ? carrier->LteRsrp : std::nullopt),
                                        widen(signal ? signal->SignalStrength : std::nullopt)));
    if (carrier) parameters.Add(Models::ParametersOf(*carrier).Technology());
    if (const auto model = Get<PD::ModemManufacturerModel>(response))
        parameters.Add(model->Parameters().ManufacturerName());
    if (const auto model = Get<PD::ModemModelModel>(response)) parameters.Add(model->Parameters().ModelName());
    if (const auto model = Get<PD::ModemSimIccid>(response)) parameters.Add(model->Parameters().SimIccid());
    if (const auto apn = Get<PD::ModemAccessPointName>(response)) {
        parameters.Add(apn->ApnParameter());
        parameters.Add(apn->ApnRegionParameter());
    }
    if (const auto upTime = Get<PD::DeviceUptimeModel>(response)) parameters.Add(upTime->Parameters().UpTime());
    parameters.Add(View::EndpointType(meterMode));
    if (auto text = HardwareText(hardware, hardwareText); !text.empty())
        parameters.Add(
            Models::StringParameter(GroupAndOrder::Endpoint, Parameters::DeviceHardwareVersion, std::move(text)));
    if (const auto* envelope = EnvelopeOf(response)) parameters.Add(View::EndpointFirmwareVersion(*envelope));
    const auto mode = meterMode && meterMode->Mode ? std::optional<std::int32_t>(*meterMode->Mode) : std::nullopt;
    parameters.Add(View::EndpointCellEndpointName(
        Domain::Model::TeskarEndpointNames::GetEndpointName(hardware.get(), hardwareText.get(), mode, deviceId.get())));
    if (const auto temperature = Get<PD::DeviceTemperature>(response))
        parameters.Add(temperature->Parameters().EndpointTemperature());
    if (operatingMode) parameters.Add(Models::EndpointOperatingModeParameter(*operatingMode));

    std::optional<std::string> statusText = status ? status->StatusString() : std::nullopt;
    // The notice stands alone when the device gave no status, and otherwise follows it after a
    // comma, so a status of "Tamper" is kept in front of the notice.
    if (updateRequired)
        statusText = Models::IsBlank(statusText) ? std::string(FirmwareUpdateRequired)
                                                 : *statusText + ", " + std::string(FirmwareUpdateRequired);
    parameters.Add(View::EndpointStatus(statusText));
    parameters.Add(View::ModemImei(Get<PM::ModemImeiModel>(response)));
    parameters.AddRange(Domain::View::EndpointRead::ToDeviceParameters(response.AllValues()));

    if (hasValve) {
        // While a rehome is required, the open, restrict and partial actions are built with false
        // and a warning is added. The rehome action itself is added either way.
        const bool rehome = valve->CustomStatus && valve->CustomStatus->RehomeRequired();
        actions.Add(Actions::ValveOpen(!rehome));
        actions.Add(Actions::ValveRestrict(!rehome));
        actions.Add(Actions::ValvePartial(!rehome));
        actions.Add(Actions::ValveRehome());
        if (rehome) response.AddMessage(Model::Message(Model::Message::Severity::warning, std::string(RehomeRequired)));
    }
    // Offered where the force read serves the endpoint: a pulse register has
    // no encoder to read, and the command refuses it.
    if (meterMode && !meterMode->IsQxn()) actions.Add(Actions::EndpointForceRead(false));
    if (const auto clock = Get<PM::CalendarTimeModel>(response)) {
        parameters.Add(Models::EndpointCalendarTimeParameter(*clock));
        // The absolute difference catches a clock that is ahead as well as one that is behind: 5
        // minutes slow gives -5 and counts as 5. A clock without a UTC time is still shown but
        // offers no sync.
        if (const auto deviceTime = clock->DateTimeUtc();
            deviceTime && std::abs((*deviceTime - utcNow).TotalMinutes()) >= ClockSyncMinutes)
            actions.Add(Actions::EndpointClockSync());
    }
    // Programming is withheld from Randel devices and from Teskar Vreas hardware.
    if (!randel && !IsTeskarVreas(hardware, hardwareText)) actions.Add(Actions::EndpointProgram());
    actions.Add(Actions::DeviceReset());
    if (!randel) actions.Add(Actions::EndpointForceRf(!updateRequired));
    // A Randel gets the start action in place of activation. For the others, activation is always
    // listed, but its flag is true only with sufficient firmware and an operating mode that was
    // read and allows it.
    if (randel)
        actions.Add(Actions::EndpointStart());
    else
        actions.Add(
            Actions::EndpointActivation(!updateRequired && operatingMode && operatingMode->EndpointCanActivate()));
    actions.Add(Actions::EndpointPause());
    actions.Add(Actions::EndpointStop());
    // Taken from the device's own status list and not from the text built above, so the firmware
    // notice alone never enables clearing alarms. The meter mode must also be present and a Qxn
    // one.
    const auto statuses = status ? status->StatusList() : std::nullopt;
    actions.Add(Actions::EndpointClearActiveAlarms(statuses && !statuses->empty() && meterMode && meterMode->IsQxn()));
    response.SetDevice(std::string(DeviceNames::TeskarEndpoint));
}

}  // namespace Varnok::Ostrel::Mapping
