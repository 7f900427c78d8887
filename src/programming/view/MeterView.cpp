/*
 * Builds the meter's output settings for the screen, as editable items with limits and defaults
 * and as plain read parameters. Each builder from data first gathers the models it needs in a
 * Meter, checks that the meter has the output concerned, and gives nothing when a needed value is
 * missing. The editable builders then hand plain values to an overload that computes the limits
 * from PulseOutput, AnalogOutput and Lookups. The two Items specialisations run the builders in a
 * fixed order and keep the results that exist. Values pass through Round or WholeNumber, so both
 * views round the same way.
 */
#include "programming/view/MeterView.hpp"

#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <string_view>

#include <fmt/format.h>

#include "core/Exceptions.hpp"
#include "core/collections/OfType.hpp"
#include "core/text/NumberText.hpp"
#include "domain/extensions/EnumExtensions.hpp"
#include "domain/models/ModelParameters.hpp"
#include "domain/vocabulary/ParameterIds.hpp"
#include "domain/vocabulary/Parameters.hpp"
#include "domain/vocabulary/Vocabularies.hpp"
#include "platform/model/FlowTotalizerModel.hpp"
#include "platform/model/MeterAttributesModel.hpp"
#include "platform/model/QuorinFunctionalTypeModel.hpp"
#include "programming/Lookups.hpp"
#include "programming/OutputModels.hpp"
#include "programming/model/PulseOutputConfigurationModel.hpp"
#include "viewmodel/view/OnChange.hpp"

namespace Varnok::Ostrel::Domain::View {

namespace {

using Varnok::Ostrel::Model::GroupAndOrder;
using Varnok::Ostrel::Model::SingleDeviceParameter;
using Varnok::Ostrel::ViewModel::ProgrammableItemParameterType;
using Varnok::Ostrel::ViewModel::ProgrammableItemUnit;
using Varnok::Ostrel::ViewModel::ProgrammableItemValue;
using Varnok::Pelagon::Model::FlowTotalizerModel;
using Varnok::Pelagon::Model::MeterAttributesModel;
using Varnok::Pelagon::Model::QuorinFunctionalTypeModel;
using AnalogOutput = Varnok::Ostrel::Domain::Model::Pelagon::Data::AnalogOutputScalingMaximumMeasurementModel;
using PulseOutput = Varnok::Ostrel::Domain::Model::Pelagon::Data::PulseOutputConfigurationModel;
using PulseChannel = PulseOutput::Channel;
using Varnok::Ostrel::Domain::Model::Pelagon::Lookups;

using Data = MeterView::Data;
using Item = MeterView::Item;
using ParameterPtr = MeterView::ParameterPtr;
using MeterSize = MeterView::MeterSize;
using VolumeUnit = MeterView::VolumeUnit;

// Milliseconds. Offered as the upper limit when the size has no capacity flow in the unit, and
// equal to the cap PulseWidthMax applies.
constexpr float NoPulseWidthMax = 100.0f;

// Being noreturn, it lets the callers dereference straight after the check that leads here.
[[noreturn]] void MissingValue() { throw InvalidOperationException("Nullable object must have a value."); }

using Collections::FirstOfType;

const Attributes::DisplayValuesAttribute& UnitTexts(VolumeUnit unit) {
    const auto* texts = Extensions::GetDisplayValue(unit);
    // A unit without display texts ends the build with an exception instead of giving a value with
    // no unit behind it.
    if (texts == nullptr) MissingValue();
    return *texts;
}

// Ties to the even neighbour, as the front end's other numbers are rounded.
double Round(double value, int decimals) {
    // decimals is an index into this table, so it must be from 0 to 4. With 2 decimals 0.125
    // becomes 12.5, then 12, then 0.12.
    static constexpr double Powers[] = {1.0, 10.0, 100.0, 1000.0, 10000.0};
    // Written as a negated comparison so that NaN, which fails every comparison, is also returned
    // unchanged. Doubles of 1e16 and above have no fraction left to round.
    if (!(std::fabs(value) < 1e16)) return value;
    return std::nearbyint(value * Powers[decimals]) / Powers[decimals];
}

// A value beyond the 32-bit range (a device's garbage on-time) saturates; no number gives 0.
std::int32_t WholeNumber(double value) {
    // Rounds where a cast would truncate: an on-time of 0.035 s times 1000 may land just beside 35
    // in float and still has to show 35. A tie such as 2.5 gives 2.
    const double rounded = std::nearbyint(value);
    if (std::isnan(rounded)) return 0;
    // The range is tested before the cast, because converting a double outside the integer's range
    // is undefined behaviour.
    if (rounded <= std::numeric_limits<std::int32_t>::min()) return std::numeric_limits<std::int32_t>::min();
    if (rounded >= std::numeric_limits<std::int32_t>::max()) return std::numeric_limits<std::int32_t>::max();
    return static_cast<std::int32_t>(rounded);
}

Item MeterItem(std::string_view name, std::string_view id, GroupAndOrder group,
               ViewModel::ProgrammableItemValuePtr value) {
    Item item;
    item.Name = std::string(name);
    item.Id = std::string(id);
    item.SetGroupAndOrder(group);
    // The fields that are the same for the editable items are set here, so the builders differ
    // only in name, id, group and value.
    item.ParameterType = ProgrammableItemParameterType::Other;
    item.Value = std::move(value);
    return item;
}

ParameterPtr ReadParameter(std::string_view name, GroupAndOrder group, std::string value) {
    return Varnok::Ostrel::Models::StringParameter(group, name, std::move(value));
}

// What every builder from data starts from: the meter's outputs, nominal size and totalizer unit.
struct Meter {
    std::shared_ptr<const QuorinFunctionalTypeModel> FunctionalType;
    std::optional<MeterSize> Size;
    std::optional<VolumeUnit> Unit;
    std::shared_ptr<const PulseOutput> Pulses;
    std::shared_ptr<const AnalogOutput> Analog;

