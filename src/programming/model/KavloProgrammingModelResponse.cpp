// The programming screen of an electronic meter from its read model: the
// display screens, the encoder settings, the alarms and the outputs.
#include <algorithm>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "core/EnumNames.hpp"
#include "core/Exceptions.hpp"
#include "domain/vocabulary/AlarmNames.hpp"
#include "domain/vocabulary/ParameterIds.hpp"
#include "platform/model/FlowTotalizerModel.hpp"
#include "platform/model/MeterAttributesModel.hpp"
#include "platform/model/QuorinFunctionalTypeModel.hpp"
#include "platform/model/SecurityLockModels.hpp"
#include "platform/model/TemperaturePressureModels.hpp"
#include "platform/model/ThreeWireModels.hpp"
#include "programming/model/KavloProgrammingModel.hpp"
#include "programming/view/MeterView.hpp"
#include "viewmodel/response/Messages.hpp"
#include "viewmodel/view/Actions.hpp"
#include "viewmodel/view/OnChange.hpp"

namespace Varnok::Ostrel::Domain::Model::Pelagon {

using Varnok::Ostrel::ParameterIds;
using Varnok::Ostrel::Domain::View::MeterView;
using Varnok::Ostrel::Model::GroupAndOrder;
using Varnok::Ostrel::Programming::ScreenKeys;
using Varnok::Ostrel::ViewModel::Actions;
using Varnok::Ostrel::ViewModel::GetProgramDataResponse;
using Varnok::Ostrel::ViewModel::Messages;
using Varnok::Ostrel::ViewModel::OnChange;
using Varnok::Ostrel::ViewModel::ProgrammableItem;
using Varnok::Ostrel::ViewModel::ProgrammableItemParameterType;
using Varnok::Ostrel::ViewModel::ProgrammableItemSelection;
using Varnok::Ostrel::ViewModel::ProgrammableItemValue;
using Varnok::Pelagon::PelagonCoreKey;
using Varnok::Pelagon::PelagonExtendedKey;
using Varnok::Pelagon::PelagonKey;
using Varnok::Pelagon::Model::FlowTotalizerModel;
using Varnok::Pelagon::Model::MeterAttributesModel;
using Varnok::Pelagon::Model::MeterSize;
using Varnok::Pelagon::Model::PressureChannelModel;
using Varnok::Pelagon::Model::QuorinFunctionalTypeModel;
using Varnok::Pelagon::Model::SecurityLockedKeysModel;
using Varnok::Pelagon::Model::SecurityLockedTablesModel;
using Varnok::Pelagon::Model::ThreeWireModel;
using Varnok::Pelagon::Model::VolumeUnit;

namespace {

using Number = ProgrammableItemValue<std::int32_t>;
using Text = ProgrammableItemValue<std::optional<std::string>>;

// Converts a screen key to the byte type that indexes Screens and ScreenIds, so the comparisons
// and lookups below use the same number as the map keys.
constexpr std::uint8_t Id(ScreenKeys screen) { return static_cast<std::uint8_t>(screen); }

// Copies a data source into a choice list in source order, converting each EnumValue to T. An
// empty source gives an empty list. It needs entries with EnumValue and StringValue, which is why
// the billing units, with Value and Description, build their list by hand.
template <class T, class Source>
std::vector<ProgrammableItemSelection<T>> Selections(const Source& source) {
    std::vector<ProgrammableItemSelection<T>> list;
    for (const auto& entry : source) list.emplace_back(static_cast<T>(entry.EnumValue), entry.StringValue);
    return list;
}

// What the whole screen depends on, looked up once.
struct Context {
    // Held by reference, so a Context must not outlive the model it was built from. ToResponse
    // keeps it on the stack for one call.
    const KavloProgrammingModel& Model;
    bool ScreensLocked = false;
    // May be null; ScreenShown then hides the screens that depend on an output type.
    std::shared_ptr<QuorinFunctionalTypeModel> FunctionalType;
    std::shared_ptr<SecurityLockedKeysModel> LockedKeys;

