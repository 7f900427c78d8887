/*
 * Decodes a meter's alarm parameters into optional fields and derives lists, flags and texts from
 * them. The status model collects one Alarm per parameter, or per usable item of a JSON list, and
 * ActiveAlarms filters that list. The configuration model holds a single alarm's settings and can
 * add its key to a read request. The icon model turns a bit mask into enum members, those into
 * descriptions, and these into one joined text. A field stays absent when the data lacks it, and
 * the derived values keep "absent" apart from zero or empty. VisitProperties reports the results
 * by name, after the base class's own.
 */
#include "programming/AlarmDriverModels.hpp"

#include <algorithm>

#include <fmt/format.h>

#include <nlohmann/json.hpp>

#include "core/Exceptions.hpp"
#include "core/text/JsonText.hpp"
#include "domain/extensions/EnumExtensions.hpp"
#include "platform/protocol/PelagonSubKeys.hpp"
#include "programming/ProgrammingJsonParseException.hpp"
#include "programming/endpoint/JsonParser.hpp"

namespace Varnok::Ostrel::Domain::Model::Pelagon::Data {

using Varnok::Pelagon::AlarmDriverConfigurationSubKey;
using Varnok::Pelagon::AlarmDriverStatusSubKey;
using Varnok::Pelagon::Model::PropertyVisitor;
using Varnok::Pelagon::Model::ToProperty;

namespace {

// A case label beside the AlarmDriverStatusSubKey values in Alarm's constructor, so it must differ
// from each of them or the switch does not compile.
constexpr uint16_t DisplayStateSubKey = 7;

// The sub-key's first byte or u32; absent when the list lacks it or it is empty.
std::optional<uint8_t> ByteOf(const Varnok::Pelagon::PelagonParameterList& subKeys,
                              const Varnok::Pelagon::PelagonKey& key) {
    // Neither this helper nor UInt32Of rewinds the value: ProcessParameter reads a sub-key at most
    // once, from a list it has just extracted.
    const auto value = subKeys[key];
    if (!value) return std::nullopt;
    return static_cast<uint8_t>(value->ReadByte());
}

std::optional<uint32_t> UInt32Of(const Varnok::Pelagon::PelagonParameterList& subKeys,
                                 const Varnok::Pelagon::PelagonKey& key) {
    const auto value = subKeys[key];
    if (!value) return std::nullopt;
    return value->ReadUInt32();
}

}  // namespace

// ---- AlarmDriverStatusModel ----

AlarmDriverStatusModel::Alarm::Alarm(const ParameterPtr& parameter) {
    // Without data each field stays absent. AddAlarm still appends such an alarm, but with no
    // Configuration it is not enabled and so never shows up in ActiveAlarms.
    if (!parameter || !parameter->Data) return;
    for (const auto& entry : parameter->ExtractSubKeys()) {
        // An empty entry is passed over, so its field stays absent instead of being read from a
        // stream with no bytes.
        if (!entry || !entry->HasData()) continue;
        auto& s = *entry->Data;
        s.SeekToBeginning();
        // Entries may come in any order. When a sub-key is repeated, the last one with data wins,
        // and unknown sub-keys are ignored.
        switch (entry->KeyValue) {
            case AlarmDriverStatusSubKey::AlarmIndex.Value(): AlarmIndex = static_cast<uint8_t>(s.ReadByte()); break;
            case AlarmDriverStatusSubKey::Configuration.Value():
                Configuration = static_cast<uint8_t>(s.ReadByte());
                break;
            case AlarmDriverStatusSubKey::State.Value(): State = static_cast<uint8_t>(s.ReadByte()); break;
            case AlarmDriverStatusSubKey::DebounceCounter.Value(): DebounceCounter = s.ReadUInt32(); break;
            case AlarmDriverStatusSubKey::ActiveCounter.Value(): ActiveCounter = s.ReadUInt32(); break;
            case AlarmDriverStatusSubKey::ClearCounter.Value(): ClearCounter = s.ReadUInt32(); break;
            case DisplayStateSubKey: DisplayState = static_cast<uint8_t>(s.ReadByte()); break;
            default: break;
        }
    }
}

std::optional<std::string> AlarmDriverStatusModel::Alarm::AlarmName() const {
    const auto& names = Programming::AlarmNames::AlarmValueNames();
    const auto found = names.find(AlarmIndex.value_or(0));
    if (found == names.end()) return std::nullopt;
    return found->second;
}

AlarmDriverStatusModel& AlarmDriverStatusModel::AddAlarm(const ParameterPtr& parameter) {
    // Built in place by the explicit Alarm constructor; a null parameter here appends an alarm
    // with no fields, which is why ProcessParameter checks for null first.
    Alarms.emplace_back(parameter);
    return *this;
}

AlarmDriverStatusModel& AlarmDriverStatusModel::AddAlarm(const Alarm& alarm) {
    Alarms.push_back(alarm);
    return *this;
}

std::shared_ptr<AlarmDriverStatusModel> AlarmDriverStatusModel::FromJsonString(const std::string& json) {
    auto model = std::make_shared<AlarmDriverStatusModel>();
    // The model counts as invalid while it is being filled. A throw before the end leaves without
    // returning it, so a caller only receives a completed model.
    model->SetIsValid(false);
    const auto root = Varnok::Text::ParseJson<nlohmann::ordered_json>(json);
    const auto* data = Varnok::Text::JsonMember(root, "Data");
    if (data == nullptr) throw KeyNotFoundException("The given key was not present in the dictionary.");
    ParseAlarms(*data, *model);
    model->SetIsValid(true);
    return model;
}

// Alarms are appended as the loop goes: if the third item is bad, the first two are already in the
// model. FromJsonString drops its model then, but a direct caller keeps the partial list.
void AlarmDriverStatusModel::ParseAlarms(const nlohmann::ordered_json& array, AlarmDriverStatusModel& model) {
    if (!array.is_array())
        throw InvalidOperationException(fmt::format(
            "The requested operation requires an element of type 'Array', but the target element has type '{}'.",
            array.type_name()));
    for (const auto& element : array) {
        try {
            const auto [name, enabled] = Programmers::JsonParser::ParseAlarm(element);
            // This tests whether the enabled flag is present, not whether it is true. An item with
            // the flag false goes on and gets Configuration 0; one without a name or flag is
            // skipped before its name or "Value" is checked.
            if (!name || !enabled) continue;
            const auto& names = Programming::AlarmNames::AlarmNamesValue();
            const auto index = names.find(*name);
            if (index == names.end())
                throw KeyNotFoundException(fmt::format("The given key '{}' was not present in the dictionary.", *name));
            const auto* value = Varnok::Text::JsonMember(element, "Value");
            // The screen's items carry the flag inside their value object.
            if (value != nullptr && value->is_object()) value = Varnok::Text::JsonMember(*value, "Value");
            // Null means that "Value" is missing either on the item or inside its value object.
            // Both {"Value": true} and {"Value": {"Value": true}} get past this point with the
            // same flag.
            if (value == nullptr) throw KeyNotFoundException("The given key was not present in the dictionary.");
            if (!value->is_boolean())
                throw InvalidOperationException(fmt::format(
                    "The requested operation requires an element of type 'Boolean', but the target element has "
                    "type '{}'.",
                    value->type_name()));
            Alarm alarm;
            alarm.AlarmIndex = index->second;
            // Both states count as raised in ActiveAlarms, so for alarms read from JSON only the
            // enabled flag decides whether they are listed there.
            alarm.State = static_cast<uint8_t>(value->get<bool>() ? States::WaitingToClear : States::Active);
            alarm.Configuration = *enabled ? 1 : 0;
            model.AddAlarm(alarm);
        } catch (...) {
            // The lookups and type checks above throw inside the try, so their errors arrive here
            // too and leave as one exception type, with the failing item and the original
            // exception attached.
            throw ProgrammingJsonParseException("Deserializing alarms", element, std::current_exception());
        }
    }
}

std::vector<AlarmDriverStatusModel::Alarm> AlarmDriverStatusModel::ActiveAlarms() const {
    std::vector<Alarm> active;
    for (const auto& alarm : Alarms) {
        // An absent State compares unequal to both values, so an alarm that reported none is not
        // raised. Inactive (0) and Triggered (1) do not count either.
        const bool raised = alarm.State == static_cast<uint8_t>(States::Active) ||
                            alarm.State == static_cast<uint8_t>(States::WaitingToClear);
        if (alarm.Enabled() && raised) active.push_back(alarm);
    }
    return active;
}

void AlarmDriverStatusModel::ProcessParameter(const ParameterPtr& parameter) {
    if (parameter) AddAlarm(parameter);
}

void AlarmDriverStatusModel::Process(const PacketPtr& packet) { ProcessEveryParameter(packet); }

// Only the summary flag is added; this override does not visit the single alarms.
void AlarmDriverStatusModel::VisitProperties(const PropertyVisitor& visit) const {
    PelagonData::VisitProperties(visit);
    visit("HasActiveAlarms", ToProperty(HasActiveAlarms()));
}

// ---- AlarmDriverConfigurationModel ----

void AlarmDriverConfigurationModel::SetEnabled(bool value) {
    if (!Configuration) return;
    // The complement is an int with its high bits set, but the AND with a byte stays within 0 to
    // 255, so the cast loses nothing: 0x07 becomes 0x06 when disabled, and 0x06 becomes 0x07 when
    // enabled.
    Configuration = static_cast<uint8_t>(value ? (*Configuration | 0x01) : (*Configuration & ~0x01));
}

bool AlarmDriverConfigurationModel::AppendPreprogramReadBuilder(Varnok::Pelagon::PelagonPacketBuilder& builder,
                                                                Options) {
    // The key goes in without a value, which makes it a read request; the options play no part.
    builder.Parameters.Add(Key);
    return true;
}

bool AlarmDriverConfigurationModel::AppendProgramBuilder(Varnok::Pelagon::PelagonPacketBuilder&, Options) {
    throw NotSupportedException("The alarm configuration is written by the programming model's alarm writer.");
}

void AlarmDriverConfigurationModel::ProcessParameter(const ParameterPtr& parameter) {
    if (!parameter) return;
    if (parameter->Data) {
        // Extraction starts at the value's current position, so a value that was already read must
        // be rewound or its sub-keys would be missed.
        parameter->Data->SeekToBeginning();
        const auto subKeys = parameter->ExtractSubKeys();
        AlarmIndex = ByteOf(subKeys, AlarmDriverConfigurationSubKey::AlarmIndex);
        Configuration = ByteOf(subKeys, AlarmDriverConfigurationSubKey::Configuration);
        DebounceDuration = UInt32Of(subKeys, AlarmDriverConfigurationSubKey::DebounceDuration);
        // Enabled() tests the Configuration assigned just above, so this must come after it. For a
        // disabled alarm a clear duration in the data is ignored, and one from an earlier
        // parameter is reset to absent.
        ClearDebounce =
            Enabled() ? UInt32Of(subKeys, AlarmDriverConfigurationSubKey::ClearDuration) : std::optional<uint32_t>();
    }
    PelagonData::ProcessParameter(parameter);
}

void AlarmDriverConfigurationModel::VisitProperties(const PropertyVisitor& visit) const {
    PelagonData::VisitProperties(visit);
    visit("AlarmIndex", ToProperty(AlarmIndex));
    visit("Configuration", ToProperty(Configuration));
    visit("DebounceDuration", ToProperty(DebounceDuration));
    visit("ClearDebounce", ToProperty(ClearDebounce));
    visit("Enabled", ToProperty(Enabled()));
}

// ---- DisplayActiveAlarmIconsModel ----

void DisplayActiveAlarmIconsModel::ProcessParameter(const ParameterPtr& parameter) {
    // A parameter without data leaves the earlier mask in place but is still passed to the base
    // class.
    if (parameter && parameter->HasData()) {
        parameter->Data->SeekToBeginning();
        ActiveAlarmsRaw = parameter->Data->ReadUInt32();
    }
    PelagonData::ProcessParameter(parameter);
}

std::optional<std::vector<DisplayActiveAlarmIconsModel::Statuses>> DisplayActiveAlarmIconsModel::ActiveAlarmList()
    const {
    if (!ActiveAlarmsRaw) return std::nullopt;
    // The members are 16 bits wide, so the upper half of the raw value is cut off. Raw 0x00010015
    // leaves 0x0015: OK (1), Reverse Flow (4) and Leak (16), of which the list keeps the last two.
    const auto lit = static_cast<uint16_t>(*ActiveAlarmsRaw & 0xFFFF);
    std::vector<Statuses> list;
    for (const auto& entry : EnumNames<Statuses>::Entries) {
        const auto bits = static_cast<uint16_t>(entry.Value);
        // None has no bits, so the mask test alone would match it for any value; OK is left out
        // even when its bit is set.
        if (entry.Value == Statuses::None || entry.Value == Statuses::Ok || (lit & bits) != bits) continue;
        list.push_back(entry.Value);
    }
    std::sort(list.begin(), list.end());
    return list;
}

std::optional<std::vector<std::string>> DisplayActiveAlarmIconsModel::ActiveAlarmDescriptions() const {
    const auto list = ActiveAlarmList();
    if (!list) return std::nullopt;
    std::vector<std::string> descriptions;
    for (const auto status : *list) descriptions.push_back(Extensions::GetDescription(status).value_or(""));
    return descriptions;
}

std::optional<std::string> DisplayActiveAlarmIconsModel::ActiveAlarmsString() const {
    auto descriptions = ActiveAlarmDescriptions();
    if (!descriptions) return std::nullopt;
    // Sorted by text, not by bit: Reverse Flow (4) and Leak (16) give "Leak, Reverse Flow". A mask
    // with no alarm bits gives an empty string, while a missing mask gives no value.
    std::sort(descriptions->begin(), descriptions->end());
    return fmt::format("{}", fmt::join(*descriptions, ", "));
}

void DisplayActiveAlarmIconsModel::VisitProperties(const PropertyVisitor& visit) const {
    PelagonData::VisitProperties(visit);
    visit("ActiveAlarmsRaw", ToProperty(ActiveAlarmsRaw));
    visit("ActiveAlarmsString", ToProperty(ActiveAlarmsString()));
}

}  // namespace Varnok::Ostrel::Domain::Model::Pelagon::Data
