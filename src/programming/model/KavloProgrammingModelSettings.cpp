// The builders of the alarm items and the setters of the encoder settings.
#include <cmath>
#include <limits>

#include <fmt/format.h>

#include "core/Exceptions.hpp"
#include "domain/json/JsonExtensions.hpp"
#include "domain/vocabulary/AlarmNames.hpp"
#include "domain/vocabulary/Vocabularies.hpp"
#include "platform/model/ConversionHelper.hpp"
#include "platform/model/PelagonHelper.hpp"
#include "platform/model/SecurityLockModels.hpp"
#include "platform/model/ThreeWireModels.hpp"
#include "programming/OutputModels.hpp"
#include "programming/model/KavloProgrammingModel.hpp"

namespace Varnok::Ostrel::Domain::Model::Pelagon {

using Data::HighTemperatureAlarmLimitModel;
using Data::LowTemperatureAlarmLimitModel;
using Varnok::Ostrel::InputMasks;
using Varnok::Ostrel::Programming::AlarmKey;
using Varnok::Ostrel::ViewModel::AlarmWithDurationData;
using Varnok::Ostrel::ViewModel::ProgrammableItem;
using Varnok::Ostrel::ViewModel::ProgrammableItemParameterType;
using Varnok::Ostrel::ViewModel::ProgrammableItemSelection;
using Varnok::Ostrel::ViewModel::ProgrammableItemUnit;
using Varnok::Ostrel::ViewModel::ProgrammableItemValue;
using Varnok::Pelagon::PelagonCoreKey;
using Varnok::Pelagon::PelagonExtendedKey;
using Varnok::Pelagon::Model::ConversionHelper;
using Varnok::Pelagon::Model::PelagonHelper;
using Varnok::Pelagon::Model::PressureChannelModel;
using Varnok::Pelagon::Model::PressureModel;
using Varnok::Pelagon::Model::PressureThresholdModel;
using Varnok::Pelagon::Model::SecurityLockedKeysModel;
using Varnok::Pelagon::Model::TemperatureChannelModel;
using Varnok::Pelagon::Model::TemperatureModel;
using Varnok::Pelagon::Model::ThreeWireChannelModel;
using Varnok::Pelagon::Model::ThreeWireModel;

namespace {

// Seconds in a day; a double, so the whole-day division in DurationItem casts it back to an
// integer first.
constexpr double SecondsPerDay = 86400;

// Halves go to the even neighbour.
double Round(double value, int decimals) {
    // The scale moves the wanted decimals in front of the point: 0.25 at one decimal becomes 2.5,
    // is rounded to 2 and comes back as 0.2. The tie rule holds under the default floating-point
    // rounding mode, which nearbyint follows.
    const double scale = std::pow(10.0, decimals);
    return std::nearbyint(value * scale) / scale;
}

// Looks the key up in the stored list of locked keys. Without such a list, nothing counts as
// locked.
bool KeyLocked(const KavloProgrammingModel& model, std::uint16_t key) {
    const auto locks = model.Stored<SecurityLockedKeysModel>(PelagonExtendedKey::SecurityLockedKeys);
    return locks && locks->IsLocked(key);
}

// All alarm items share this one lock, that of the alarm driver configuration key; the low and
// high limits carry locks of their own.
bool AlarmsLocked(const KavloProgrammingModel& model) {
    return KeyLocked(model, PelagonExtendedKey::AlarmDriverConfiguration.Value());
}

// The base of all the alarm items: DurationItem starts from it, and the temperature and pressure
// items start from DurationItem. It sets no value or limits, so an alarm built by this alone has
// just its on/off state and its lock.
ProgrammableItem PlainItem(const AlarmWithDurationData& alarm, const KavloProgrammingModel& model) {
    ProgrammableItem item;
    item.Name = alarm.Name;
    item.SetGroupAndOrder(Varnok::Ostrel::Model::GroupAndOrder::Alarms);
    item.Id = KavloProgrammingModel::AlarmIds()[alarm.Key];
    item.ParameterType = ProgrammableItemParameterType::Alarm;
    item.Enabled = alarm.Value;
    item.Locked = AlarmsLocked(model);
    return item;
}

// Adds the alarm's duration to the plain item. Value and the selections are in seconds, while
// DisplayValue is in whole days: 3024000 seconds is shown as 35.
ProgrammableItem DurationItem(const AlarmWithDurationData& alarm, const KavloProgrammingModel& model) {
    auto item = PlainItem(alarm, model);
    auto value = std::make_shared<ProgrammableItemValue<std::uint32_t>>();
    // A missing duration becomes 0, which matches none of the offered selections.
    const std::uint32_t seconds = alarm.Duration.value_or(0);
    value->Value = seconds;
    // Both operands are unsigned integers, so a part of a day is dropped: 100000 seconds gives 1.
    value->DisplayValue = static_cast<std::uint32_t>(seconds / static_cast<std::uint32_t>(SecondsPerDay));
    value->Unit = ProgrammableItemUnit("days", 0);
    // Copied from the item, so locking the alarms locks the duration as well.
    value->Locked = item.Locked;
    std::vector<ProgrammableItemSelection<std::uint32_t>> selections;
    // The selections keep the seconds as their value, so a choice can be compared with Value
    // without conversion.
    for (const auto& entry : KavloProgrammingModel::AlarmDurationDataSource())
        selections.emplace_back(entry.EnumValue, entry.StringValue);
    value->Selections = std::move(selections);
    item.Value = std::move(value);
    return item;
}

// The bounds a limit may take, already converted to the display unit.
struct Limits {
    double Low;
    double High;
};

// What LimitItemValue needs for one limit. The callers fill it with positional braces, so a field
// moved or inserted here must be moved or inserted in both TemperatureItem and PressureItem.
struct LimitValue {
    // Already in the display unit; empty when there is no threshold or it could not be converted,
    // and then shown as 0.
    std::optional<double> Threshold;
    ProgrammableItemUnit Unit;
    Limits Range;
    bool IsHigh;
    std::string_view Mask;
    std::int32_t Decimals;
    bool Locked;
};

std::shared_ptr<ProgrammableItemValue<double>> LimitItemValue(const LimitValue& limit, int valueDecimals) {
    auto value = std::make_shared<ProgrammableItemValue<double>>();
    value->Value = Round(limit.Threshold.value_or(0), valueDecimals);
    value->Unit = limit.Unit;
    value->MinValue = limit.Range.Low;
    value->MaxValue = limit.Range.High;
    // The default is the widest setting: a low limit starts at the bottom of the range, a high
    // limit at the top.
    value->DefaultValue = limit.IsHigh ? limit.Range.High : limit.Range.Low;
    value->Mask = std::string(limit.Mask);
    value->Decimals = limit.Decimals;
    value->Locked = limit.Locked;
    return value;
}

// Gives the threshold in the display unit. A failed conversion yields no value, not the
// unconverted number.
std::optional<double> ToDisplayTemperature(std::optional<double> threshold, std::optional<std::uint16_t> unit,
                                           std::uint16_t displayUnit) {
    // A threshold whose own unit is unknown is passed on as it is, since there is nothing to
    // convert from.
    if (!threshold || !unit || *unit == displayUnit) return threshold;
    const auto converted = ConversionHelper::ConvertTemperature(threshold, *unit, displayUnit);
    return converted ? std::optional<double>(*converted) : std::nullopt;
}

// Adds a low and a high limit to the duration item. Thresholds, bounds and the unit text all use
// the one display unit, so they can be compared with each other.
ProgrammableItem TemperatureItem(const AlarmWithDurationData& alarm, const KavloProgrammingModel& model) {
    auto item = DurationItem(alarm, model);
    // No unit set means 0, Celsius.
    const std::uint16_t displayUnit = model.TemperatureUnit.value_or(0);
    const auto limit = [&](double celsius) {
        return Round(ConversionHelper::ConvertTemperature(celsius, 0, displayUnit).value_or(0), 1);
    };
    // The bounds are written in Celsius, 1 and 60; in Fahrenheit they become 33.8 and 140.
    const Limits range{limit(1), limit(60)};
    const ProgrammableItemUnit unit(PelagonHelper::HumanizeTemperatureUnit(displayUnit), displayUnit);
    // Each temperature limit takes its lock from its own stored model; when that model is absent,
    // the limit is unlocked even if the alarm itself is locked.
    const auto low = model.Stored<LowTemperatureAlarmLimitModel>(PelagonCoreKey::LowTemperatureAlarmLimit);
    const auto high = model.Stored<HighTemperatureAlarmLimitModel>(PelagonCoreKey::HighTemperatureAlarmLimit);
    item.LowValue = LimitItemValue(
        {ToDisplayTemperature(model.TemperatureThresholdLow, model.TemperatureThresholdLow_unit, displayUnit), unit,
         range, false, InputMasks::SingleDecimalPlace, 1, low && low->Locked},
        1);
    item.HighValue = LimitItemValue(
        {ToDisplayTemperature(model.TemperatureThresholdHigh, model.TemperatureThresholdHigh_unit, displayUnit), unit,
         range, true, InputMasks::SingleDecimalPlace, 1, high && high->Locked},
        1);
    return item;
}

// Gives the threshold in the display unit, or nothing when there is no threshold.
std::optional<double> ToDisplayPressure(const PressureThresholdModel* threshold, std::optional<std::uint16_t> unit) {
    if (threshold == nullptr) return std::nullopt;
    // An invalid threshold is shown as stored. Two empty optionals compare equal, so the first
    // unit test keeps two missing units from passing as the same unit.
    if (!threshold->IsValid() || (threshold->Unit && threshold->Unit == unit)) return threshold->Value;
    return ConversionHelper::ConvertPressure(threshold->Value, threshold->Unit, unit);
}

// The one builder that can return no item: a meter without a pressure sensor gets no pressure
// alarm at all.
std::optional<ProgrammableItem> PressureItem(const AlarmWithDurationData& alarm, const KavloProgrammingModel& model) {
    if (!model.HasPressureSensor) return std::nullopt;
    auto item = DurationItem(alarm, model);
    // The first pressure channel decides the display unit and its name. The emptiness test must
    // come before front(), which is undefined on an empty list.
    const auto channel =
        model.Pressure && !model.Pressure->Channels().empty() ? model.Pressure->Channels().front() : nullptr;
    // Without a channel the unit is 0, the one the bounds below are written in.
    const std::optional<std::uint16_t> displayUnit = channel ? channel->Unit : std::optional<std::uint16_t>(0);
    const auto limit = [&](double bar) {
        const auto converted = ConversionHelper::ConvertPressure(bar, 0, displayUnit);
        // Rounding to four decimals first keeps conversion noise from costing a whole unit:
        // 8.99999999 becomes 9 rather than 8, while 14.5038 becomes 14. A failed conversion makes
        // the bound 0.
        return std::trunc(Round(converted.value_or(0), 4));
    };
    const Limits range{limit(1), limit(9)};
    const ProgrammableItemUnit unit(channel ? channel->UnitName() : std::string(), displayUnit.value_or(0));
    // Unlike the temperature limits, the pressure limits take their locks from the list of locked
    // keys, each under its own key.
    item.LowValue = LimitItemValue(
        {ToDisplayPressure(model.PressureThresholdLow().get(), displayUnit), unit, range, false,
         InputMasks::SingleDecimalPlace, 1, KeyLocked(model, PelagonCoreKey::LowPressureAlarmLimit.Value())},
        4);
    item.HighValue = LimitItemValue(
        {ToDisplayPressure(model.PressureThresholdHigh().get(), displayUnit), unit, range, true,
         InputMasks::FourDecimalPlaces, 4, KeyLocked(model, PelagonCoreKey::HighPressureAlarmLimit.Value())},
        4);
    return item;
}

// Values the front end sends for one-byte fields are checked, not cut.
template <class T>
T Narrow(std::int64_t value, std::string_view name) {
    // The comparison is made on the 64-bit value, before the cast could wrap it. For a one-byte
    // field 255 passes, while 256 and -1 throw with the field's name in the message.
    if (value < std::numeric_limits<T>::min() || value > std::numeric_limits<T>::max())
        throw FormatException(fmt::format("{} {} is out of range", name, value));
    return static_cast<T>(value);
}

// Sets the dial count of one encoder channel. The channel is replaced by a new one holding only
// its id and the dial count; other channels of a stored model stay.
void SetDigitsFromEncoder(std::int32_t value, const nlohmann::ordered_json& element, KavloProgrammingModel& model,
                          std::uint8_t defaultChannel) {
    // The element may name its channel; if it does not, the setter's default applies, 0 for the
    // single and 1 for the dual entry. Both numbers are checked before the model is touched, so a
    // value out of range leaves it unchanged.
    const auto channelId =
        Narrow<std::uint8_t>(JsonExtensions::GetValueAsInt(element, "ChannelId").value_or(defaultChannel), "ChannelId");
    const auto dialCount = Narrow<std::uint8_t>(value, "Digits From Encoder");
    auto encoder = model.Stored<ThreeWireModel>(PelagonCoreKey::ThreeWireConfiguration);
    if (!encoder) {
        encoder = std::make_shared<ThreeWireModel>();
        model.PelagonValues.Set(PelagonCoreKey::ThreeWireConfiguration, encoder);
    }
    auto channel = std::make_shared<ThreeWireChannelModel>();
    channel->ChannelId = channelId;
    channel->DialCount = dialCount;
    // The channel map is optional and must exist before it is dereferenced below.
    if (!encoder->Channels) encoder->Channels.emplace();
    (*encoder->Channels)[channelId] = std::move(channel);
}

// Builds a new channel 0 on each call, so the two pressure models in SetPressureUnit do not share
// one channel object.
std::shared_ptr<PressureChannelModel> PressureChannel(std::uint16_t unit) {
    auto channel = std::make_shared<PressureChannelModel>();
    channel->ChannelId = 0;
    channel->Unit = unit;
    return channel;
}

// Records the unit in two places: as a fresh model among the keyed values, holding channel 0
// alone, and in model.Pressure, which PressureItem reads.
void SetPressureUnit(std::int32_t value, KavloProgrammingModel& model) {
    // Only the range is checked here, not whether the code names a known unit.
    const auto unit = Narrow<std::uint16_t>(value, "Pressure Unit");
    auto stored = std::make_shared<PressureModel>();
    stored->AddChannel(PressureChannel(unit));
    model.PelagonValues.Set(PelagonCoreKey::Pressure, stored);
    if (!model.Pressure) model.Pressure = std::make_shared<PressureModel>();
    model.Pressure->AddChannel(PressureChannel(unit));
}

// Gives channels 0 and 1 the same unit and stores them as a new temperature model under the
// temperature key.
void SetTemperatureUnit(std::int32_t value, KavloProgrammingModel& model) {
    const auto unit = Narrow<std::uint16_t>(value, "Temperature Unit");
    std::vector<TemperatureModel::ChannelPtr> channels;
    for (const std::uint8_t id : {0, 1}) {
        auto channel = std::make_shared<TemperatureChannelModel>();
        channel->ChannelId = id;
        channel->Unit = unit;
        channels.push_back(std::move(channel));
    }
    auto stored = std::make_shared<TemperatureModel>();
    stored->SetChannels(std::move(channels));
    model.PelagonValues.Set(PelagonCoreKey::Temperature, stored);
    // TemperatureItem reads this member as its display unit, so items built afterwards show their
    // limits in the new unit.
    model.TemperatureUnit = unit;
}

}  // namespace

// Maps an alarm key to the function that builds its item. The table is made on the first call and
// then shared. Builders return an optional because the pressure alarm may have no item; the
// wrappers below give the other builders that same signature.
const Collections::LazyDictionary<std::uint8_t, KavloProgrammingModel::AlarmItemBuilder>&
KavloProgrammingModel::AlarmsToJsonSerializableObject() {
    static const auto builders = [] {
        const AlarmItemBuilder plain = [](const AlarmWithDurationData& a, const KavloProgrammingModel& m) {
            return std::optional(PlainItem(a, m));
        };
        const AlarmItemBuilder duration = [](const AlarmWithDurationData& a, const KavloProgrammingModel& m) {
            return std::optional(DurationItem(a, m));
        };
        // The table is keyed by the byte value, so the enumerators need an explicit cast.
        const auto key = [](AlarmKey alarm) { return static_cast<std::uint8_t>(alarm); };
        Collections::LazyDictionary<std::uint8_t, AlarmItemBuilder> table;
        table.Add(key(AlarmKey::EmptyPipe), plain);
        table.Add(key(AlarmKey::Temperature), [](const AlarmWithDurationData& a, const KavloProgrammingModel& m) {
            return std::optional(TemperatureItem(a, m));
        });
        table.Add(key(AlarmKey::EndOfLife), plain);
        table.Add(key(AlarmKey::NoUsage), plain);
        table.Add(key(AlarmKey::ReverseFlow), duration);
        table.Add(key(AlarmKey::SuspectedLeak), plain);
        table.Add(key(AlarmKey::ProgramAlert), duration);
        table.Add(key(AlarmKey::MeasurementError), duration);
        table.Add(key(AlarmKey::Pressure), PressureItem);
        table.Add(key(AlarmKey::MaxFlow), duration);
        return table;
    }();
    return builders;
}

// Maps a setting's JSON name to the function that stores its value. Only the two digits setters
// look at the JSON element, for its channel id. The digits, pressure and temperature setters throw
// a FormatException on a value out of range; the others assign it directly.
const Collections::LazyDictionary<std::string, KavloProgrammingModel::EncoderSetter>&
KavloProgrammingModel::EncoderJsonToModel() {
    using Json = nlohmann::ordered_json;
    static const Collections::LazyDictionary<std::string, EncoderSetter> setters{
        {std::string(UnitOfMeasure_name),
         [](std::int32_t v, const Json&, KavloProgrammingModel& m) { m.VolumeUnitOfMeasure = v; }},
        {std::string(BillingUnit_name),
         [](std::int32_t v, const Json&, KavloProgrammingModel& m) { m.BillingUnit = v; }},
        {std::string(DigitsFromEncoder_name),
         [](std::int32_t v, const Json& e, KavloProgrammingModel& m) { SetDigitsFromEncoder(v, e, m, 0); }},
        {std::string(DigitsFromEncoderDual_name),
         [](std::int32_t v, const Json& e, KavloProgrammingModel& m) { SetDigitsFromEncoder(v, e, m, 1); }},
        {std::string(RateOfFlowUnit_name),
         [](std::int32_t v, const Json&, KavloProgrammingModel& m) { m.RateOfFlowVolumeUnit = v; }},
        {std::string(RateOfFlowTime_name),
         [](std::int32_t v, const Json&, KavloProgrammingModel& m) { m.RateOfFlowTimeUnit = v; }},
        {std::string(PressureUnit_name),
         [](std::int32_t v, const Json&, KavloProgrammingModel& m) { SetPressureUnit(v, m); }},
        {std::string(TemperatureUnit_name),
         [](std::int32_t v, const Json&, KavloProgrammingModel& m) { SetTemperatureUnit(v, m); }},
    };
    return setters;
}

}  // namespace Varnok::Ostrel::Domain::Model::Pelagon
