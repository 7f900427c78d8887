// The meter's output items and read parameters: the direct builders with
// their limits and roundings, the builders from a read's models, and the
// models read from the simulated meter.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/Exceptions.hpp"
#include "domain/records/DeviceParameter.hpp"
#include "platform/model/FlowTotalizerModel.hpp"
#include "platform/model/MeterAttributesModel.hpp"
#include "platform/model/QuorinFunctionalTypeModel.hpp"
#include "platform/model/SecurityLockModels.hpp"
#include "platform/model/TemperaturePressureModels.hpp"
#include "platform/protocol/PelagonKeys.hpp"
#include "platform/protocol/PelagonSubKeys.hpp"
#include "platform/protocol/SerialPacketSession.hpp"
#include "programming/FirmwareModel.hpp"
#include "programming/OutputModels.hpp"
#include "programming/model/PulseOutputConfigurationModel.hpp"
#include "programming/view/MeterView.hpp"
#include "sim/platform/MeterKeyHandlers.hpp"
#include "sim/platform/SimulatedPelagonDevice.hpp"
#include "support/core/ManualClock.hpp"
#include "support/core/RecordingLog.hpp"
#include "transport/CrossOverRawCommunications.hpp"
#include "viewmodel/view/OnChange.hpp"

using namespace Varnok;
using namespace Varnok::Pelagon;
using namespace Varnok::Pelagon::Model;
using Varnok::Ostrel::Domain::Model::Pelagon::FirmwareModel;
using Varnok::Ostrel::Domain::Model::Pelagon::Data::AnalogOutputScalingMaximumMeasurementModel;
using Varnok::Ostrel::Domain::Model::Pelagon::Data::PulseOutputConfigurationModel;
using Varnok::Ostrel::Domain::View::MeterView;
using Varnok::Ostrel::Model::SingleDeviceParameter;
using Varnok::Ostrel::ViewModel::ItemScalar;
using Varnok::Ostrel::ViewModel::ProgrammableItemValue;
using Analog = AnalogOutputScalingMaximumMeasurementModel;
using Channel = PulseOutputConfigurationModel::Channel;
using Strings = std::vector<std::string>;

namespace {

constexpr auto Size = [](int code) { return static_cast<MeterSize>(code); };
// The cast accepts codes without an enumerator, and the cases rely on it: unit 7 has no texts and
// no flow.
constexpr auto Unit = [](int code) { return static_cast<VolumeUnit>(code); };
constexpr auto Gallons = VolumeUnit::USGallons;

// 30 US gallons a minute, in cubic metres a second.
constexpr float ThirtyGallonsPerMinute = 30 * 3.78541f / 1000 / 60;

template <class T>
const ProgrammableItemValue<T>& ValueOf(const MeterView::Item& item) {
    // The value's type is part of the check: measurements and pulse counts are double, widths
    // int32, and the wrong choice throws instead of giving null. The reference points into the
    // item, so with an item built in the same expression it must be used before that expression
    // ends.
    const auto* value = dynamic_cast<const ProgrammableItemValue<T>*>(item.Value.get());
    if (value == nullptr) throw InvalidCastException();
    return *value;
}

std::string ScalarText(const std::optional<ItemScalar>& value) {
    if (!value) return "absent";
    // Written as JSON so that the type shows as well: a double keeps its point, as in
    // "3000000000.0".
    return std::visit([](const auto& v) { return nlohmann::ordered_json(v).dump(); }, *value);
}

std::string Limits(const MeterView::Item& item) {
    const auto& v = *item.Value;
    const auto json = v.ToJson();
    // Reading the limits from the JSON serves double and integer items alike and tells a limit
    // left out from one of 0. The number of pulses shows "absent" first because its lower bound of
    // 0 is given as OpenMinValue.
    auto member = [&](const char* name) { return json.contains(name) ? json.at(name).dump() : std::string("absent"); };
    return member("MinValue") + " " + member("MaxValue") + " " + member("DefaultValue");
}

// A 5/8" meter totalizing in US gallons with both outputs: a scaled channel of
// 10 pulses per gallon and 50 ms, an unscaled one of 50 per gallon, and a
// 4-20 mA output of 30 gallons a minute.
struct MeterModels {
    // In the cases below, the 0x4000 bit goes with the 4-20 mA output and the low codes 4 and 5
    // with the pulse outputs; 0x4004 has both.
    std::shared_ptr<QuorinFunctionalTypeModel> FunctionalType = std::make_shared<QuorinFunctionalTypeModel>(0x4004);
    std::shared_ptr<MeterAttributesModel> Attributes = std::make_shared<MeterAttributesModel>();
    std::shared_ptr<FlowTotalizerModel> Totalizer = std::make_shared<FlowTotalizerModel>();
    std::shared_ptr<PulseOutputConfigurationModel> Pulses = std::make_shared<PulseOutputConfigurationModel>();
    std::shared_ptr<Channel> Scaled = std::make_shared<Channel>();
    std::shared_ptr<Channel> Unscaled = std::make_shared<Channel>();
    std::shared_ptr<Analog> AnalogOutput = std::make_shared<Analog>();

