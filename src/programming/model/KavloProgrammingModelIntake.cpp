// The edited programming screen of an electronic meter, as the front end
// sends it back, into a new model: alarms, encoder settings, screens and the
// output settings.
#include <exception>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <fmt/format.h>

#include <nlohmann/json.hpp>
#include "core/Exceptions.hpp"

#include "core/text/JsonText.hpp"
#include "core/text/StringExtensions.hpp"
#include "domain/json/JsonExtensions.hpp"
#include "domain/vocabulary/ParameterIds.hpp"
#include "platform/model/ThresholdModels.hpp"
#include "platform/model/Units.hpp"
#include "programming/OutputModels.hpp"
#include "programming/ProgrammingJsonParseException.hpp"
#include "programming/endpoint/TeskarProgrammer.hpp"
#include "programming/model/KavloProgrammingModel.hpp"
#include "programming/model/PulseOutputConfigurationModel.hpp"

namespace Varnok::Ostrel::Domain::Model::Pelagon {

using Data::AnalogOutputScalingMaximumMeasurementModel;
using Data::PulseOutputConfigurationModel;
using Varnok::Ostrel::ParameterIds;
using Varnok::Ostrel::ViewModel::AlarmWithDurationData;
using Varnok::Pelagon::Model::PressureThresholdHighModel;
using Varnok::Pelagon::Model::PressureThresholdLowModel;
using Varnok::Pelagon::Model::VolumeUnit;

using JsonElement = KavloProgrammingModel::JsonElement;

namespace {

// Compared in ParseAlarm with the ids that AlarmNamesValue gives, so both must agree with that
// map. These two alarms also have limits to store.
constexpr std::uint8_t TemperatureAlarm = 1;
constexpr std::uint8_t PressureAlarm = 8;

using Varnok::Text::JsonMember;

// The sections share one mixed item list, and each section parser picks its items with this test.
// An entry that is not an object is passed over rather than failing the intake.
bool HasParameterType(const JsonElement& item, std::string_view type) {
    return item.is_object() && JsonExtensions::GetString(item, "ParameterType") == type;
}

// A value and its unit code, from an object like {"Value": 2.5, "Unit": {"UnitCode": 1}}.
struct UnitValue {
    // Value is empty when the item gave no number, and callers then ignore the unit as well.
    // UnitCode can be empty beside a filled Value.
    std::optional<float> Value;
    std::optional<std::uint16_t> UnitCode;
};

// Both fields stay empty when the member is missing or null. A "LowValue" of {"Value": 2.5}
// without a unit gives 2.5 and an empty UnitCode.
UnitValue ReadUnitValue(const JsonElement& item, std::string_view member) {
    UnitValue result;
    const auto* value = JsonMember(item, member);
    if (value == nullptr || value->is_null()) return result;
    result.Value = JsonExtensions::GetValueAsFloat(*value, "Value");
    if (const auto* unit = JsonMember(*value, "Unit"); unit != nullptr && !unit->is_null())
        result.UnitCode = JsonExtensions::GetValueAsUInt16(*unit, "UnitCode");
    return result;
}

// Reads the number nested two levels deep, as in {"Value": {"Value": 60}}, which gives 60.
// ParseAlarm takes it as the alarm's duration, ParseOthers as the unit of measure.
std::optional<std::uint32_t> ReadValueUInt32(const JsonElement& item) {
    const auto* value = JsonMember(item, "Value");
    if (value == nullptr || value->is_null()) return std::nullopt;
    return JsonExtensions::GetValueAsUInt32(*value, "Value");
}

// Skips an item without a name or without a boolean "Enabled", but throws on a name the alarm map
// lacks. Enabling and duration go into the model's Alarms entry; the temperature and pressure
// alarms also set their own flags and limits.
void ParseAlarm(const JsonElement& item, KavloProgrammingModel& model) {
    const auto name = JsonExtensions::GetString(item, "Name");
    const auto* enabledMember = JsonMember(item, "Enabled");
    if (!name || enabledMember == nullptr || !enabledMember->is_boolean()) return;
    const bool enabled = enabledMember->get<bool>();

    const auto& ids = KavloProgrammingModel::AlarmNamesValue();
    const auto id = ids.find(*name);
    if (id == ids.end()) throw KeyNotFoundException(fmt::format("Unknown alarm \"{}\"", *name));
    const std::uint8_t alarm = id->second;
    if (alarm == TemperatureAlarm) model.TemperatureAlarmEnabled = enabled;
    if (alarm == PressureAlarm) model.PressureAlarmEnabled = enabled;

    const auto duration = ReadValueUInt32(item);
    const auto low = ReadUnitValue(item, "LowValue");
    // A limit counts when it has a number; a unit alone changes nothing.
    if (low.Value) {
        if (alarm == TemperatureAlarm) {
            model.TemperatureThresholdLow = static_cast<double>(*low.Value);
            model.TemperatureThresholdLow_unit = low.UnitCode;
        } else if (alarm == PressureAlarm) {
            // Pressure limits become key models in PelagonValues, where AddKeyValue refuses a key
            // already stored. A second pressure item with a low limit therefore fails the intake,
            // whereas a second temperature item overwrites the plain fields.
            model.AddKeyValue<PressureThresholdLowModel>(low.UnitCode, low.Value);
        }
    }
    const auto high = ReadUnitValue(item, "HighValue");
    if (high.Value) {
        if (alarm == TemperatureAlarm) {
            model.TemperatureThresholdHigh = static_cast<double>(*high.Value);
            model.TemperatureThresholdHigh_unit = high.UnitCode;
        } else if (alarm == PressureAlarm) {
            model.AddKeyValue<PressureThresholdHighModel>(high.UnitCode, high.Value);
        }
    }
    // Set replaces an entry with the same id, so the last item for an alarm decides its entry. The
    // duration stays empty when the item had none.
    model.Alarms.Set(alarm, AlarmWithDurationData(*name, enabled, alarm, duration));
}

// A number, or integer text.
std::int32_t SelectedValue(const JsonElement& value) {
    // The text "12" and the number 12 both give 12. The values 12.5 and true fail the integer test
    // below with FormatException.
    if (value.is_string()) {
        const auto number = StringExtensions::ToInt32(value.get<std::string>());
        if (!number) throw FormatException(fmt::format("\"{}\" is not an integer", value.get<std::string>()));
        return *number;
    }
    if (!value.is_number_integer()) throw FormatException(fmt::format("{} is not an integer", value.dump()));
    // The value is an integer by now but may exceed 32 bits: 3000000000 gives no result here and
    // is reported as out of range.
    const auto number = Varnok::Text::JsonInteger<std::int32_t>(value);
    if (!number) throw FormatException(fmt::format("{} is out of range", value.dump()));
    return *number;
}

void ParseEncoderItem(const JsonElement& item, KavloProgrammingModel& model) {
    const auto* name = JsonMember(item, "Name");
    const auto* value = JsonMember(item, "Value");
    // A setting without a selected value is skipped and not marked as carried, so the program
    // writers leave it alone.
    if (name == nullptr || name->is_null() || value == nullptr || value->is_null()) return;
    const auto* selected = JsonMember(*value, "Value");
    if (selected == nullptr || selected->is_null()) return;
    if (!name->is_string()) throw FormatException("The setting's name is not a text");
    const auto setting = name->get<std::string>();
    KavloProgrammingModel::EncoderJsonToModel()[setting](SelectedValue(*selected), item, model);
    // Marked after the setter has returned, so a setting whose setter throws is not recorded as
    // applied.
    model.CarriedEncoderSettings.insert(setting);
}

// A selection's or a value's "Value" as text, numbers as written.
std::optional<std::string> ValueText(const JsonElement& element) {
    const auto* value = JsonMember(element, "Value");
    if (value == nullptr || value->is_null()) return std::nullopt;
    // Both sides of the flow comparison pass through here, so a chosen 3 matches a selection's
    // "3". The texts must be identical: 3.0 is written "3.0" and does not match 3.
    return value->is_string() ? value->get<std::string>() : value->dump();
}

// Works in three steps: collect the screen items, turn them into name and shown-state entries,
// then replace the model's screens. The "Flow" item is a choice that stands for several screens,
// so it expands to one entry per selection.
void ParseScreenItems(const JsonElement& data, KavloProgrammingModel& model) {
    struct Entry {
        std::string Name;
        bool Enabled;
    };
    // Value points into the parsed document and is valid while that document lives; here that is
    // the length of the call.
    struct ScreenItem {
        std::optional<std::string> Name;
        bool Enabled;
        const JsonElement* Value;
    };
    std::vector<ScreenItem> items;
    for (const auto& item : data) {
        if (!HasParameterType(item, "Screen")) continue;
        items.push_back({JsonExtensions::GetString(item, "Name"), JsonExtensions::GetBool(item, "Enabled", false),
                         JsonMember(item, "Value")});
    }
    // One "Screen" item is enough, even a nameless one. The mark lets ProgramScreens tell an
    // edited table from a request that held no screens.
    if (!items.empty()) model.CarriesScreens = true;

    std::vector<Entry> entries;
    for (const auto& item : items) {
        // A nameless item also differs from "Flow", so it passes this test and is dropped by the
        // second loop.
        if (item.Name != "Flow") continue;
        if (item.Value == nullptr || item.Value->is_null()) throw FormatException("The flow choice has no value");
        const auto* selections = JsonMember(*item.Value, "Selections");
        if (selections == nullptr || !selections->is_array())
            throw FormatException("The flow choice has no selections");
        const auto chosen = ValueText(*item.Value);
        for (const auto& selection : *selections) {
            const auto description = JsonExtensions::GetString(selection, "Description");
            if (!description) throw FormatException("A flow selection has no description");
            // Unchosen selections get an entry too, so they are switched off rather than left as
            // they were. With selections 0 and 1, choice 1 and the item enabled, the first is off
            // and the second on; with the item disabled or no choice, both are off.
            entries.push_back({*description, item.Enabled && chosen && ValueText(selection) == chosen});
        }
    }
    // These follow the flow entries, so a plain item that names the same screen is applied later
    // and wins.
    for (const auto& item : items)
        if (item.Name && *item.Name != "Flow") entries.push_back({*item.Name, item.Enabled});

    const auto& catalogue = KavloProgrammingModel::ScreenLookupByName();
    for (const auto& entry : entries) {
        // A name the catalogue lacks would take the place of screen 0.
        if (!catalogue.ContainsStoredKey(entry.Name))
            throw KeyNotFoundException(fmt::format("Unknown screen \"{}\"", entry.Name));
        auto screen = std::make_shared<Screen>(entry.Name, entry.Enabled);
        // Copied out before the move: the order in which arguments are evaluated is unspecified,
        // so reading the id within the call could go through a pointer already emptied.
        const auto id = screen->Id;
        model.Screens.Set(id, std::move(screen));
    }
}

// The item's "Value"."Value" as a float and its "Value"."Unit"."UnitCode".
UnitValue ItemValue(const JsonElement& item) { return ReadUnitValue(item, "Value"); }

// The unit of measure of the request wins over the item's own unit.
VolumeUnit UnitFor(const UnitValue& value, std::optional<std::uint32_t> unitOfMeasure) {
    // With a request unit of 2 and an item unit of 1 the result is 2; without a request unit it is
    // 1, and with neither it is 0.
    const std::uint32_t unit = unitOfMeasure ? *unitOfMeasure : value.UnitCode.value_or(0);
    // An item's own code has 16 bits, so this stops a request unit from 65536 upwards.
    if (unit > 0xFFFF) throw FormatException(fmt::format("Unit {} is out of range", unit));
    return static_cast<VolumeUnit>(unit);
}

// The pulse count and the pulse width arrive as separate items but belong in one stored model.
// Creating it afresh for the second would fail on the key already stored.
std::shared_ptr<PulseOutputConfigurationModel> PulseOutputs(KavloProgrammingModel& model) {
    if (auto stored = model.GetValue<PulseOutputConfigurationModel>(PulseOutputConfigurationModel::Key)) return stored;
    return model.AddKeyValue<PulseOutputConfigurationModel>();
}

// Gives nothing when the size is absent or null. The converter takes an object and a member name,
// so the bare value is wrapped in a small object first.
std::optional<std::uint16_t> MeterSizeOf(const KavloProgrammingModel::ExtraDataDictionary& extra) {
    const auto found = extra.find("MeterSize");
    if (found == extra.end() || found->second.is_null()) return std::nullopt;
    JsonElement holder = JsonElement::object();
    holder["MeterSize"] = found->second;
    return JsonExtensions::GetValueAsUInt16(holder, "MeterSize");
}

}  // namespace

void KavloProgrammingModel::ParseAlarms(const JsonElement& data, KavloProgrammingModel& model) {
    for (const auto& item : data) {
        if (!HasParameterType(item, "Alarm")) continue;
        // The try sits inside the loop so that the error can carry the very item that failed, with
        // the cause attached.
        try {
            ParseAlarm(item, model);
        } catch (const std::exception&) {
            throw ProgrammingJsonParseException("Deserializing Alarms", item, std::current_exception());
        }
    }
}

void KavloProgrammingModel::ParseEncoder(const JsonElement& data, KavloProgrammingModel& model) {
    for (const auto& item : data) {
        if (!HasParameterType(item, "Encoder")) continue;
        try {
            ParseEncoderItem(item, model);
        } catch (const std::exception&) {
            throw ProgrammingJsonParseException("Deserializing Encoder", item, std::current_exception());
        }
    }
}

void KavloProgrammingModel::ParseScreens(const JsonElement& data, KavloProgrammingModel& model) {
    // One try covers the whole section, because the entries are gathered from the full list before
    // any is applied. The error therefore carries the whole data, not one item.
    try {
        ParseScreenItems(data, model);
    } catch (const std::exception&) {
        throw ProgrammingJsonParseException("Deserializing Screens", data, std::current_exception());
    }
}

// Finds its items by "Id" instead of "ParameterType" and stores the analog maximum, the pulse
// count and the pulse width. The count must be handled before the width, which is set with the
// help of it.
void KavloProgrammingModel::ParseOthers(const JsonElement& data, const ExtraDataDictionary& extra,
                                        KavloProgrammingModel& model) {
    std::map<std::string, const JsonElement*> byId;
    for (const auto& item : data) {
        if (!item.is_object()) continue;
        const auto id = JsonExtensions::GetString(item, "Id");
        if (!id) continue;
        // Covers items of any section and runs before the early return below, so two items with
        // the same id fail even a request without output settings.
        if (!byId.emplace(*id, &item).second)
            throw ArgumentException(fmt::format("An item with the same key has already been added. Key: {}", *id));
    }
    const auto find = [&byId](std::string_view id) -> const JsonElement* {
        const auto found = byId.find(std::string(id));
        return found == byId.end() ? nullptr : found->second;
    };
    const auto* maximum = find(ParameterIds::Meter420MaxMeasurement);
    const auto* pulses = find(ParameterIds::MeterScaledUnscaledPulses);
    const auto* width = find(ParameterIds::MeterScaledPulseWidth);
    // Leaves before the unit is looked up, so a request without output settings need not hold a
    // unit of volume item.
    if (maximum == nullptr && pulses == nullptr && width == nullptr) return;

    const auto* unitItem = find(ParameterIds::UnitOfVolume);
    if (unitItem == nullptr) throw KeyNotFoundException("The outputs need the unit of measure");
    // The item must exist, but its value may be missing; UnitFor then falls back to the unit of
    // the output item itself.
    const auto unitOfMeasure = ReadValueUInt32(*unitItem);

    if (maximum != nullptr) {
        const auto value = ItemValue(*maximum);
        // Without a number no model is stored, so the item leaves no trace on the model.
        if (value.Value) {
            const auto unit = UnitFor(value, unitOfMeasure);
            const auto output = model.AddKeyValue<AnalogOutputScalingMaximumMeasurementModel>();
            output->SetMaximumMeasurement(*value.Value, unit);
            output->ExtraData.insert_or_assign("Unit", unit);
        }
    }
    if (pulses != nullptr) {
        const auto value = ItemValue(*pulses);
        if (value.Value) {
            const auto unit = UnitFor(value, unitOfMeasure);
            const auto outputs = PulseOutputs(model);
            outputs->ExtraData.insert_or_assign("Unit", unit);
            // Reuses a scaled channel if the model has one. Otherwise a new channel gets its
            // functional type before it is added, and the width step below asks the same model for
            // it.
            auto channel = outputs->ScaledChannel();
            if (!channel) {
                channel = std::make_shared<PulseOutputConfigurationModel::Channel>();
                channel->OutputFunctionalType =
                    static_cast<std::uint8_t>(PulseOutputConfigurationModel::FunctionalTypes::ScaledPulse);
                outputs->AddChannel(channel);
            }
            channel->SetNumberOfPulses(*value.Value);
        }
    }
    if (width != nullptr) {
        const auto meterSize = MeterSizeOf(extra);
        // Tested before the width's own value, so a width item without a number still fails when
        // ExtraData has no usable size.
        if (!meterSize) throw ProgrammingJsonParseException("PulseWidth requires MeterSize");
        const auto value = ItemValue(*width);
        // Leaves the whole method, which is harmless while the width comes last; a step added
        // below this block would be skipped.
        if (!value.Value) return;
        const auto unit = UnitFor(value, unitOfMeasure);
        const auto outputs = PulseOutputs(model);
        const auto channel = outputs->ScaledChannel();
        // A missing channel and a channel without a pulse count both end as an empty value, so the
        // throw below also guards the channel pointer used after it.
        const auto numberOfPulses = channel ? channel->NumberOfPulses() : std::nullopt;
        if (!numberOfPulses) throw ProgrammingJsonParseException("PulseWidth requires NumberOfPulses");
        channel->SetPulseWidth(*value.Value, *numberOfPulses,
                               static_cast<Varnok::Pelagon::Model::MeterSize>(*meterSize), unit);
    }
}

// Checks the document's frame, then runs the section parsers over the same "Data" list, all
// writing to one model. Any exception destroys that model, so a caller does not receive
// half-applied settings.
std::unique_ptr<KavloProgrammingModel> KavloProgrammingModel::FromJsonString(std::string_view json) {
    auto model = std::make_unique<KavloProgrammingModel>();
    // The constructor marks a model valid, so the mark is taken back until the sections have been
    // read.
    model->SetIsValid(false);
    try {
        const auto root = Varnok::Text::ParseJson<nlohmann::ordered_json>(json);
        if (!root.is_object()) throw InvalidOperationException("The programming document is not an object");
        const auto* data = JsonMember(root, "Data");
        // Both "Data" and "ExtraData" must be present, though they may be empty: [] and {} give a
        // valid model in its constructed state, which carries nothing.
        if (data == nullptr) throw KeyNotFoundException("The programming document has no \"Data\"");
        if (!data->is_array()) throw InvalidOperationException("\"Data\" is not an array");
        const auto* extraData = JsonMember(root, "ExtraData");
        if (extraData == nullptr) throw KeyNotFoundException("The programming document has no \"ExtraData\"");
        if (!extraData->is_object()) throw InvalidOperationException("\"ExtraData\" is not an object");
        ExtraDataDictionary extra;
        for (const auto& [name, value] : extraData->items()) extra.insert_or_assign(name, value);

        ParseAlarms(*data, *model);
        ParseEncoder(*data, *model);
        ParseScreens(*data, *model);
        ParseOthers(*data, extra, *model);
        // The endpoint settings: each item whose id the endpoint programmer maps.
        Programmers::TeskarProgrammer endpoint;
        // Sees the full list again, including items the sections above have already used.
        for (const auto& item : *data) endpoint.Parse(item, *model);
    } catch (const ProgrammingJsonParseException&) {
        // Passed on unchanged, since it already names the section or the missing input; this
        // handler must come before the general one to keep that text.
        throw;
    } catch (const std::exception&) {
        // Catches what no section has wrapped, such as malformed JSON, a missing "Data" or a
        // repeated id in ParseOthers, and keeps the cause.
        throw ProgrammingJsonParseException("Enumerating top-level sections", std::current_exception());
    }
    model->SetIsValid(true);
    return model;
}

}  // namespace Varnok::Ostrel::Domain::Model::Pelagon
