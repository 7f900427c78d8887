/*
 * Turns the models saved while a meter's reply was mapped into displayed parameters, offered
 * actions, a configuration message and the device text. Finalize drives the work on one response:
 * it fetches models by key, and its helpers edit the parameter list and saved values in place. The
 * functional type steers the pressure and encoder parameters. The order of steps matters, since
 * the encoder step swaps the single channel models for a joined one, which the later view step
 * then gets to see.
 */
#include "programming/mapping/MeterReadFinalizer.hpp"

#include <algorithm>
#include <optional>
#include <string_view>

#include "core/devices/DeviceNames.hpp"
#include "core/text/Ascii.hpp"
#include "domain/models/ModelParameters.hpp"
#include "domain/models/OperatingModeParameters.hpp"
#include "domain/models/TemperatureChannelParameterFactory.hpp"
#include "domain/vocabulary/Parameters.hpp"
#include "platform/model/FlowTotalizerModel.hpp"
#include "platform/model/IdentityModels.hpp"
#include "platform/model/MeterAttributesModel.hpp"
#include "platform/model/OperatingModeModel.hpp"
#include "platform/model/QuorinFunctionalTypeModel.hpp"
#include "platform/model/SecurityLockModels.hpp"
#include "platform/model/TemperaturePressureModels.hpp"
#include "platform/model/ThreeWireModels.hpp"
#include "programming/AlarmDriverModels.hpp"
#include "programming/ThreeWireChannelParameter.hpp"
#include "programming/view/MeterView.hpp"
#include "viewmodel/response/Messages.hpp"
#include "viewmodel/view/Actions.hpp"
#include "viewmodel/view/Parameters.hpp"

