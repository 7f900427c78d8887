/*
 * Decodes the valve's parameters into optional fields and turns these into texts for display. A
 * report is split into sub-keys, and each one present is handed to a model of its own, which
 * rewinds its data and reads its fields. Derived texts are worked out on request from the raw
 * fields, so they follow later changes to those fields; the time of the last movement is the
 * exception, computed while decoding. VisitProperties then passes names and values to a visitor,
 * base class first, with absent values as monostate.
 */
#include "platform/model/ValveModels.hpp"

#include <algorithm>

#include <fmt/format.h>

#include "core/services/DateTimeProvider.hpp"
#include "core/text/DateText.hpp"
#include "platform/model/ModelValues.hpp"

namespace Varnok::Pelagon::Model {

namespace {

// The descriptions of the non-zero members whose bits are all set, each once, in text order.
template <class E>
std::vector<std::string> SetBitTexts(uint32_t raw) {
    static constexpr auto table = VarnokEnumDescriptions(EnumTag<E>{});
    std::vector<std::string> texts;
    for (const auto& entry : table) {
        const auto bits = static_cast<uint32_t>(entry.Value);
        // A zero member would match every raw value, so it is skipped. Comparing with bits rather
        // than with 0 makes a member of several bits count only when all of them are set.
        if (bits == 0 || (raw & bits) != bits) continue;
        // Several members can share a text: raw 0x8011 meets "Movement Error" at 0x0001 and again
        // at 0x0010, and yields "Movement Error" and "Re-Home Required".
        if (std::find(texts.begin(), texts.end(), entry.Text) == texts.end()) texts.emplace_back(entry.Text);
    }
    // Sorting makes the result independent of bit order: 0x0300 collects "Re-Homed" before
    // "Movement Timeout" and returns them the other way round.
    std::sort(texts.begin(), texts.end());
    return texts;
}

std::string Joined(const std::vector<std::string>& texts) {
    std::string out;
    for (const auto& text : texts) {
        // The separator precedes every text but the first, so one text stands alone and an empty
        // list gives an empty string.
        if (!out.empty()) out += ", ";
        out += text;
    }
    return out;
}

// Keeps two cases apart: an absent list becomes monostate, an empty one an empty string.
PropertyValue TextsProperty(const std::optional<std::vector<std::string>>& texts) {
    if (!texts) return std::monostate{};
    return Joined(*texts);
}

// The embedded model's properties under "Name.".
void VisitEmbedded(const PropertyVisitor& visit, std::string_view name, const PelagonData* model) {
    // An absent model still reports its name, without a value, but none of its nested properties.
    if (model == nullptr) {
        visit(name, std::monostate{});
        return;
    }
    // The bare name carries the model's validity; its values follow under dotted names such as
    // "ValveDiagnostics.StrokeCount".
    visit(name, ToProperty(model->IsValid()));
    model->VisitProperties([&](std::string_view property, const PropertyValue& value) {
        // The composed name is a temporary that lasts only for this call, so a visitor that keeps
        // it needs its own copy.
        visit(fmt::format("{}.{}", name, property), value);
    });
}

}  // namespace

const Services::ITimeProvider& SystemTimeProvider() {
    // Built on first use and kept until the program ends, because models store its address as
    // their default clock.
    static const Services::DateTimeProvider provider;
    return provider;
}

// ---- ValveDiagnosticsModel ----

void ValveDiagnosticsModel::Decode(IO::StreamBase& stream) {
    // The read order is the wire layout: a signed 32-bit number of seconds, then an unsigned
    // 16-bit stroke count.
    LastMovement = stream.ReadInt32();
    StrokeCount = stream.ReadUInt16();
    // The age is subtracted from the current time: 3600 decoded at 12:00 UTC gives 11:00 UTC.
    // Converting to double before negating avoids overflow at the lowest 32-bit value.
    if (*LastMovement != -1)
        LastMovementValue =
            DateTime::SpecifyKind(time_->UtcNow(), DateTimeKind::Utc).AddSeconds(-static_cast<double>(*LastMovement));
}

void ValveDiagnosticsModel::ProcessParameter(const ParameterPtr& parameter) {
    auto* data = Detail::Rewound(parameter);
    // Without data the fields keep their values and the base class step is not run; the other
    // single-value models do the same.
    if (data == nullptr) return;
    Decode(*data);
    PelagonData::ProcessParameter(parameter);
}

std::optional<std::string> ValveDiagnosticsModel::BatteryLife() const {
    if (!IsValid()) return std::nullopt;
    // The higher limit is tested first, since 468 also passes the test for 456. So 455 is "GOOD",
    // 456 to 467 "LOW" and 468 "REPLACE".
    if (*StrokeCount >= 468) return std::string("REPLACE");
    if (*StrokeCount >= 456) return std::string("LOW");
    return std::string("GOOD");
}

std::optional<std::string> ValveDiagnosticsModel::LastMovementFormatted() const {
    // A valid model can still lack a time, because -1 counts as a value for LastMovement but
    // produces no LastMovementValue.
    if (!IsValid() || !LastMovementValue) return std::nullopt;
    return Text::FullRoundTripDateText(*LastMovementValue);
}

void ValveDiagnosticsModel::VisitProperties(const PropertyVisitor& visit) const {
    PelagonData::VisitProperties(visit);
    visit("StrokeCount", ToProperty(StrokeCount));
    visit("LastMovement", ToProperty(LastMovement));
    // Visits the formatted text, not the DateTime itself, so this property and
    // LastMovementFormatted carry the same value.
    visit("LastMovementValue", ToProperty(LastMovementFormatted()));
    visit("BatteryLife", ToProperty(BatteryLife()));
    visit("LastMovementFormatted", ToProperty(LastMovementFormatted()));
}

// ---- ValvePositionPercentageModel ----

void ValvePositionPercentageModel::ProcessParameter(const ParameterPtr& parameter) {
    auto* data = Detail::Rewound(parameter);
    if (data == nullptr) return;
    Position = data->ReadByte();
    PelagonData::ProcessParameter(parameter);
}

std::optional<std::string> ValvePositionPercentageModel::Formatted() const {
    if (!Position) return std::nullopt;
    return fmt::format("{} %", *Position);
}

std::optional<std::string> ValvePositionPercentageModel::HumanizedPosition() const {
    if (!Position) return std::nullopt;
    // The tests depend on their order: 95 to 100 is "Open", 0 to 5 "Restricted", and what remains
    // up to 94 "Partial". Values from 101, including the 255 of an ended stream, fall through to
    // the last text.
    if (*Position >= 95 && *Position <= 100) return std::string("Open");
    if (*Position <= 5) return std::string("Restricted");
    if (*Position <= 94) return std::string("Partial");
    return std::string("Error Unknown");
}

void ValvePositionPercentageModel::VisitProperties(const PropertyVisitor& visit) const {
    PelagonData::VisitProperties(visit);
    visit("Position", ToProperty(Position));
    visit("Formatted", ToProperty(Formatted()));
    visit("HumanizedPosition", ToProperty(HumanizedPosition()));
}

// ---- CustomStatusModel ----

void CustomStatusModel::ProcessParameter(const ParameterPtr& parameter) {
    auto* data = Detail::Rewound(parameter);
    if (data == nullptr) return;
    ProcessStream(*data);
    PelagonData::ProcessParameter(parameter);
}

std::optional<std::vector<std::string>> CustomStatusModel::ValveStatuses() const {
    if (!ValveStatusRaw) return std::nullopt;
    return SetBitTexts<Statuses>(*ValveStatusRaw);
}

std::optional<std::string> CustomStatusModel::ValveStatusString() const {
    const auto texts = ValveStatuses();
    // A raw status of 0 gives an empty list, reported here as no value, while the ValveStatuses
    // property shows it as an empty string.
    if (!texts || texts->empty()) return std::nullopt;
    return Joined(*texts);
}

void CustomStatusModel::VisitProperties(const PropertyVisitor& visit) const {
    PelagonData::VisitProperties(visit);
    visit("ValveStatusRaw", ToProperty(ValveStatusRaw));
    visit("ValveStatuses", TextsProperty(ValveStatuses()));
    visit("ValveStatusString", ToProperty(ValveStatusString()));
    visit("RehomeRequired", ToProperty(RehomeRequired()));
}

// ---- ValveHostStatusModel ----

void ValveHostStatusModel::ProcessParameter(const ParameterPtr& parameter) {
    auto* data = Detail::Rewound(parameter);
    if (data == nullptr) return;
    ValveHostStatusRaw = data->ReadUInt16();
    PelagonData::ProcessParameter(parameter);
}

std::optional<std::vector<std::string>> ValveHostStatusModel::ValveHostStatuses() const {
    // Here 0 means no list at all, unlike in CustomStatusModel.
    if (!ValveHostStatusRaw || *ValveHostStatusRaw == 0) return std::nullopt;
    return SetBitTexts<StatusValues>(*ValveHostStatusRaw);
}

std::optional<std::string> ValveHostStatusModel::ValveHostStatusString() const {
    const auto texts = ValveHostStatuses();
    if (!texts) return std::nullopt;
    // A non-zero status with no declared bit, such as 0x0100, gives an empty string, not an absent
    // value.
    return Joined(*texts);
}

void ValveHostStatusModel::VisitProperties(const PropertyVisitor& visit) const {
    PelagonData::VisitProperties(visit);
    visit("ValveHostStatusRaw", ToProperty(ValveHostStatusRaw));
    visit("ValveHostStatuses", TextsProperty(ValveHostStatuses()));
    visit("ValveHostStatusString", ToProperty(ValveHostStatusString()));
}

// ---- ValveReportedParametersModel ----

void ValveReportedParametersModel::ProcessParameter(const ParameterPtr& parameter) {
    // The null test must come first, and HasData before Data is used below.
    if (!parameter || !parameter->HasData()) return;
    parameter->Data->SeekToBeginning();
    const auto entries = parameter->ExtractSubKeys();
    // An entry missing, empty or sent twice has no value: its model stays as it was.
    if (const auto s = entries[PelagonCoreKey::DeviceID]) DeviceId = std::make_shared<DeviceIdModel>(*s);
    // A new model replaces the old one instead of updating it, so a holder of the earlier pointer
    // keeps the earlier values.
    if (const auto s = entries[PelagonCoreKey::FirmwareVersion])
        FirmwareVersion = std::make_shared<FirmwareVersionModel>(*s);
    if (const auto s = entries[PelagonCoreKey::ValvePositionPercentage])
        ValvePositionPercentage = std::make_shared<ValvePositionPercentageModel>(*s);
    if (const auto s = entries[PelagonCoreKey::OperatingMode]) OperatingMode = std::make_shared<OperatingModeModel>(*s);
    if (const auto s = entries[PelagonCoreKey::CustomStatus]) CustomStatus = std::make_shared<CustomStatusModel>(*s);
    if (const auto s = entries[PelagonCoreKey::ValveDiagnostics])
        ValveDiagnostics = std::make_shared<ValveDiagnosticsModel>(*s, *time_);
    PelagonData::ProcessParameter(parameter);
}

void ValveReportedParametersModel::VisitProperties(const PropertyVisitor& visit) const {
    PelagonData::VisitProperties(visit);
    // All six names are visited on each call, decoded or not, which keeps the set of top-level
    // names constant.
    VisitEmbedded(visit, "DeviceId", DeviceId.get());
    VisitEmbedded(visit, "FirmwareVersion", FirmwareVersion.get());
    VisitEmbedded(visit, "ValvePositionPercentage", ValvePositionPercentage.get());
    VisitEmbedded(visit, "OperatingMode", OperatingMode.get());
    VisitEmbedded(visit, "CustomStatus", CustomStatus.get());
    VisitEmbedded(visit, "ValveDiagnostics", ValveDiagnostics.get());
}

}  // namespace Varnok::Pelagon::Model