    explicit Context(const KavloProgrammingModel& model) : Model(model) {
        const auto tables = model.GetValue<SecurityLockedTablesModel>();
        // Both a missing table model and an unknown lock state count as unlocked; only a reported
        // true locks the screens.
        ScreensLocked = tables && tables->AreScreensLocked().value_or(false);
        FunctionalType = model.GetValue<QuorinFunctionalTypeModel>(PelagonExtendedKey::QuorinFunctionalType);
        LockedKeys = model.GetValue<SecurityLockedKeysModel>();
    }
    // Without a locked-key list nothing is locked by key.
    bool LockedByKey(const PelagonKey& key) const { return LockedKeys && LockedKeys->IsLocked(key); }
};

// Sets only what the screen items have in common. The caller fills in the name, order, enabled and
// locked state, for single screens and for the combined flow choice alike.
ProgrammableItem ScreenGroupItem() {
    ProgrammableItem item;
    item.SetGroupAndOrder(GroupAndOrder::Screens);
    item.ParameterType = ProgrammableItemParameterType::Screen;
    return item;
}

// Common start for the encoder items. The name and id are copied into strings of the item's own,
// so the views need to stay valid only during the call. The caller still has to attach a Value.
ProgrammableItem EncoderItem(std::string_view name, std::string_view id) {
    ProgrammableItem item;
    item.Name = std::string(name);
    item.Id = std::string(id);
    item.SetGroupAndOrder(GroupAndOrder::Encoder);
    item.ParameterType = ProgrammableItemParameterType::Encoder;
    return item;
}

// Decides whether the meter can show a screen at all; whether it is switched on is a separate
// matter held in Enabled. A missing product code or functional type hides the screens that depend
// on it, while a screen without a case here is shown.
bool ScreenShown(const Context& c, std::uint8_t id) {
    const auto& model = c.Model;
    switch (static_cast<ScreenKeys>(id)) {
        case ScreenKeys::Pressure: return model.HasPressureSensor;
        case ScreenKeys::CommunicationStatus: return model.ProductCode && model.ProductCode->IsQuorinIntegral();
        case ScreenKeys::SetPoint420ma: return c.FunctionalType && c.FunctionalType->HasAnalogOutput();
        case ScreenKeys::ScaledPulseSetPoint:
        case ScreenKeys::UnscaledPulseSetPoint: return c.FunctionalType && c.FunctionalType->HasScaledUnscaledOutput();
        case ScreenKeys::EventCounter: return model.IsMid;
        default: return true;
    }
}

// Builds one item for each screen that applies, then a single item for the two flow totals, and
// last attaches the change rule to all of them. That order matters: the rule has to come after the
// flow item to reach it too.
std::vector<ProgrammableItem> ScreenItems(const Context& c) {
    const auto& model = c.Model;
    std::vector<ProgrammableItem> items;
    for (const auto& [id, screen] : model.Screens) {
        // These two are left out here because they come back below as the choices of the Flow
        // item; without the skip they would appear twice.
        if (id == Id(ScreenKeys::ForwardFlowTotal) || id == Id(ScreenKeys::TotalConsumption)) continue;
        if (!ScreenShown(c, id)) continue;
        auto item = ScreenGroupItem();
        item.Name = screen->Name;
        item.NameOrder = screen->Order;
        item.Id = KavloProgrammingModel::ScreenIds()[id];
        item.Enabled = screen->Enabled;
        // A MID meter keeps its event counter and segment tests on show.
        const bool midLocked =
            model.IsMid && (id == Id(ScreenKeys::EventCounter) || id == Id(ScreenKeys::AllSegmentsOn) ||
                            id == Id(ScreenKeys::AllSegmentsOff));
        // ScreenShown lets the event counter through only on a MID meter, so whenever that item
        // appears it is also locked. The segment tests appear on other meters too, where only the
        // table lock applies.
        item.Locked = c.ScreensLocked || midLocked;
        // This mark is what the check at the end looks for, so the change rule is attached only
        // when the rate of flow screen is among the items.
        if (id == Id(ScreenKeys::RateOfFlow)) item.GroupEnabledDefault = true;
        if (id == Id(ScreenKeys::AllSegmentsOff)) item.GroupEnabledDefaultSkip = true;
        items.push_back(std::move(item));
    }

    // The two flow totals are one choice.
    const auto forward = model.Screens[Id(ScreenKeys::ForwardFlowTotal)];
    const auto total = model.Screens[Id(ScreenKeys::TotalConsumption)];
    const auto& ids = KavloProgrammingModel::ScreenIds();
    const std::string forwardId = ids[forward->Id];
    const std::string totalId = ids[total->Id];
    auto flow = ScreenGroupItem();
    flow.Name = "Flow";
    flow.NameOrder = 1;
    // The item is on when either total is on; which of them it is goes into the value below.
    flow.Enabled = forward->Enabled || total->Enabled;
    flow.Locked = c.ScreensLocked;
    auto value = std::make_shared<Text>();
    // The total consumption wins when both screens are on. With forward on and total off the value
    // is forwardId; with both off it is also forwardId, but the item itself is then not enabled.
    // The default stays totalId in each case.
    value->Value = total->Enabled ? totalId : forwardId;
    value->Locked = c.ScreensLocked;
    value->DefaultValue = totalId;
    value->Selections = std::vector<ProgrammableItemSelection<std::optional<std::string>>>{{forwardId, forward->Name},
                                                                                           {totalId, total->Name}};
    flow.Value = std::move(value);
    items.push_back(std::move(flow));

    // Looks at the finished list, and one marked item is enough to give the rule to every screen
    // item, the flow choice included.
    const bool keepsOneOn = std::any_of(items.begin(), items.end(),
                                        [](const ProgrammableItem& i) { return i.GroupEnabledDefault == true; });
    if (keepsOneOn)
        for (auto& item : items) item.OnChange = OnChange::Screen();
    return items;
}

// The volume unit and the billing units share one lock, the flow totalizer key, so they are locked
// or open together.
ProgrammableItem UnitOfMeasureItem(const Context& c) {
    auto item = EncoderItem(KavloProgrammingModel::UnitOfMeasure_name, ParameterIds::UnitOfVolume);
    auto value = std::make_shared<Number>();
    value->Id = std::string(ParameterIds::UnitOfVolume);
    value->Value = c.Model.VolumeUnitOfMeasure;
    value->ValueType = "number";
    value->Locked = c.LockedByKey(PelagonCoreKey::FlowTotalizer);
    value->Selections = Selections<std::int32_t>(KavloProgrammingModel::UnitOfVolumeDataSource());
    // The billing units on offer depend on meter size and volume unit together, as the table
    // lookup in BillingUnitsItem shows. The rule for a changed unit is therefore built with the
    // meter size.
    value->OnChange = OnChange::VolumeUnits(c.Model.MeterSize);
    item.Value = std::move(value);
    return item;
}

// Offers the billing units that fit the current meter size and volume unit. The current value is
// calculated from the resolution and the billing bars, not read from a field.
ProgrammableItem BillingUnitsItem(const Context& c) {
    const auto& model = c.Model;
    auto item = EncoderItem(KavloProgrammingModel::BillingUnit_name, ParameterIds::BillingUnits);
    auto value = std::make_shared<Number>();
    value->Value = FlowTotalizerModel::CalculateBillingUnits(model.Resolution, model.BillingBars);
    value->ValueType = "number";
    // The display text is optional: without a totalizer, or when it has no text to give,
    // DisplayValue is left as it was and the numeric value stands alone.
    if (const auto totalizer = model.GetValue<FlowTotalizerModel>(PelagonCoreKey::FlowTotalizer))
        if (const auto display = totalizer->DisplayBillingUnit()) value->DisplayValue = *display;
    value->Locked = c.LockedByKey(PelagonCoreKey::FlowTotalizer);
    const auto& table = FlowTotalizerModel::BillingUnitsXref();
    const auto entry =
        table.find({static_cast<MeterSize>(model.MeterSize), static_cast<VolumeUnit>(model.VolumeUnitOfMeasure)});
    // A pair missing from the table and a pair stored with a null list are treated alike. The
    // exception leaves ToResponse as well, so the response then holds only the items appended
    // before this one.
    if (entry == table.end() || entry->second == nullptr)
        throw KeyNotFoundException(fmt::format("No billing units for meter size {} in volume unit {}", model.MeterSize,
                                               model.VolumeUnitOfMeasure));
    std::vector<ProgrammableItemSelection<std::int32_t>> selections;
    for (const auto& billing : *entry->second) selections.emplace_back(billing.Value, billing.Description);
    value->Selections = std::move(selections);
    value->RangeError = "The previous value for Billing Units is no longer valid. Please select a new value.";
    item.Value = std::move(value);
    return item;
}

// Builds the item for one encoder channel. The value is always a Number, which DigitsItems relies
// on when it casts the pointer back.
ProgrammableItem DigitsItem(std::string_view name, std::string_view id, std::int32_t dials, bool locked) {
    auto item = EncoderItem(name, id);
    auto value = std::make_shared<Number>();
    value->Value = dials;
    value->Locked = locked;
    value->Selections = Selections<std::int32_t>(KavloProgrammingModel::DigitsFromEncoderDataSource());
    item.Value = value;
    return item;
}

// A channel the meter did not report, or reported without its dial count, has no item.
std::vector<ProgrammableItem> DigitsItems(const Context& c) {
    const auto encoder = c.Model.GetValue<ThreeWireModel>();
    // Without any encoder channels the screen still gets a digits item, fixed at 9 and locked,
    // under the id of channel 0.
    if (!encoder || !encoder->Channels)
        return {DigitsItem(KavloProgrammingModel::DigitsFromEncoder_name, ParameterIds::DigitsFromEncoder0, 9, true)};
    std::vector<ProgrammableItem> items;
    const auto& type = encoder->QuorinFunctionalType;
    // Channels without a functional type give no item at all, because the type decides which of
    // them are in use.
    if (!type) return items;
    // Returns the channel only if it is present, not null and has a dial count, so the callers may
    // dereference DialCount without a further check.
    const auto channel = [&](std::uint8_t id) {
        const auto found = encoder->Channels->find(id);
        return found != encoder->Channels->end() && found->second && found->second->DialCount ? found->second : nullptr;
    };
    // Both conditions are needed: the meter must have reported the channel and its functional type
    // must use it.
    if (const auto first = channel(0); first && type->EncoderChannel0()) {
        auto item = DigitsItem(KavloProgrammingModel::DigitsFromEncoder_name, ParameterIds::DigitsFromEncoder0,
                               *first->DialCount, encoder->Locked);
        item.ChannelId = 0;
        // item.Value is held through a base type that has to be cast back to reach ValueType. The
        // static cast is valid because DigitsItem stored a Number there.
        std::static_pointer_cast<Number>(item.Value)->ValueType = "number";
        items.push_back(std::move(item));
    }
    if (const auto second = channel(1); second && type->EncoderChannel1()) {
        // The name follows the functional type, not the items already built. If the type uses both
        // channels but channel 0 has no dial count, the list holds one item, and it still carries
        // the dual name. If the type uses channel 1 alone, the plain name is used, with the id and
        // channel number of channel 1.
        const auto name = type->EncoderChannel0() ? KavloProgrammingModel::DigitsFromEncoderDual_name
                                                  : KavloProgrammingModel::DigitsFromEncoder_name;
        auto item = DigitsItem(name, ParameterIds::DigitsFromEncoder1, *second->DialCount, encoder->Locked);
        item.ChannelId = 1;
        items.push_back(std::move(item));
    }
    return items;
}

// The flow rate key locks this unit and the time unit below, independently of the totalizer key
// that locks the volume unit.
ProgrammableItem RateOfFlowUnitItem(const Context& c) {
    auto item = EncoderItem(KavloProgrammingModel::RateOfFlowUnit_name, ParameterIds::RateOfFlowUnit);
    auto value = std::make_shared<Number>();
    value->Value = c.Model.RateOfFlowVolumeUnit;
    value->Locked = c.LockedByKey(PelagonCoreKey::FlowRate);
    // Taken by value, so that removing an entry changes only this list and the volume unit item
    // still offers acre feet.
    auto units = KavloProgrammingModel::UnitOfVolumeDataSource();
    std::erase_if(units,
                  [](const auto& unit) { return unit.EnumValue == static_cast<std::int32_t>(VolumeUnit::AcreFeet); });
    value->Selections = Selections<std::int32_t>(units);
    item.Value = std::move(value);
    return item;
}

ProgrammableItem RateOfFlowTimeItem(const Context& c) {
    auto item = EncoderItem(KavloProgrammingModel::RateOfFlowTime_name, ParameterIds::RateOfFlowTimeUnit);
    auto value = std::make_shared<Number>();
    value->Value = c.Model.RateOfFlowTimeUnit;
    value->Locked = c.LockedByKey(PelagonCoreKey::FlowRate);
    value->Selections = Selections<std::int32_t>(KavloProgrammingModel::RateOfFlowTimeDataSource());
    item.Value = std::move(value);
    return item;
}

// Gives no item when the model has no temperature unit; ToResponse then leaves it off the screen.
std::optional<ProgrammableItem> TemperatureUnitItem(const Context& c) {
    if (!c.Model.TemperatureUnit) return std::nullopt;
    auto item = EncoderItem(KavloProgrammingModel::TemperatureUnit_name, ParameterIds::TemperatureUnit);
    auto value = std::make_shared<Number>();
    value->Value = *c.Model.TemperatureUnit;
    value->Locked = c.LockedByKey(PelagonCoreKey::Temperature);
    value->Selections = Selections<std::int32_t>(KavloProgrammingModel::TemperatureUnitDataSource());
    item.Value = std::move(value);
    return item;
}

// The pressure sensor decides whether the item exists. A sensor without pressure data still gets
// an item.
std::optional<ProgrammableItem> PressureUnitItem(const Context& c) {
    const auto& model = c.Model;
    if (!model.HasPressureSensor) return std::nullopt;
    auto item = EncoderItem(KavloProgrammingModel::PressureUnit_name, ParameterIds::PressureUnit);
    auto value = std::make_shared<Number>();
    // The first channel speaks for the whole meter. The null and empty checks have to come before
    // front(), which must not be called on an empty list.
    const auto channel =
        model.Pressure && !model.Pressure->Channels().empty() ? model.Pressure->Channels().front() : nullptr;
    // Falls back to 0 when there is no channel or it has no unit, so the item always has a value.
    value->Value = channel && channel->Unit ? *channel->Unit : 0;
    value->Locked = c.LockedByKey(PelagonCoreKey::Pressure);
    std::vector<ProgrammableItemSelection<std::int32_t>> selections;
    // The choices come straight from the enum's name table, so a unit added to that table is
    // offered here without further change.
    for (const auto& unit : Varnok::EnumNames<PressureChannelModel::Units>::Entries)
        selections.emplace_back(static_cast<std::int32_t>(unit.Value), std::string(unit.Name));
    value->Selections = std::move(selections);
    item.Value = std::move(value);
    return item;
}

}  // namespace

// Appends to the response in a fixed order: screens, encoder settings, alarms, then the items made
// from the stored values. It adds to what Data already holds and clears nothing.
void KavloProgrammingModel::ToResponse(GetProgramDataResponse& response) const {
    const Context context(*this);
    auto& data = response.Data;

    // Items are appended one by one: their rules cannot be assigned over.
    const auto append = [&data](std::vector<ProgrammableItem> items) {
        for (auto& item : items) data.push_back(std::move(item));
    };
    append(ScreenItems(context));

    data.push_back(UnitOfMeasureItem(context));
    data.push_back(BillingUnitsItem(context));
    // Adds between zero and two items, depending on the channels reported and in use.
    append(DigitsItems(context));
    data.push_back(RateOfFlowUnitItem(context));
    data.push_back(RateOfFlowTimeItem(context));
    if (auto item = TemperatureUnitItem(context)) data.push_back(std::move(*item));
    if (auto item = PressureUnitItem(context)) data.push_back(std::move(*item));

    const auto& builders = AlarmsToJsonSerializableObject();
    for (const auto& [id, alarm] : Alarms) {
        // An alarm whose id has no builder is skipped, and the check comes before the lookup for
        // that reason. A builder may also return nothing, which leaves that alarm out as well.
        if (!builders.ContainsStoredKey(id)) continue;
        if (auto item = builders[id](alarm, *this)) data.push_back(std::move(*item));
    }

    const std::vector<PelagonDataPtr> values(PelagonValues.Values().begin(), PelagonValues.Values().end());
    append(MeterView::Items<MeterView::Item>(values));

    response.Actions.Add(Actions::SetProgramData());

    const auto attributes = GetValue<MeterAttributesModel>();
    // Stays null when no totalizer is on the net channel. With several on that channel, the first
    // one found is used.
    std::shared_ptr<FlowTotalizerModel> net;
    for (const auto& totalizer : GetValues<FlowTotalizerModel>())
        if (totalizer->ChannelID == static_cast<std::uint8_t>(FlowTotalizerModel::AvailChannels::Net)) {
            net = totalizer;
            break;
        }
    response.AddMessage(Messages::InvalidConfiguration(attributes, net));

    // A meter that reported no size has none to give.
    if (attributes && attributes->NominalSize) {
        // Assigning through the index would silently replace an earlier entry, so a second one is
        // refused. Calling this twice on the same response throws here if the meter reported a
        // size, after the items have been appended again.
        if (response.ExtraData.count("MeterSize") != 0)
            throw ArgumentException("An item with the same key has already been added. Key: MeterSize");
        // Stored as a plain number rather than as the size's own type.
        response.ExtraData["MeterSize"] = static_cast<std::uint16_t>(*attributes->NominalSize);
    }
}

}  // namespace Varnok::Ostrel::Domain::Model::Pelagon