namespace Varnok::Ostrel::Mapping {

namespace {

namespace PM = Varnok::Pelagon::Model;
namespace PD = Varnok::Ostrel::Domain::Model::Pelagon::Data;
using Model::GroupAndOrder;
using Model::SingleDeviceParameter;
using View = Domain::View::Parameters;
using ViewModel::Actions;

constexpr std::uint16_t StorageOperatingMode = 11;

template <class T>
std::shared_ptr<T> Get(const IReadResponse& response) {
    return response.GetValue<T>(T::Key);
}

// An entry with the right name but another type is passed over and the search goes on, so null
// means that no single-valued parameter has the name.
std::shared_ptr<SingleDeviceParameter> Find(const IReadResponse::ParameterList& parameters, std::string_view name) {
    for (const auto& parameter : parameters) {
        if (parameter && parameter->Name == name) {
            if (auto single = std::dynamic_pointer_cast<SingleDeviceParameter>(parameter)) return single;
        }
    }
    return nullptr;
}

// Counts an entry of whatever parameter type, where Find wants a single-valued one.
bool Named(const IReadResponse::ParameterList& parameters, std::string_view name) {
    return std::any_of(parameters.begin(), parameters.end(),
                       [&](const auto& parameter) { return parameter && parameter->Name == name; });
}

std::shared_ptr<SingleDeviceParameter> EncoderParameter(std::string_view name, std::string value) {
    return Models::StringParameter(GroupAndOrder::Encoder, name, std::move(value));
}

// A missing count gives an empty text and a count past the end gives all digits: "0012345" with 4
// gives "0012", with 9 the whole "0012345".
std::string FirstDigits(const std::string& digits, std::optional<std::uint8_t> count) {
    return digits.substr(0, std::min<std::size_t>(count.value_or(0), digits.size()));
}

void RemovePressureAlarm(IReadResponse::ParameterList& parameters) {
    const auto it = std::find_if(parameters.begin(), parameters.end(), [](const auto& parameter) {
        return parameter && parameter->Name == Parameters::MeterAlarmsPressure;
    });
    if (it != parameters.end()) parameters.erase(it);
}

void AddEncoderOutputs(IReadResponse& response, const std::shared_ptr<PM::QuorinFunctionalTypeModel>& functionalType) {
    auto& parameters = response.Parameters();
    auto channels = response.GetValues<PM::ThreeWireChannelModel>(PM::ThreeWireChannelModel::Key);
    // The channel models leave the response even when the return below ends the method, so later
    // steps find either the joined ThreeWireModel or nothing.
    response.RemoveValues(PM::ThreeWireChannelModel::Key);
    const auto threeWire = std::make_shared<PM::ThreeWireModel>(&channels, functionalType);
    if (!threeWire->Channels || threeWire->Channels->empty()) return;
    response.AddValue(threeWire);

    const auto visual = Find(parameters, Parameters::KavloVisualReading);
    // Stays empty without a visual reading, which leaves out the outputs but not the digit counts.
    // A reading without a value gives an empty text and still adds outputs.
    const auto digits = visual ? std::optional(MeterReadFinalizer::Digits(visual->Value.value_or(""))) : std::nullopt;
    const auto channel = [&](std::uint8_t id) -> PM::ThreeWireChannelPtr {
        const auto it = threeWire->Channels->find(id);
        return it == threeWire->Channels->end() ? nullptr : it->second;
    };
    // With -1 for a missing functional type neither branch below is taken, so functionalType can
    // be dereferenced inside them.
    const int code = functionalType ? functionalType->LowerValue() : -1;
    if ((code == 1 || code == 2 || code == 4 || code == 5) && channel(0)) {
        parameters.Add(PD::ToDeviceParameter(*channel(0)));
        if (digits)
            parameters.Add(
                EncoderParameter(Parameters::EncoderOutput, FirstDigits(*digits, channel(0)->DigitsFromEncoder())));
    }
    // Codes 1 and 5 show both channels, 2 and 4 only channel 0, and 3 only channel 1. In the dual
    // case the second channel gets its own names, so it does not share those of the first. With a
    // reading of "123456789" and digit counts of 6 and 4, the outputs are "123456" and "1234".
    if ((code == 1 || code == 3 || code == 5) && channel(1)) {
        const bool dual = functionalType->EncoderChannel0();
        auto second = PD::ToDeviceParameter(*channel(1));
        if (dual) second->Name = std::string(Parameters::EncoderDigitsFromEncoderDual);
        parameters.Add(second);
        if (digits)
            parameters.Add(EncoderParameter(dual ? Parameters::EncoderOutputDual : Parameters::EncoderOutput,
                                            FirstDigits(*digits, channel(1)->DigitsFromEncoder())));
    }
    // When nothing in the list has the plain name, nine digits and the whole reading stand in. A
    // dual second channel does not count, because it was renamed above.
    if (!Named(parameters, Parameters::EncoderDigitsFromEncoder)) {
        parameters.Add(EncoderParameter(Parameters::EncoderDigitsFromEncoder, "9"));
        if (digits) parameters.Add(EncoderParameter(Parameters::EncoderOutput, *digits));
    }
}

// HardwareVersionModel wins whenever it is present, even if its text is empty; the string model is
// asked only without it.
std::string HardwareText(const IReadResponse& response) {
    if (const auto hardware = Get<PM::HardwareVersionModel>(response)) return hardware->Version();
    if (const auto text = Get<PM::HardwareVersionStringModel>(response)) return text->MajorMinorRevision().value_or("");
    return {};
}

// Takes the first totalizer on channel 2; null, when there is none, is passed on to the
// configuration message.
std::shared_ptr<PM::FlowTotalizerModel> NetTotalizer(const IReadResponse& response) {
    for (const auto& totalizer : response.GetValues<PM::FlowTotalizerModel>(PM::FlowTotalizerModel::Key))
        if (totalizer->ChannelID == std::uint8_t{2}) return totalizer;
    return nullptr;
}

}  // namespace

std::string MeterReadFinalizer::Digits(const std::string& visualReading) {
    std::string digits;
    // "12-345.6" gives "123456": separators go and leading zeros stay.
    for (const char c : visualReading)
        if (Text::Ascii::IsDigit(c)) digits.push_back(c);
    return digits;
}

void MeterReadFinalizer::Finalize(IReadResponse& response) {
    auto& parameters = response.Parameters();
    auto& actions = response.Actions();
    const auto functionalType = Get<PM::QuorinFunctionalTypeModel>(response);

    // A missing functional type counts as no pressure sensor, so an alarm already mapped from the
    // pressure limits is taken out again.
    if (!functionalType || !functionalType->HasPressureSensor()) RemovePressureAlarm(parameters);
    parameters.Add(
        View::Pressure(functionalType, response.GetValue<PM::PressureModel>(Pelagon::PelagonCoreKey::Pressure)));
    const auto all = response.AllValues();
    parameters.Add(Domain::View::PelagonParameters::RateOfFlowUnit(all));
    parameters.Add(Domain::View::PelagonParameters::RateOfFlowTime(all));
    AddEncoderOutputs(response, functionalType);
    if (const auto temperature = response.GetValue<PM::TemperatureModel>(Pelagon::PelagonCoreKey::Temperature)) {
        if (const auto fluid = temperature->FluidTemperature())
            parameters.Add(Models::TemperatureChannelParameterFactory::ResponseParameter(*fluid));
        if (const auto ambient = temperature->AmbientTemperature())
            parameters.Add(Models::TemperatureChannelParameterFactory::ResponseParameter(*ambient));
    }
    const auto operatingMode = Get<PM::OperatingModeModel>(response);
    if (operatingMode) parameters.Add(Models::MeterOperatingModeParameter(*operatingMode));
    if (auto text = HardwareText(response); !text.empty())
        parameters.Add(
            Models::StringParameter(GroupAndOrder::Kavlo, Parameters::DeviceHardwareVersion, std::move(text)));
    const auto attributes = Get<PM::MeterAttributesModel>(response);
    parameters.Add(View::MeterSize(attributes));
    // The values are asked for again because AddEncoderOutputs has changed them since the first
    // list: the view items now see the joined ThreeWireModel.
    parameters.AddRange(Domain::View::MeterView::Items<Domain::View::MeterView::ParameterPtr>(response.AllValues()));

    // A reply can leave several status models; their alarms are gathered in one so that a single
    // check covers them.
    PD::AlarmDriverStatusModel alarms;
    for (const auto& status : response.GetValues<PD::AlarmDriverStatusModel>(PD::AlarmDriverStatusModel::Key))
        for (const auto& alarm : status->Alarms) alarms.AddAlarm(alarm);
    // Without the locked keys nothing is locked, as programming takes it.
    const auto locks = Get<PM::SecurityLockedKeysModel>(response);
    // This one lock blocks both zeroing the totalizer and clearing alarms; the other actions do
    // not look at it.
    const bool locked = locks && locks->IsLocked(Pelagon::PelagonExtendedKey::QuorinActionCommand);

    // A missing mode counts as not in storage. The two mode actions get opposite flags, so mode 11
    // gives MeterActivate true and StorageMode false.
    const bool storage = operatingMode && operatingMode->OperatingMode == StorageOperatingMode;
    actions.Add(Actions::ExtractData());
    actions.Add(Actions::MeterActivate(storage));
    actions.Add(Actions::Program());
    actions.Add(Actions::StorageMode(!storage));
    actions.Add(Actions::ZeroTotalizer(!locked && functionalType && functionalType->HasEncoderOutput()));
    actions.Add(Actions::ClearActiveAlarms(!locked && alarms.HasActiveAlarms()));
    response.AddMessage(ViewModel::Messages::InvalidConfiguration(attributes, NetTotalizer(response)));
    response.SetDevice(std::string(DeviceNames::KavloG2));
}

}  // namespace Varnok::Ostrel::Mapping
