/*
 * Builds alarm parameters from two kinds of input that meet in one entry, found by its name in the
 * response. The configuration overload sets whether the alarm is enabled, its duration and its
 * decimals; the limit overload then fills in the low or high limit. Configuration has to come
 * first, because a limit is dropped while the alarm is not enabled. The temperature, flow,
 * pressure and totalizer models must also be saved before the limits, since a limit is converted
 * to the unit of the matching reading.
 */
#include "domain/mapping/KavloAlarmsMapper.hpp"

#include <algorithm>
#include <cmath>
#include <memory>
#include <optional>

#include <fmt/format.h>

#include "core/Exceptions.hpp"
#include "domain/vocabulary/AlarmNames.hpp"
#include "platform/model/ConversionHelper.hpp"
#include "platform/model/FlowRateModel.hpp"
#include "platform/model/FlowTotalizerModel.hpp"
#include "platform/model/PelagonDataModel.hpp"
#include "platform/model/PelagonHelper.hpp"
#include "platform/model/QuorinFunctionalTypeModel.hpp"
#include "platform/model/TemperaturePressureModels.hpp"
#include "platform/protocol/PelagonSubKeys.hpp"

namespace Varnok::Ostrel::Mapping {

namespace PM = Pelagon::Model;
using Pelagon::AlarmDriverConfigurationSubKey;
using Pelagon::PelagonCoreKey;

namespace {

// Turns a missing sub-key into an exception, so callers can read from the result without a null
// check.
std::shared_ptr<IO::StreamBase> Required(const Pelagon::PelagonParameterList& subKeys, const PelagonKey& key) {
    auto value = subKeys[key];
    if (!value) throw KeyNotFoundException("The given key was not present in the dictionary.");
    return value;
}

// An unknown code gives empty text, so a unit the table lacks does not stop the mapping.
std::string NameOr(const std::map<uint16_t, std::string>& names, uint16_t code) {
    const auto found = names.find(code);
    return found == names.end() ? std::string() : found->second;
}

// v rounded to `decimals` places as a decimal number of the float's seven
// significant digits, midpoints to even.
float RoundDecimal(float v, int decimals) {
    // Works on decimal digits because the binary value can lie just beside a midpoint. 0.35f is
    // stored slightly below 0.35, but its text 3.500000e-01 gives digits 3500000; at one place the
    // divisor is 10^6, kept is 3 and the rest an exact half, so the odd 3 goes up and the result
    // is 0.4. 0.25f gives 0.2, as 2 is even.
    if (!std::isfinite(v) || v == 0.0f) return v;
    const auto text = fmt::format("{:.6e}", std::fabs(static_cast<double>(v)));
    const auto e = text.find('e');
    std::string mantissa = text.substr(0, e);
    mantissa.erase(std::remove(mantissa.begin(), mantissa.end(), '.'), mantissa.end());
    const int64_t digits = std::stoll(mantissa);
    const int exponent = std::stoi(text.substr(e + 1));
    // value = digits x 10^(exponent - 6); keep `decimals` places.
    const int shift = exponent - 6 + decimals;
    // The last of the seven digits already stands at or above the last kept place, so there is
    // nothing to round off.
    if (shift >= 0) return v;
    int64_t kept = 0;
    // Seven digits are less than half of 10^8, so larger shifts round to 0. The bound also keeps
    // the divisor from overflowing for very small floats.
    if (-shift <= 8) {
        int64_t divisor = 1;
        for (int i = 0; i < -shift; ++i) divisor *= 10;
        kept = digits / divisor;
        const int64_t rest = digits % divisor;
        if (rest * 2 > divisor || (rest * 2 == divisor && kept % 2 == 1)) ++kept;
    }
    const double rounded = static_cast<double>(kept) / std::pow(10.0, decimals);
    return static_cast<float>(v < 0 ? -rounded : rounded);
}

}  // namespace

// Finds the alarm by name or adds a new one, so repeated calls for one name work on the same
// entry. `Value` is filled on both paths, which lets the callers dereference it unchecked. The
// returned reference relies on the response's list to keep the entry alive.
Model::KavloAlarmDeviceParameter& KavloAlarmsMapper::GetAlarmDeviceParameter(std::string_view name,
                                                                             IReadResponse& response) {
    auto& parameters = response.Parameters();
    const auto found = std::find_if(parameters.begin(), parameters.end(),
                                    [&](const auto& p) { return p && p->Name && *p->Name == name; });
    if (found != parameters.end()) {
        // Only the first parameter of that name is looked at; if it is not an alarm, a new alarm
        // is added.
        if (auto* alarm = dynamic_cast<Model::KavloAlarmDeviceParameter*>(found->get())) {
            if (!alarm->Value) alarm->Value.emplace();
            return *alarm;
        }
    }
    auto alarm = std::make_shared<Model::KavloAlarmDeviceParameter>();
    alarm->SetGroupAndOrder(Model::GroupAndOrder::Alarms);
    alarm->Name = std::string(name);
    alarm->ValueType = "alarm";
    alarm->Value.emplace();
    parameters.Add(alarm);
    return *alarm;
}

void KavloAlarmsMapper::Map(const ParameterPtr& parameter, IReadResponse& response) {
    if (!parameter || !parameter->Data) throw KeyNotFoundException("The given key was not present in the dictionary.");
    parameter->Data->SeekToBeginning();
    const auto subKeys = parameter->ExtractSubKeys();
    // All three sub-keys are demanded before the index is checked, so a missing clear duration is
    // an error even for a disabled alarm. An index outside the name table is skipped without
    // touching the response.
    const int index = Required(subKeys, AlarmDriverConfigurationSubKey::AlarmIndex)->ReadByte();
    const bool enabled = (Required(subKeys, AlarmDriverConfigurationSubKey::Configuration)->ReadByte() & 0x01) != 0;
    const auto clearDuration = Required(subKeys, AlarmDriverConfigurationSubKey::ClearDuration);
    if (index < 0 || index >= static_cast<int>(AlarmIndexToName.size())) return;

    const auto& timed = Programming::AlarmNames::AlarmsWithDuration;
    // The duration is read only for an enabled alarm whose index is in the timed list. Otherwise
    // it stays empty, and the assignment below clears one set earlier.
    std::optional<uint32_t> duration;
    if (enabled && std::find(timed.begin(), timed.end(), static_cast<uint8_t>(index)) != timed.end())
        duration = clearDuration->ReadUInt32();

    const auto name = AlarmIndexToName[static_cast<std::size_t>(index)];
    auto& alarm = *GetAlarmDeviceParameter(name, response).Value;
    alarm.Enabled = enabled;
    alarm.Duration = duration;
    // These decimals hold until a limit is mapped, which replaces them with its own precision;
    // flow alarms, for one, have none until then.
    if (name == Parameters::MeterAlarmsTemperature || name == Parameters::KavloTemperatureAir ||
        name == Parameters::KavloTemperatureFluid)
        alarm.Decimals = 1;
    else if (name == Parameters::MeterAlarmsPressure || name == Parameters::KavloPressure)
        alarm.Decimals = 4;
    else
        alarm.Decimals.reset();
}

void KavloAlarmsMapper::Map(std::string_view name, bool high, const ParameterPtr& parameter, IReadResponse& response) {
    auto& alarm = *GetAlarmDeviceParameter(name, response).Value;
    // Checked before the data, so a disabled alarm with an empty limit parameter is no error.
    if (!alarm.Enabled) return;
    if (!parameter || !parameter->Data) throw EndOfStreamException();
    auto& data = *parameter->Data;
    data.SeekToBeginning();
    // The unit code comes before the value in the stream, so these two reads must keep their
    // order.
    const uint16_t u = data.ReadUInt16();
    float v = data.ReadSingle();
    int precision = 0;

    // The key decides which saved reading supplies the target unit and how many decimals the limit
    // keeps.
    switch (parameter->KeyValue) {
        case PelagonCoreKey::LowTemperatureAlarmLimit.Value():
        case PelagonCoreKey::HighTemperatureAlarmLimit.Value(): {
            const auto temperature = response.GetValue<PM::TemperatureModel>(PelagonCoreKey::Temperature);
            const auto fluid = temperature ? temperature->FluidTemperature() : nullptr;
            // The limit follows the fluid sensor's unit, so that it can be compared with the
            // reading. When the units match or the sensor's is unknown, the value stays and is
            // named by its own unit.
            if (fluid && fluid->Unit && *fluid->Unit != u) {
                alarm.Unit = PM::PelagonHelper::HumanizeTemperatureUnit(*fluid->Unit);
                v = PM::ConversionHelper::ConvertTemperature(v, u, *fluid->Unit).value_or(v);
            } else {
                alarm.Unit = NameOr(PM::PelagonHelper::TempuratureUnitIndex_Names, u);
            }
            precision = 1;
            break;
        }
        case PelagonCoreKey::LowFlowAlarmLimit.Value():
        case PelagonCoreKey::HighFlowAlarmLimit.Value():
        case PelagonCoreKey::NoUsageAlarmLimit.Value():
        case PelagonCoreKey::LeakAlarmLimit.Value(): {
            // Several flow rates may be saved under the one key, so the search runs until it meets
            // the model of channel 0.
            std::shared_ptr<PM::FlowRateModel> flowRate;
            for (const auto& saved : response.SavedValues(PelagonCoreKey::FlowRate)) {
                auto model = std::dynamic_pointer_cast<PM::FlowRateModel>(saved);
                if (model && model->ChannelId() == uint8_t{0}) {
                    flowRate = std::move(model);
                    break;
                }
            }
            // Without the channel-0 rate the unit has no source: value and unit stay.
            if (flowRate) {
                if (flowRate->Unit() && *flowRate->Unit() != u)
                    v = static_cast<float>(PM::ConversionHelper::ConvertFlowRate(v, u, *flowRate->Unit()));
                alarm.Unit = flowRate->UnitName();
            }
            precision = 2;
            break;
        }
        case PelagonCoreKey::LowPressureAlarmLimit.Value():
        case PelagonCoreKey::HighPressureAlarmLimit.Value(): {
            const auto type = response.GetValue<PM::QuorinFunctionalTypeModel>(PM::QuorinFunctionalTypeModel::Key);
            // Without a known pressure sensor the value and the alarm's unit stay as they are, but
            // the limit is still rounded and stored.
            if (type && type->HasPressureSensor()) {
                const auto pressure = response.GetValue<PM::PressureModel>(PelagonCoreKey::Pressure);
                if (pressure) {
                    const auto& channels = pressure->Channels();
                    const uint16_t unit =
                        channels.empty() || !channels.front()->Unit ? uint16_t{0} : *channels.front()->Unit;
                    v = static_cast<float>(PM::ConversionHelper::ConvertPressure(v, 0, unit).value_or(v));
                    alarm.Unit = NameOr(PM::PelagonDataModel::PressureUnitNames(), unit);
                } else {
                    // Nothing to convert to: the value as sent, named by its own unit.
                    alarm.Unit = NameOr(PM::PelagonDataModel::PressureUnitNames(), u);
                }
            }
            precision = 4;
            break;
        }
        case PelagonCoreKey::ReverseTotalAlarmLimit.Value(): {
            // The first saved totalizer sets the unit. Conversion goes through liters, from the
            // limit's unit and then to the totalizer's.
            const auto totalizers = response.SavedValues(PelagonCoreKey::FlowTotalizer);
            const auto totalizer =
                totalizers.empty() ? nullptr : std::dynamic_pointer_cast<PM::FlowTotalizerModel>(totalizers.front());
            const auto unit = totalizer ? totalizer->UnitOfMeasure() : std::nullopt;
            if (unit && *unit != u) {
                v = static_cast<float>(
                    PM::ConversionHelper::ConvertFromLiters(*unit, PM::ConversionHelper::ConvertToLiters(u, v)));
                alarm.Unit = NameOr(PM::PelagonDataModel::VolumeUnitNames(), static_cast<uint16_t>(*unit));
            } else {
                alarm.Unit = NameOr(PM::PelagonDataModel::VolumeUnitNames(), u);
            }
            precision = 2;
            break;
        }
        default: return;
    }

    // Rounding comes after conversion, so the stored limit has the number of places that
    // `Decimals` announces. Each call sets one side and leaves the other as it was.
    const float limit = RoundDecimal(v, precision);
    if (high)
        alarm.HighLimit = limit;
    else
        alarm.LowLimit = limit;
    alarm.Decimals = precision;
}

}  // namespace Varnok::Ostrel::Mapping