    // Takes the first model of each kind. Whatever the data lacks stays null or empty, and the
    // helpers below answer false or null for it, so a builder can chain its conditions without
    // testing each pointer first.
    explicit Meter(const Data& data)
        : FunctionalType(FirstOfType<const QuorinFunctionalTypeModel>(data)),
          Pulses(FirstOfType<const PulseOutput>(data)),
          Analog(FirstOfType<const AnalogOutput>(data)) {
        // The enum is asked for only when a nominal size was read; otherwise Size stays empty and
        // the editable builders offer nothing.
        if (const auto attributes = FirstOfType<const MeterAttributesModel>(data);
            attributes && attributes->NominalSize)
            Size = attributes->NominalSizeEnum();
        if (const auto totalizer = FirstOfType<const FlowTotalizerModel>(data)) Unit = totalizer->Unit;
    }

    bool HasAnalogOutput() const { return FunctionalType && FunctionalType->HasAnalogOutput(); }
    bool HasPulseOutputs() const { return FunctionalType && FunctionalType->HasScaledUnscaledOutput(); }
    // True only if Analog is set, so builders check this before they dereference Analog.
    bool HasMaximumMeasurement() const { return Analog && Analog->OutputScalingMaximumMeasurement; }
    std::shared_ptr<PulseChannel> ScaledChannel() const { return Pulses ? Pulses->ScaledChannel() : nullptr; }
};

}  // namespace

Item MeterView::MaxMeasurement(float value, VolumeUnit unit, MeterSize size, bool locked) {
    const auto& texts = UnitTexts(unit);
    auto itemValue = std::make_shared<ProgrammableItemValue<double>>();
    itemValue->Value = Round(value, 2);
    itemValue->ValueType = "number";
    itemValue->Locked = locked;
    // A size and unit without limits or a default get 0 for them and the item is still built,
    // unlike in NumberOfPulses, which throws.
    itemValue->MinValue = Round(AnalogOutput::MaximumMeasurementMin(size, unit).value_or(0.0f), 2);
    itemValue->MaxValue = Round(AnalogOutput::MaximumMeasurementMax(size, unit).value_or(0.0f), 2);
    itemValue->DefaultValue = Round(AnalogOutput::MaximumMeasurementDefault(size, unit).value_or(0.0f), 2);
    itemValue->Mask = InputMasks::Fixed(2);
    itemValue->Unit = ProgrammableItemUnit(fmt::format("{} / Minute", texts.Description()), static_cast<int>(unit));
    return MeterItem(Ostrel::Parameters::Meter420MaxMeasurement, ParameterIds::Meter420MaxMeasurement,
                     GroupAndOrder::Meter420, std::move(itemValue));
}

Item MeterView::NumberOfPulses(float value, VolumeUnit unit, MeterSize size, bool locked) {
    const auto& texts = UnitTexts(unit);
    // NumberOfPulsesMax itself throws for a size without a capacity flow, and a missing default
    // throws below. The overload from data tests both beforehand; a direct caller has to expect
    // InvalidOperationException.
    const auto maximum = PulseChannel::NumberOfPulsesMax(size, unit);
    const auto byDefault = PulseChannel::NumberOfPulsesDefault(size, unit);
    if (!maximum || !byDefault) MissingValue();
    auto itemValue = std::make_shared<ProgrammableItemValue<double>>();
    itemValue->Value = Round(value, 4);
    itemValue->ValueType = "number";
    itemValue->Locked = locked;
    // The lower limit goes into OpenMinValue and not MinValue: the limit is 0, yet a count of 0
    // has no weight to store, and SetNumberOfPulses clears the weight for it.
    itemValue->OpenMinValue = PulseChannel::NumberOfPulsesOpenMin();
    itemValue->MaxValue = Round(*maximum, 4);
    itemValue->DefaultValue = Round(*byDefault, 4);
    itemValue->Mask = InputMasks::Fixed(4);
    itemValue->Unit = ProgrammableItemUnit(fmt::format("per {}", texts.Singular()), static_cast<int>(unit));
    itemValue->OnChange = ViewModel::OnChange::NumberOfPulses(size);
    return MeterItem(Ostrel::Parameters::MeterScaledUnscaledPulses, ParameterIds::MeterScaledUnscaledPulses,
                     GroupAndOrder::MeterScaled, std::move(itemValue));
}

Item MeterView::PulseWidth(float value, float pulseWeight, VolumeUnit unit, MeterSize size, bool locked) {
    // The flow is tested first because PulseWidthMax throws without one, and the width should stay
    // editable then, up to 100 ms. With a flow of 60 a minute and a weight of 0.1 the limit is 50
    // ms.
    const float maximum = Lookups::SMOC()(size, unit)
                              ? PulseChannel::PulseWidthMax(size, unit, pulseWeight).value_or(NoPulseWidthMax)
                              : NoPulseWidthMax;
    auto itemValue = std::make_shared<ProgrammableItemValue<std::int32_t>>();
    // Whole milliseconds throughout: value, limits and default pass through WholeNumber, so a
    // stored on-time that is far out of range is shown as the integer limit.
    itemValue->Value = WholeNumber(value);
    itemValue->ValueType = "number";
    itemValue->Locked = locked;
    itemValue->MinValue = WholeNumber(PulseChannel::PulseWidthMin());
    itemValue->MaxValue = WholeNumber(maximum);
    itemValue->DefaultValue = WholeNumber(PulseChannel::PulseWidthDefault(size, unit).value_or(0.0f));
    itemValue->Mask = std::string(InputMasks::Integer);
    itemValue->Unit = ProgrammableItemUnit("ms", static_cast<int>(unit));
    return MeterItem(Ostrel::Parameters::MeterScaledPulseWidth, ParameterIds::MeterScaledPulseWidth,
                     GroupAndOrder::MeterScaled, std::move(itemValue));
}

std::optional<Item> MeterView::MaxMeasurement(const Data& data) {
    const Meter meter(data);
    // Size is needed for the limits, not for the value itself; ReadMaxMeasurement therefore does
    // without it.
    if (!meter.HasAnalogOutput() || !meter.Size || !meter.Unit || !meter.HasMaximumMeasurement()) return std::nullopt;
    return MaxMeasurement(*meter.Analog->MaximumMeasurement(*meter.Unit), *meter.Unit, *meter.Size,
                          meter.Analog->Locked);
}

std::optional<Item> MeterView::NumberOfPulses(const Data& data) {
    const Meter meter(data);
    if (!meter.HasPulseOutputs() || !meter.Size || !meter.Unit) return std::nullopt;
    const auto channel = meter.ScaledChannel();
    // The number of pulses is absent for a missing weight and for a weight of 0. The analog
    // maximum must be present as well, a condition ReadNumberOfPulses does not have, so a meter
    // can show the number without offering it for editing.
    if (!channel || !channel->NumberOfPulses() || !meter.HasMaximumMeasurement()) return std::nullopt;
    // Without a capacity flow or a pulse default there are no limits to offer:
    // no item, rather than no screen.
    if (!Lookups::SMOC()(*meter.Size, *meter.Unit)) return std::nullopt;
    if (!PulseChannel::NumberOfPulsesDefault(*meter.Size, *meter.Unit)) return std::nullopt;
    return NumberOfPulses(*channel->NumberOfPulses(), *meter.Unit, *meter.Size, meter.Pulses->Locked);
}

std::optional<Item> MeterView::PulseWidth(const Data& data) {
    const Meter meter(data);
    if (!meter.HasPulseOutputs() || !meter.Size || !meter.Unit) return std::nullopt;
    const auto channel = meter.ScaledChannel();
    // The weight is required along with the on-time because the upper limit is computed from it.
    // No flow or default is tested here, since the overload called below has a fallback for both.
    if (!channel || !channel->PulseWidth() || !channel->PulseWeight) return std::nullopt;
    return PulseWidth(*channel->PulseWidth(), *channel->PulseWeight, *meter.Unit, *meter.Size, meter.Pulses->Locked);
}

ParameterPtr MeterView::ReadMaxMeasurement(const Data& data) {
    const Meter meter(data);
    if (!meter.HasAnalogOutput() || !meter.HasMaximumMeasurement() || !meter.Unit) return nullptr;
    // Two decimals, as in the editable item, so both views show the same number.
    const double maximum = Round(*meter.Analog->MaximumMeasurement(*meter.Unit), 2);
    return ReadParameter(
        Ostrel::Parameters::Meter420MaxMeasurement, GroupAndOrder::Meter420,
        fmt::format("{} {} per minute", Varnok::Text::NumberText(maximum), UnitTexts(*meter.Unit).Description()));
}

ParameterPtr MeterView::ReadNumberOfPulses(const Data& data) {
    const Meter meter(data);
    if (!meter.HasPulseOutputs()) return nullptr;
    const auto channel = meter.ScaledChannel();
    // Needs the unit for its text but no size, flow or default, as a read value carries no limits.
    if (!channel || !channel->NumberOfPulses() || !meter.Unit) return nullptr;
    return ReadParameter(Ostrel::Parameters::MeterScaledUnscaledPulses, GroupAndOrder::MeterScaled,
                         fmt::format("{} per {}", Varnok::Text::NumberText(Round(*channel->NumberOfPulses(), 4)),
                                     UnitTexts(*meter.Unit).Singular()));
}

ParameterPtr MeterView::ReadPulseWidth(const Data& data) {
    const Meter meter(data);
    if (!meter.HasPulseOutputs()) return nullptr;
    const auto channel = meter.ScaledChannel();
    // Neither unit nor size is asked for: the width is in milliseconds whatever the meter's volume
    // unit.
    if (!channel || !channel->PulseWidth()) return nullptr;
    return ReadParameter(Ostrel::Parameters::MeterScaledPulseWidth, GroupAndOrder::MeterScaled,
                         fmt::format("{} ms", WholeNumber(*channel->PulseWidth())));
}

ParameterPtr MeterView::ReadUnscaledNumberOfPulses(const Data& data) {
    const Meter meter(data);
    // Pulses is tested here because UnscaledChannel is called on it directly; for the scaled
    // channel, Meter::ScaledChannel does that test.
    if (!meter.HasPulseOutputs() || !meter.Pulses) return nullptr;
    const auto channel = meter.Pulses->UnscaledChannel();
    if (!channel || !channel->NumberOfPulses() || !meter.Unit) return nullptr;
    // One decimal, where the scaled number keeps four: a weight of 0.3 is shown as 3.3 pulses per
    // unit.
    return ReadParameter(Ostrel::Parameters::MeterUnscaledNumberOfPulses, GroupAndOrder::MeterUnscaled,
                         fmt::format("{} per {}", Varnok::Text::NumberText(Round(*channel->NumberOfPulses(), 1)),
                                     UnitTexts(*meter.Unit).Singular()));
}

template <>
std::vector<Item> MeterView::Items<Item>(const Data& data) {
    using Builder = std::optional<Item> (*)(const Data&);
    // The Builder type selects, among the overloads of each name, the one that takes the data. The
    // array order is the order of the items returned.
    static constexpr Builder Builders[] = {&MeterView::MaxMeasurement, &MeterView::NumberOfPulses,
                                           &MeterView::PulseWidth};
    std::vector<Item> items;
    for (const auto builder : Builders)
        if (auto item = builder(data)) items.push_back(std::move(*item));
    return items;
}

template <>
std::vector<ParameterPtr> MeterView::Items<ParameterPtr>(const Data& data) {
    using Builder = ParameterPtr (*)(const Data&);
    // The unscaled number of pulses appears only in this list: it is shown but has no editable
    // item above. As there, the array order is the output order and null results are dropped.
    static constexpr Builder Builders[] = {&MeterView::ReadMaxMeasurement, &MeterView::ReadNumberOfPulses,
                                           &MeterView::ReadPulseWidth, &MeterView::ReadUnscaledNumberOfPulses};
    std::vector<ParameterPtr> parameters;
    for (const auto builder : Builders)
        if (auto parameter = builder(data)) parameters.push_back(std::move(parameter));
    return parameters;
}

// A specialisation must be declared before its first use, so these two callers stay below both of
// them.
std::vector<Item> MeterView::ProgrammableItems(const Data& data) { return Items<Item>(data); }

std::vector<ParameterPtr> MeterView::ToDeviceParameters(const Data& data) { return Items<ParameterPtr>(data); }

}  // namespace Varnok::Ostrel::Domain::View