    MeterModels() {
        Attributes->NominalSize = 4;
        Totalizer->Unit = Gallons;
        Scaled->ChannelId = 0;
        Scaled->OutputFunctionalType = 2;
        // The weight is gallons per pulse, so the pulses per gallon are its inverse: 1 / 0.1 = 10
        // here and 1 / 0.02 = 50 below. The on-time is in seconds, 0.05 for 50 ms.
        Scaled->PulseWeight = 0.1f;
        Scaled->PulseWidthOnTime = 0.05f;
        Unscaled->ChannelId = 1;
        Unscaled->OutputFunctionalType = 5;
        Unscaled->PulseWeight = 0.02f;
        // The unscaled channel goes in first although its id is higher, so a builder that took
        // channels by position instead of by OutputFunctionalType, 2 for scaled and 5 for
        // unscaled, would mix them up.
        Pulses->AddChannel(Unscaled).AddChannel(Scaled);
        AnalogOutput->OutputScalingMaximumMeasurement = ThirtyGallonsPerMinute;
    }

    // A case may have reset one of these pointers, so the list can hold null entries, which the
    // builders have to skip.
    MeterView::Data List() const { return {FunctionalType, Attributes, Totalizer, Pulses, AnalogOutput}; }
};

Strings ItemIds(const MeterView::Data& data) {
    Strings ids;
    for (const auto& item : MeterView::ProgrammableItems(data)) ids.push_back(item.Id.value_or("?"));
    return ids;
}

Strings ReadTexts(const MeterView::Data& data) {
    Strings texts;
    for (const auto& parameter : MeterView::ToDeviceParameters(data)) {
        const auto* single = dynamic_cast<const SingleDeviceParameter*>(parameter.get());
        texts.push_back(parameter->Name.value_or("?") + ": " + (single ? single->Value.value_or("?") : "?"));
    }
    return texts;
}

const std::string Max = "0C88", Pulses = "0045-05", Width = "0045-03";
const std::string ReadMax = "Maximum Measurement: 30 Gallons per minute",
                  ReadPulses = "Number of Pulses: 10 per Gallon", ReadWidth = "Pulse Width: 50 ms",
                  ReadUnscaled = "Unscaled Number of Pulses: 50 per Gallon";

}  // namespace

TEST(MeterViewItems, DirectBuildersGolden) {
    // The flow for size 4 is 30 gallons a minute; the limits are 0.3 and 1.2 times that, 9 and 36.
    EXPECT_EQ(MeterView::MaxMeasurement(30, Gallons, Size(4)).ToJson().dump(),
              R"({"Name":"Maximum Measurement","NameOrder":0,"Group":"4–20mA","GroupOrder":700,"Id":"0C88",)"
              R"("ParameterType":"Other","Locked":false,"Value":{"Value":30.0,"ValueType":"number","Locked":false,)"
              R"("MinValue":9.0,"MaxValue":36.0,"DefaultValue":30.0,"Mask":"^[0-9]*(\\.[0-9]{0,2})?$",)"
              R"("Unit":{"UnitName":"Gallons / Minute","UnitCode":4}}})");
    // The last argument locks the value alone; the item around it still says false. The maximum of
    // 40 per gallon at 30 gallons a minute is 20 pulses a second, a period of 50 ms, which is
    // twice the 25 ms minimum width.
    EXPECT_EQ(MeterView::NumberOfPulses(10, Gallons, Size(4), true).ToJson().dump(),
              R"({"Name":"Number of Pulses","NameOrder":0,"Group":"Scaled Output","GroupOrder":800,"Id":"0045-05",)"
              R"("ParameterType":"Other","Locked":false,"Value":{"Value":10.0,"ValueType":"number","Locked":true,)"
              R"("OpenMinValue":0.0,"MaxValue":40.0,"DefaultValue":1.0,"Mask":"^[0-9]*(\\.[0-9]{0,4})?$",)"
              R"("Unit":{"UnitName":"per Gallon","UnitCode":4},"OnChange":)" +
                  nlohmann::ordered_json(Ostrel::ViewModel::OnChange::NumberOfPulses(Size(4))).dump() + "}}");
    // The maximum width is half a pulse period: 0.01 gallons a pulse is 100 pulses a gallon, at 30
    // gallons a minute 50 a second, so the period is 20 ms and half of it 10.
    EXPECT_EQ(MeterView::PulseWidth(35, 0.01f, Gallons, Size(4)).ToJson().dump(),
              R"({"Name":"Pulse Width","NameOrder":0,"Group":"Scaled Output","GroupOrder":800,"Id":"0045-03",)"
              R"("ParameterType":"Other","Locked":false,"Value":{"Value":35,"ValueType":"number","Locked":false,)"
              R"("MinValue":25,"MaxValue":10,"DefaultValue":35,"Mask":"^[0-9]+$",)"
              R"("Unit":{"UnitName":"ms","UnitCode":4}}})");

    // The number-of-pulses rule follows the size; a unit's texts follow the unit.
    const auto pulses = MeterView::NumberOfPulses(1, VolumeUnit::CubicFeet, Size(12));
    EXPECT_EQ(nlohmann::ordered_json(*ValueOf<double>(pulses).OnChange).dump(),
              nlohmann::ordered_json(Ostrel::ViewModel::OnChange::NumberOfPulses(Size(12))).dump());
    EXPECT_EQ(ValueOf<double>(pulses).Unit->UnitName, "per Cubic Foot");
    EXPECT_EQ(ValueOf<double>(pulses).Unit->UnitCode, 3);
    EXPECT_FALSE(ValueOf<double>(pulses).MinValue);
    EXPECT_EQ(ValueOf<double>(MeterView::MaxMeasurement(1, VolumeUnit::Liters, Size(4))).Unit->UnitName,
              "Liters / Minute");
}

TEST(MeterViewItems, ValuesRoundTiesToEven) {
    // Halves that a float holds exactly, such as 0.125, 0.375 and 36.5, are true ties and go to
    // the even digit: 0.12, 0.38 and 36. A value like 1.03135 is not exact in binary, so it goes
    // to whichever side is nearer. Measurements keep two decimals, pulse counts four, widths none.
    const struct {
        float value;
        std::string maxMeasurement;
        std::string numberOfPulses;
        std::string pulseWidth;
    } cases[] = {
        {37.5f, "37.5", "37.5", "38"},
        {36.5f, "36.5", "36.5", "36"},
        {0.125f, "0.12", "0.125", "0"},
        {0.375f, "0.38", "0.375", "0"},
        {1.03125f, "1.03", "1.0312", "1"},
        {1.03135f, "1.03", "1.0314", "1"},
        {12.3456f, "12.35", "12.3456", "12"},
        {-2.5f, "-2.5", "-2.5", "-2"},
        // Beyond the 32-bit range a width saturates; no number gives 0.
        {3e9f, "3000000000.0", "3000000000.0", "2147483647"},
        {-3e9f, "-3000000000.0", "-3000000000.0", "-2147483648"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ScalarText(ItemScalar(ValueOf<double>(MeterView::MaxMeasurement(c.value, Gallons, Size(4))).Value)),
                  c.maxMeasurement)
            << c.value;
        EXPECT_EQ(ScalarText(ItemScalar(ValueOf<double>(MeterView::NumberOfPulses(c.value, Gallons, Size(4))).Value)),
                  c.numberOfPulses)
            << c.value;
        // Converting a float outside the integer's range, or a NaN, is undefined in C++, so the
        // builder has to handle these before the cast; the last two rows and the NaN check below
        // pin the results.
        EXPECT_EQ(std::to_string(ValueOf<std::int32_t>(MeterView::PulseWidth(c.value, 0.01f, Gallons, Size(4))).Value),
                  c.pulseWidth)
            << c.value;
    }
    const float nan = std::numeric_limits<float>::quiet_NaN();
    EXPECT_EQ(ValueOf<std::int32_t>(MeterView::PulseWidth(nan, 0.01f, Gallons, Size(4))).Value, 0);
}

TEST(MeterViewItems, LimitsWithoutTableEntries) {
    // Size 4 has a capacity and defaults, size 9 a capacity without defaults, size 7 neither. The
    // 66 and 264 of size 9 are 0.3 and 1.2 times 220 gallons a minute. A missing default shows as
    // 0, and without a capacity both measurement limits do too. Litres scale the gallon figures: 9
    // * 3.78541 = 34.07.
    const struct {
        const char* name;
        std::function<MeterView::Item()> build;
        // A width's maximum is half the period at capacity, held to 100 ms. For 0.05 gallons a
        // pulse at 30 gallons a minute that is 50 ms; for 10 gallons it would be 10 seconds, so
        // 100 applies. Without a flow for the size or unit there is no period to halve, and 100
        // stands alone.
        std::string limits;  // min, max, default
    } cases[] = {
        {"4-20 mA, size 4", [] { return MeterView::MaxMeasurement(1, Gallons, Size(4)); }, "9.0 36.0 30.0"},
        {"4-20 mA, size 9: capacity only", [] { return MeterView::MaxMeasurement(1, Gallons, Size(9)); },
         "66.0 264.0 0.0"},
        {"4-20 mA, size 7: nothing", [] { return MeterView::MaxMeasurement(1, Gallons, Size(7)); }, "0.0 0.0 0.0"},
        {"4-20 mA, litres", [] { return MeterView::MaxMeasurement(1, VolumeUnit::Liters, Size(4)); },
         "34.07 136.27 113.56"},
        {"pulses, size 12 litres", [] { return MeterView::NumberOfPulses(1, VolumeUnit::Liters, Size(12)); },
         "absent 0.2882 0.01"},
        {"width, size 4", [] { return MeterView::PulseWidth(35, 0.05f, Gallons, Size(4)); }, "25 50 35"},
        {"width, heavy pulses: at most 100", [] { return MeterView::PulseWidth(35, 10, Gallons, Size(4)); },
         "25 100 35"},
        {"width, size 9: capacity only", [] { return MeterView::PulseWidth(35, 0.1f, Gallons, Size(9)); }, "25 14 0"},
        {"width, size 7: 100 and 0", [] { return MeterView::PulseWidth(35, 0.01f, Gallons, Size(7)); }, "25 100 0"},
        {"width, no unit member", [] { return MeterView::PulseWidth(35, 0.01f, Unit(7), Size(4)); }, "25 100 0"},
    };
    for (const auto& c : cases) EXPECT_EQ(Limits(c.build()), c.limits) << c.name;

    // The number of pulses has no stand-in for a missing maximum or default;
    // a unit without texts cannot be shown.
    EXPECT_THROW(MeterView::NumberOfPulses(1, Gallons, Size(7)), InvalidOperationException);
    // Size 9 has a capacity, so a maximum exists, but no default number of pulses; size 7 above
    // lacks both.
    EXPECT_THROW(MeterView::NumberOfPulses(1, Gallons, Size(9)), InvalidOperationException);
    EXPECT_THROW(MeterView::NumberOfPulses(1, Unit(7), Size(4)), InvalidOperationException);
    // The width in unit 7 could be built in the table above because its unit text is "ms" and
    // needs no text of the volume unit.
    EXPECT_THROW(MeterView::MaxMeasurement(1, Unit(7), Size(4)), InvalidOperationException);
}

TEST(MeterViewFromData, EveryConditionOfTheBuilders) {
    const struct {
        const char* name;
        std::function<void(MeterModels&)> change;
        // Every item needs the functional type, the nominal size and the totalizer's unit. The
        // number of pulses also needs the 4-20 mA measurement, and the width needs the channel's
        // weight, from which its maximum is computed. So losing the weight removes both, while a
        // weight of 0 removes just the number, which would be 1 / 0.
        Strings items;
        // Read parameters need less: no meter size, and for the pulse width not even a unit, since
        // it is shown in ms. That is why a missing totalizer still leaves ReadWidth.
        Strings reads;
    } cases[] = {
        {"a meter with both outputs",
         [](MeterModels&) {},
         {Max, Pulses, Width},
         {ReadMax, ReadPulses, ReadWidth, ReadUnscaled}},
        {"no functional type model", [](MeterModels& m) { m.FunctionalType = nullptr; }, {}, {}},
        {"pulse outputs only: the pulses still need the 4-20 mA model",
         [](MeterModels& m) { m.FunctionalType = std::make_shared<QuorinFunctionalTypeModel>(0x0005); },
         {Pulses, Width},
         {ReadPulses, ReadWidth, ReadUnscaled}},
        {"pulse outputs without a 4-20 mA model",
         [](MeterModels& m) {
             m.FunctionalType = std::make_shared<QuorinFunctionalTypeModel>(0x0004);
             // Without the measurement the number-of-pulses item goes, yet its read parameter
             // stays, because that one is just the inverse of the weight.
             m.AnalogOutput = nullptr;
         },
         {Width},
         {ReadPulses, ReadWidth, ReadUnscaled}},
        {"4-20 mA output only",
         [](MeterModels& m) { m.FunctionalType = std::make_shared<QuorinFunctionalTypeModel>(0x4003); },
         {Max},
         {ReadMax}},
        {"no meter attributes",
         [](MeterModels& m) { m.Attributes = nullptr; },
         {},
         {ReadMax, ReadPulses, ReadWidth, ReadUnscaled}},
        {"no nominal size",
         [](MeterModels& m) { m.Attributes->NominalSize.reset(); },
         {},
         {ReadMax, ReadPulses, ReadWidth, ReadUnscaled}},
        {"no totalizer", [](MeterModels& m) { m.Totalizer = nullptr; }, {}, {ReadWidth}},
        {"a totalizer without a unit", [](MeterModels& m) { m.Totalizer->Unit.reset(); }, {}, {ReadWidth}},
        {"no pulse output model", [](MeterModels& m) { m.Pulses = nullptr; }, {Max}, {ReadMax}},
        {"a 4-20 mA model without its measurement",
         [](MeterModels& m) { m.AnalogOutput->OutputScalingMaximumMeasurement.reset(); },
         {Width},
         {ReadPulses, ReadWidth, ReadUnscaled}},
        {"a scaled channel without its type is no scaled channel",
         [](MeterModels& m) { m.Scaled->OutputFunctionalType.reset(); },
         {Max},
         {ReadMax, ReadUnscaled}},
        {"a scaled channel without a weight",
         [](MeterModels& m) { m.Scaled->PulseWeight.reset(); },
         {Max},
         {ReadMax, ReadWidth, ReadUnscaled}},
        {"a scaled channel of weight 0 has no number of pulses",
         [](MeterModels& m) { m.Scaled->PulseWeight = 0.0f; },
         {Max, Width},
         {ReadMax, ReadWidth, ReadUnscaled}},
        {"a scaled channel without an on-time",
         [](MeterModels& m) { m.Scaled->PulseWidthOnTime.reset(); },
         {Max, Pulses},
         {ReadMax, ReadPulses, ReadUnscaled}},
        {"no unscaled channel",
         [](MeterModels& m) { m.Unscaled->OutputFunctionalType = 4; },
         {Max, Pulses, Width},
         {ReadMax, ReadPulses, ReadWidth}},
        {"an unscaled channel without a weight",
         [](MeterModels& m) { m.Unscaled->PulseWeight.reset(); },
         {Max, Pulses, Width},
         {ReadMax, ReadPulses, ReadWidth}},
        {"a size without a capacity flow leaves out the number of pulses only",
         [](MeterModels& m) { m.Attributes->NominalSize = 7; },
         {Max, Width},
         {ReadMax, ReadPulses, ReadWidth, ReadUnscaled}},
        {"a size code that is no size is the unknown size",
         [](MeterModels& m) { m.Attributes->NominalSize = 99; },
         {Max, Width},
         {ReadMax, ReadPulses, ReadWidth, ReadUnscaled}},
    };
    for (const auto& c : cases) {
        MeterModels models;
        c.change(models);
        EXPECT_EQ(ItemIds(models.List()), c.items) << c.name;
        EXPECT_EQ(ReadTexts(models.List()), c.reads) << c.name;
        // The two lists are the two kinds of the common form.
        EXPECT_EQ(MeterView::Items<MeterView::Item>(models.List()).size(), c.items.size()) << c.name;
        EXPECT_EQ(MeterView::Items<MeterView::ParameterPtr>(models.List()).size(), c.reads.size()) << c.name;
    }
}

TEST(MeterViewFromData, TakesTheFirstModelOfEachKindAndItsLocks) {
    MeterModels models;
    models.Pulses->Locked = true;
    MeterModels later;
    // The later set differs in ways that would show: its weight would give 2 pulses, litres would
    // give limits from 34.07, and its lock would reach the 4-20 mA value.
    later.Scaled->PulseWeight = 0.5f;
    later.Totalizer->Unit = VolumeUnit::Liters;
    later.AnalogOutput->Locked = true;
    auto data = models.List();
    // A null entry and a model of an unrelated kind come first, so the search must step over both
    // before it finds its own kind.
    data.insert(data.begin(), {nullptr, std::make_shared<TemperatureModel>()});
    for (const auto& model : later.List()) data.push_back(model);

    const auto items = MeterView::ProgrammableItems(data);
    ASSERT_EQ(items.size(), 3u);
    const auto& max = ValueOf<double>(items[0]);
    EXPECT_EQ(max.Value, 30.0);
    EXPECT_FALSE(max.Locked);
    EXPECT_EQ(Limits(items[0]), "9.0 36.0 30.0");
    const auto& pulses = ValueOf<double>(items[1]);
    EXPECT_EQ(pulses.Value, 10.0);
    // Number and width come from the same pulse model, so its lock is on both. The first 4-20 mA
    // model is unlocked, and the lock on the later one does not count.
    EXPECT_TRUE(pulses.Locked);
    EXPECT_EQ(Limits(items[1]), "absent 40.0 1.0");
    const auto& width = ValueOf<std::int32_t>(items[2]);
    EXPECT_EQ(width.Value, 50);
    EXPECT_TRUE(width.Locked);
    // Half the period of 10 pulses a gallon at 30 gallons a minute, at most 100 ms.
    EXPECT_EQ(Limits(items[2]), "25 100 35");
    // The lock sits on the value; the item's own flag stays false even where the value is locked.
    for (const auto& item : items) EXPECT_FALSE(item.Locked);

    EXPECT_EQ(ReadTexts(data), (Strings{ReadMax, ReadPulses, ReadWidth, ReadUnscaled}));
    EXPECT_TRUE(MeterView::ProgrammableItems({}).empty());
    EXPECT_TRUE(MeterView::ToDeviceParameters({nullptr}).empty());
}

TEST(MeterViewFromData, ASizeWithACapacityButNoPulseDefaultsLeavesOutOnlyTheNumberOfPulses) {
    MeterModels models;
    models.Attributes->NominalSize = 9;
    // A 2-inch meter still gets its screen; the direct builder still fails.
    const auto items = MeterView::ProgrammableItems(models.List());
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(items[0].Id, MeterView::MaxMeasurement(models.List())->Id);
    // At 220 gallons a minute, 0.1 gallons a pulse gives 36.7 pulses a second, a period of 27.3
    // ms; half of it, 13.6, rounds to 14. The default is 0 since this size has none.
    EXPECT_EQ(Limits(items[1]), "25 14 0");
    // Given a read's models, a missing table entry yields an empty result; given plain arguments,
    // the same size throws.
    EXPECT_FALSE(MeterView::NumberOfPulses(models.List()));
    EXPECT_THROW(MeterView::NumberOfPulses(1, Gallons, Size(9)), InvalidOperationException);
}

TEST(MeterViewFromData, ReadParametersGolden) {
    const struct {
        const char* name;
        std::function<void(MeterModels&)> change;
        Strings reads;
    } cases[] = {
        {"roundings",
         [](MeterModels& m) {
             // 1 / 0.3 is shown to four decimals for the scaled channel, 3.3333, and to one for
             // the unscaled, 3.3.
             m.Scaled->PulseWeight = 0.3f;
             // 37.5 ms is a tie and goes to the even 38; the 36.5 ms of the next case goes to 36.
             m.Scaled->PulseWidthOnTime = 0.0375f;
             m.Unscaled->PulseWeight = 0.3f;
             // 0.01 cubic metres a second is 600 litres a minute, or 158.503 gallons; at two
             // decimals the trailing zero is dropped, leaving 158.5.
             m.AnalogOutput->OutputScalingMaximumMeasurement = 0.01f;
         },
         {"Maximum Measurement: 158.5 Gallons per minute", "Number of Pulses: 3.3333 per Gallon", "Pulse Width: 38 ms",
          "Unscaled Number of Pulses: 3.3 per Gallon"}},
        {"ties to even, cubic feet",
         [](MeterModels& m) {
             // The measurement, held in cubic metres a second, is converted: 30 gallons a minute
             // become 4.01 cubic feet. Weights are taken to be in the totalizer's unit already, so
             // 0.1 still gives 10.
             m.Totalizer->Unit = VolumeUnit::CubicFeet;
             m.Scaled->PulseWidthOnTime = 0.0365f;
             // 1 / 4 = 0.25 lies midway between 0.2 and 0.3 at one decimal and goes to the even
             // 0.2.
             m.Unscaled->PulseWeight = 1.0f / 0.25f;
         },
         {"Maximum Measurement: 4.01 Cubic Feet per minute", "Number of Pulses: 10 per Cubic Foot",
          "Pulse Width: 36 ms", "Unscaled Number of Pulses: 0.2 per Cubic Foot"}},
    };
    for (const auto& c : cases) {
        MeterModels models;
        c.change(models);
        EXPECT_EQ(ReadTexts(models.List()), c.reads) << c.name;
    }

    const auto parameters = MeterView::ToDeviceParameters(MeterModels().List());
    ASSERT_EQ(parameters.size(), 4u);
    EXPECT_EQ(parameters[0]->ToJson().dump(),
              R"({"Name":"Maximum Measurement","Group":"4–20mA","OrderName":0,"OrderGroup":700,"ValueType":"string",)"
              R"("Tags":null,"Permission":null,"Value":"30 Gallons per minute","Units":null})");
    EXPECT_EQ(parameters[2]->Group, "Scaled Output");
    EXPECT_EQ(parameters[2]->OrderGroup, 800);
    EXPECT_EQ(parameters[3]->Group, "Unscaled Output");
    EXPECT_EQ(parameters[3]->OrderGroup, 900);
}

namespace {

ValueWriter Single(float value) {
    return [value](IO::StreamBase& stream) { stream.WriteSingle(value); };
}

class MeterViewRead : public ::testing::Test {
protected:
    MeterViewRead() {
        device.AttachTo(host->CrossCommunications());
        Testing::AddMeterKeyHandlers(device);
        // Two-byte values travel low byte first: {0x04, 0x40} is 0x4004, both outputs, and {0x45,
        // 0x00} below is key 0x0045, which locks the pulse outputs.
        device.SetValue(PelagonExtendedKey::QuorinFunctionalType.Value(), {0x04, 0x40});
        // Channel 1, 0.0018927 m³/s: 30 US gallons a minute.
        device.SetValue(PelagonExtendedKey::AnalogOutputScalingMaximumMeasurement.Value(),
                        {0x01, 0x00, 0xA4, 0x14, 0xF8, 0x3A});
        device.SetValue(PelagonExtendedKey::SecurityLockedKeys.Value(), {0x45, 0x00});
        // Two channels: unscaled 0.02 gallons a pulse, scaled 0.1 gallons a pulse for 50 ms.
        device.SetHandler(0x0045, [](const PelagonParameter&, Testing::SimulatedPelagonDevice::Reply& reply) {
            // Each AddSubKey call adds one channel under the same key. The unscaled channel comes
            // first again, so the order in the reply cannot stand in for the type.
            reply.Packet.Parameters.AddSubKey(0x0045, [](PelagonSubKeyValueBuilder& s) {
                s.Add(PulseOutputConfigurationSubKey::ChannelID, uint8_t{1});
                s.Add(PulseOutputConfigurationSubKey::OutputFunctionalType, uint8_t{5});
                s.Add(PulseOutputConfigurationSubKey::PulseWeight.Value(), Single(0.02f));
            });
            reply.Packet.Parameters.AddSubKey(0x0045, [](PelagonSubKeyValueBuilder& s) {
                s.Add(PulseOutputConfigurationSubKey::ChannelID, uint8_t{0});
                s.Add(PulseOutputConfigurationSubKey::OutputFunctionalType, uint8_t{2});
                s.Add(PulseOutputConfigurationSubKey::PulseWidthOnTime.Value(), Single(0.05f));
                s.Add(PulseOutputConfigurationSubKey::PulseWeight.Value(), Single(0.1f));
            });
        });
        // The locked-keys model is read with the others because the pulse model's lock comes from
        // that reply and not from its own.
        models.Add<QuorinFunctionalTypeModel>()
            .Add<MeterAttributesModel>()
            .Add<FlowTotalizerModel>()
            .Add<PulseOutputConfigurationModel>()
            .Add<Analog>()
            .Add<SecurityLockedKeysModel>();
    }

    Testing::ManualClock clock;
    std::shared_ptr<Testing::RecordingLog> log = std::make_shared<Testing::RecordingLog>();
    std::shared_ptr<Communication::CrossOverRawCommunications> host =
        std::make_shared<Communication::CrossOverRawCommunications>();
    Testing::SimulatedPelagonDevice device;
    // Declared after the host, log and clock it is built from: members are constructed in
    // declaration order and destroyed in reverse, so moving it up would hand it members not yet
    // constructed.
    SerialPacketSession session{host, log, clock};
    FirmwareModel models;
};

}  // namespace

TEST_F(MeterViewRead, ItemsOfTheModelsReadFromTheMeter) {
    ASSERT_NE(models.Read(session), nullptr);
    ASSERT_EQ(models.Get<PulseOutputConfigurationModel>()->Channels.size(), 2u);

    const auto items = MeterView::Items<MeterView::Item>(models);
    ASSERT_EQ(items.size(), 3u);
    EXPECT_EQ(items[0].Value->ToJson().dump(),
              R"({"Value":30.0,"ValueType":"number","Locked":false,"MinValue":9.0,"MaxValue":36.0,)"
              R"("DefaultValue":30.0,"Mask":"^[0-9]*(\\.[0-9]{0,2})?$",)"
              R"("Unit":{"UnitName":"Gallons / Minute","UnitCode":4}})");
    EXPECT_EQ(ValueOf<double>(items[1]).Value, 10.0);
    EXPECT_TRUE(ValueOf<double>(items[1]).Locked);
    EXPECT_EQ(Limits(items[1]), "absent 40.0 1.0");
    EXPECT_EQ(ValueOf<std::int32_t>(items[2]).Value, 50);
    EXPECT_TRUE(ValueOf<std::int32_t>(items[2]).Locked);
    EXPECT_EQ(ReadTexts(models), (Strings{ReadMax, ReadPulses, ReadWidth, ReadUnscaled}));

    // A meter of a size without a capacity flow: no number of pulses, no failure.
    Testing::MeterKeyValues unsized;
    unsized.NominalSize = 7;
    // Replaces the size while the outputs set in the fixture keep answering, as the four read
    // parameters below still show.
    Testing::AddMeterKeyHandlers(device, unsized);
    // A second set of models is used so that nothing decoded from the size 4 meter is left in the
    // lists.
    FirmwareModel again;
    again.Add<QuorinFunctionalTypeModel>()
        .Add<MeterAttributesModel>()
        .Add<FlowTotalizerModel>()
        .Add<PulseOutputConfigurationModel>()
        .Add<Analog>();
    again.Read(session);
    // Makes sure the new size really arrived, so that the shorter item list is due to it.
    ASSERT_EQ(again.Get<MeterAttributesModel>()->NominalSize, 7);
    EXPECT_EQ(ItemIds(again), (Strings{Max, Width}));
    EXPECT_EQ(ReadTexts(again), (Strings{ReadMax, ReadPulses, ReadWidth, ReadUnscaled}));
}
