// The programming model's state, catalogues, alarm items and encoder setters.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "platform/model/MeterAttributesModel.hpp"
#include "platform/model/PelagonHelper.hpp"
#include "platform/model/SecurityLockModels.hpp"
#include "platform/model/ThreeWireModels.hpp"
#include "programming/OutputModels.hpp"
#include "programming/model/Install.hpp"
#include "programming/model/KavloProgrammingModel.hpp"
#include "support/golden/Golden.hpp"

using namespace Varnok;
using namespace Varnok::Ostrel::Domain::Model::Pelagon;
using Varnok::Ostrel::ViewModel::AlarmWithDurationData;
using Varnok::Pelagon::PelagonCoreKey;
using Varnok::Pelagon::PelagonExtendedKey;
using Varnok::Pelagon::Model::PressureChannelModel;
using Varnok::Pelagon::Model::PressureModel;
using Varnok::Pelagon::Model::PressureThresholdHighModel;
using Varnok::Pelagon::Model::PressureThresholdLowModel;
using Varnok::Pelagon::Model::SecurityLockedKeysModel;
using Varnok::Pelagon::Model::TemperatureModel;
using Varnok::Pelagon::Model::ThreeWireChannelModel;
using Varnok::Pelagon::Model::ThreeWireModel;
using K = KavloProgrammingModel;

namespace {

// Looks up the builder for the alarm id and runs it with data made from the alarm's catalogue
// name. The result is empty when the model cannot show that alarm, as for alarm 8 without a
// pressure sensor, so callers that use it directly must set the model up first. An id without a
// name throws here.
std::optional<Varnok::Ostrel::ViewModel::ProgrammableItem> Build(const K& model, uint8_t alarm, bool enabled = true,
                                                                 std::optional<uint32_t> duration = std::nullopt) {
    const AlarmWithDurationData data(K::AlarmValueNames().at(alarm), enabled, alarm, duration);
    return K::AlarmsToJsonSerializableObject()[alarm](data, model);
}

// Puts the list straight into the stored key values, where the builders look for locks. Calling it
// again replaces the whole list; keys do not add up.
void LockKeys(K& model, std::vector<uint16_t> keys) {
    auto locks = std::make_shared<SecurityLockedKeysModel>();
    locks->LockedKeys = std::move(keys);
    model.PelagonValues.Set(PelagonExtendedKey::SecurityLockedKeys, locks);
}

// A pressure model with one channel, the one the limits take their unit from. Unit 0 is bar, and
// in unit 1 one bar reads as 14.5038.
std::shared_ptr<PressureModel> PressureIn(uint16_t unit) {
    auto channel = std::make_shared<PressureChannelModel>();
    channel->ChannelId = 0;
    channel->Unit = unit;
    auto pressure = std::make_shared<PressureModel>();
    pressure->AddChannel(channel);
    return pressure;
}

}  // namespace

TEST(KavloProgrammingModel, ANewModel) {
    const K model;
    EXPECT_EQ(model.Screens.Count(), 19);
    // Walks the catalogue in step with the model's screens. The pointers are compared, so this
    // checks two things at once: the order is that of the catalogue, and a new model shares the
    // catalogue's entries instead of copying them.
    std::size_t at = 0;
    for (const auto& [id, screen] : model.Screens) {
        EXPECT_EQ(screen, K::ScreenDefinitions()[at++]) << int(id);
        EXPECT_EQ(screen->Id, id);
        EXPECT_FALSE(screen->Enabled) << int(id);
    }
    EXPECT_EQ(model.Alarms.Count(), 0);
    EXPECT_EQ(model.PelagonValues.Count(), 0);
    // Asking the stored values for a missing key gives null, whereas the catalogues and setter
    // tables throw KeyNotFoundException.
    EXPECT_EQ(model.PelagonValues[PelagonCoreKey::Pressure], nullptr);
    EXPECT_TRUE(model.ToBeProgrammed.empty());
    EXPECT_EQ(model.LockedAlarms.Count(), 0);
    for (const auto& duration : {model.ReverseFlowIndicatorDuration, model.MovementAlarmDuration,
                                 model.TemperatureAlarmDuration, model.PressureAlarmDuration})
        EXPECT_EQ(duration, 0u);
    // Empty, not zero: unlike the four durations above, this one can tell "never set" from a
    // duration of 0.
    EXPECT_FALSE(model.ProgramAlertDuration);
    EXPECT_FALSE(model.TemperatureUnit);
    EXPECT_EQ(model.Pressure, nullptr);
    EXPECT_TRUE(model.IsValid());
}

TEST(KavloProgrammingModel, ScreenCatalogueAsOneTable) {
    std::string text;
    // One line for each screen in catalogue order, with "-" where there is no display name. Any
    // change to a number, name, order or id text shows up as a difference in the golden file.
    for (const auto& screen : K::ScreenDefinitions())
        text += fmt::format("{} {} {} | {} | {}\n", screen->Order, screen->Id, screen->Name,
                            screen->DisplayName.value_or("-"), K::ScreenIds()[screen->Id]);
    Testing::ExpectGolden("programming/golden/KavloScreenCatalogue.txt", text);
    // The dash is the three UTF-8 bytes of an en dash. The literal is split after it because a hex
    // escape takes every hex digit that follows, so "\x93" joined to "20mA" would be read as one
    // longer escape.
    EXPECT_EQ(K::ScreenDefinitions()[14]->Name,
              "4\xE2\x80\x93"
              "20mA Set Point");
    EXPECT_EQ(K::ScreenIds()[255], "0E01-05-FF");
    // One more than the 19 screens: id 255 has an id text but is no screen, as the list of absent
    // ids below confirms.
    EXPECT_EQ(K::ScreenIds().Count(), 20);
    // The addresses are compared, so both names must lead to the same list and not to two equal
    // ones.
    EXPECT_EQ(&K::ScreensInOrder(), &K::ScreenDefinitions());
    for (const auto& screen : K::ScreenDefinitions()) {
        EXPECT_EQ(K::ScreenLookupById()[screen->Id], screen);
        EXPECT_EQ(K::ScreenLookupByName()[screen->Name], screen);
    }
    for (const uint8_t id : {2, 3, 4, 13, 15, 16, 18, 22, 23, 255})
        EXPECT_FALSE(K::ScreenLookupById().ContainsKey(id)) << int(id);
    // A count equal to the number of screens in a new model means no two of them share an id.
    EXPECT_EQ(K::ScreenLookupById().Count(), 19);
}

TEST(KavloProgrammingModel, AlarmCatalogueAsOneTable) {
    std::string text;
    for (const auto& [id, name] : K::AlarmValueNames()) {
        const bool duration = std::ranges::find(K::AlarmsWithDuration(), id) != K::AlarmsWithDuration().end();
        text += fmt::format("{} {} {} {}\n", id, name, duration ? "duration" : "-", K::AlarmIds()[id]);
        // Looking each name up again must lead back to its id, so alarm names have to be unique.
        EXPECT_EQ(K::AlarmNamesValue().at(name), id);
    }
    Testing::ExpectGolden("programming/golden/KavloAlarmCatalogue.txt", text);
    // These are the alarms whose items carry a duration value. A duration given to another alarm,
    // such as 0, is not shown.
    EXPECT_TRUE(std::ranges::equal(K::AlarmsWithDuration(), std::vector<uint8_t>{1, 4, 6, 7, 8, 9}));
    EXPECT_EQ(K::AlarmsToJsonSerializableObject().Count(), 10);
    EXPECT_EQ(K::ScreenTableKey, 5);
}

TEST(KavloProgrammingModel, ScreensByNameAndCopies) {
    struct Case {
        std::string Name;
        bool Enabled;
        uint8_t Id;
        int32_t Order;
    };
    // The name is looked up in the catalogue with case respected: "Rate of Flow" gives id 8 and
    // order 5, "Rate Of Flow" is not found and leaves both at 0. An unknown name is kept and does
    // not throw. Id 0 alone does not mean "not found", since "All Segments OFF" has id 0 too, with
    // order 18.
    for (const auto& c : std::vector<Case>{{"Rate of Flow", true, 8, 5},
                                           {"All Segments OFF", false, 0, 18},
                                           {"Total Consumption", true, 5, 0},
                                           {"Rate Of Flow", true, 0, 0},
                                           {"", false, 0, 0}}) {
        const Screen screen(c.Name, c.Enabled);
        EXPECT_EQ(screen.Id, c.Id) << c.Name;
        EXPECT_EQ(screen.Order, c.Order) << c.Name;
        EXPECT_EQ(screen.Name, c.Name);
        EXPECT_EQ(screen.Enabled, c.Enabled);
        EXPECT_FALSE(screen.DisplayName) << c.Name;
    }

    const auto& catalogue = *K::ScreenLookupById()[5];
    ASSERT_TRUE(catalogue.DisplayName);
    // Uses screen 5 because it has a display name in the catalogue; the copy must come out without
    // it.
    Screen copy(catalogue);
    EXPECT_EQ(copy.Id, 5);
    EXPECT_EQ(copy.Order, 0);
    EXPECT_EQ(copy.Name, "Total Consumption");
    EXPECT_FALSE(copy.DisplayName);

    Screen labelled(9, 3, "x");
    labelled.DisplayName = "kept";
    // Copy differs from the copy constructor in what it leaves alone. Order goes from 3 to 6, and
    // the name and enabled state are taken over, but the target keeps its own id 9 and its display
    // name.
    labelled.Copy(Screen("Pressure", true));
    EXPECT_EQ(labelled.Id, 9);
    EXPECT_EQ(labelled.Order, 6);
    EXPECT_EQ(labelled.Name, "Pressure");
    EXPECT_TRUE(labelled.Enabled);
    EXPECT_EQ(labelled.DisplayName, "kept");
    EXPECT_EQ(Screen().Id, 0);
    // This form takes an id and a name and looks nothing up, so the order stays 0.
    EXPECT_EQ(Screen(7, "Six").Order, 0);
}

TEST(KavloProgrammingModel, FunctionalTypeWord) {
    struct Case {
        uint16_t Word;
        bool Analog, Pressure, ScaledUnscaled, Encoder;
    };
    // The two top bits are flags: 0x4000 for the analog output and 0x8000 for the pressure sensor.
    // The low bits are read as a number, not as flags: 1, 2 and 3 mean an encoder, 4
    // scaled/unscaled, 5 both, and 6 neither, although 6 contains the bit of 4. In 0xC105 both
    // flags are set and the low part is 5, so all four are true; the extra 0x0100 changes nothing.
    for (const auto& c : std::vector<Case>{{0x0000, false, false, false, false},
                                           {0x0001, false, false, false, true},
                                           {0x0003, false, false, false, true},
                                           {0x0004, false, false, true, false},
                                           {0x0005, false, false, true, true},
                                           {0x0006, false, false, false, false},
                                           {0x4002, true, false, false, true},
                                           {0x8000, false, true, false, false},
                                           {0xC105, true, true, true, true}}) {
        K model;
        model.SetFunctionalType(c.Word);
        EXPECT_EQ(model.HasAnalogOutput, c.Analog) << c.Word;
        EXPECT_EQ(model.HasPressureSensor, c.Pressure) << c.Word;
        EXPECT_EQ(model.HasScaledUnscaledOutput, c.ScaledUnscaled) << c.Word;
        EXPECT_EQ(model.HasEncoderOutput, c.Encoder) << c.Word;
    }
}

TEST(KavloProgrammingModel, StoredPressureLimitsByKindOnly) {
    K model;
    EXPECT_EQ(model.PressureThresholdLow(), nullptr);
    const auto low = std::make_shared<PressureThresholdLowModel>(0, 1.5f);
    model.PelagonValues.Set(PelagonCoreKey::LowPressureAlarmLimit, low);
    // A low-limit model is stored under the high-limit key on purpose. The getter checks the type
    // of what it finds, so a model of the wrong kind gives null instead of being read as a high
    // limit.
    model.PelagonValues.Set(PelagonCoreKey::HighPressureAlarmLimit, std::make_shared<PressureThresholdLowModel>());
    EXPECT_EQ(model.PressureThresholdLow(), low);
    EXPECT_EQ(model.PressureThresholdHigh(), nullptr);
}

TEST(KavloProgrammingModel, TemperatureAlarmItemAsGoldenJson) {
    K model;
    model.TemperatureUnit = 1;
    model.TemperatureThresholdLow = 10;
    // The low limit is in unit 0 while the model shows unit 1, and the high limit is already in
    // unit 1. The golden item therefore covers one limit that is in another unit and one that is
    // not.
    model.TemperatureThresholdLow_unit = 0;
    model.TemperatureThresholdHigh = 120.04;
    model.TemperatureThresholdHigh_unit = 1;
    auto low = std::make_shared<Ostrel::Domain::Model::Pelagon::Data::LowTemperatureAlarmLimitModel>();
    // Just the low limit is locked, through its own stored model and without a list of locked
    // keys, so the golden file can show a lock that belongs to one limit.
    low->Locked = true;
    model.PelagonValues.Set(PelagonCoreKey::LowTemperatureAlarmLimit, low);
    Testing::ExpectGolden("programming/golden/KavloTemperatureAlarmItem.json",
                          Build(model, 1, true, 1296000)->ToJson().dump());
}

TEST(KavloProgrammingModel, PressureAlarmItemAsGoldenJson) {
    K model;
    // Without this flag the builder returns nothing, and the direct use of its result below would
    // have no item to work on.
    model.HasPressureSensor = true;
    model.Pressure = PressureIn(1);
    // The low limit is in unit 0 and the channel in unit 1, the high limit is in the channel's
    // unit but has more decimals than a limit shows.
    model.PelagonValues.Set(PelagonCoreKey::LowPressureAlarmLimit,
                            std::make_shared<PressureThresholdLowModel>(0, 2.0f));
    model.PelagonValues.Set(PelagonCoreKey::HighPressureAlarmLimit,
                            std::make_shared<PressureThresholdHighModel>(1, 100.123456f));
    // 0x1A05 locks the alarm itself. 0x00A4, the key that locks the low limit, is left out, so the
    // locks within one item differ.
    LockKeys(model, {0x00A5, 0x1A05});
    Testing::ExpectGolden("programming/golden/KavloPressureAlarmItem.json",
                          Build(model, 8, false, 3024000)->ToJson().dump());
}

TEST(KavloProgrammingModel, AlarmItemsByBuilder) {
    using Value32 = Ostrel::ViewModel::ProgrammableItemValue<uint32_t>;
    using ValueD = Ostrel::ViewModel::ProgrammableItemValue<double>;
    struct Case {
        uint8_t Alarm;
        std::optional<uint32_t> Duration;
        std::optional<uint32_t> Shown;  // DisplayValue; none: no duration value
        bool Limits;
    };
    // DisplayValue is the duration in whole days, rounded down: 7776000 s / 86400 = 90, and 86399
    // s, one second short of a day, gives 0. Value keeps the seconds. Alarm 4 without a duration
    // still gets a value, with 0 in both. Alarm 0 is given 15 days and shows no value at all.
    const std::vector<Case> cases{
        {0, 1296000, {}, false}, {2, {}, {}, false}, {3, {}, {}, false},     {5, {}, {}, false},
        {4, 1296000, 15, false}, {4, {}, 0, false},  {6, 86399, 0, false},   {7, 7776000, 90, false},
        {9, 172800, 2, false},   {1, {}, 0, true},   {8, 3888000, 45, true},
    };
    K model;
    // Needed for alarm 8, which has no item otherwise; the other alarms in the table build without
    // regard to it.
    model.HasPressureSensor = true;
    for (const auto& c : cases) {
        const auto item = Build(model, c.Alarm, false, c.Duration);
        ASSERT_TRUE(item) << int(c.Alarm);
        EXPECT_EQ(item->Name, K::AlarmValueNames().at(c.Alarm));
        EXPECT_EQ(item->Enabled, false);
        EXPECT_FALSE(item->Locked);
        if (!c.Shown) {
            EXPECT_EQ(item->Value, nullptr) << int(c.Alarm);
        } else {
            const auto value = std::dynamic_pointer_cast<Value32>(item->Value);
            // Stops before the value is used: the cast gives null if the item has no value or one
            // of another number type.
            ASSERT_NE(value, nullptr) << int(c.Alarm);
            EXPECT_EQ(value->Value, c.Duration.value_or(0)) << int(c.Alarm);
            EXPECT_EQ(std::get<uint32_t>(*value->DisplayValue), *c.Shown) << int(c.Alarm);
        }
        // Low and high limits come as a pair, and just the temperature alarm 1 and the pressure
        // alarm 8 have them.
        EXPECT_EQ(item->LowValue != nullptr, c.Limits) << int(c.Alarm);
        EXPECT_EQ(item->HighValue != nullptr, c.Limits) << int(c.Alarm);
    }

    // Without limit models or a unit: bar and Celsius, values 0, not locked.
    const auto pressure = Build(model, 8);
    const auto high = std::dynamic_pointer_cast<ValueD>(pressure->HighValue);
    EXPECT_EQ(high->Value, 0.0);
    EXPECT_EQ(std::get<double>(*high->MinValue), 1.0);
    EXPECT_EQ(std::get<double>(*high->MaxValue), 9.0);
    // The range 1 to 9 is the one for bar, but without a pressure model there is no channel to
    // name the unit, so the name stays empty. Temperature below does give its name in the same
    // situation.
    EXPECT_EQ(high->Unit->UnitName, "");
    EXPECT_FALSE(high->Locked);
    const auto temperature = std::dynamic_pointer_cast<ValueD>(Build(model, 1)->LowValue);
    EXPECT_EQ(std::get<double>(*temperature->MinValue), 1.0);
    EXPECT_EQ(std::get<double>(*temperature->MaxValue), 60.0);
    EXPECT_EQ(temperature->Unit->UnitName, "\u00B0C");
    EXPECT_FALSE(temperature->Locked);

    // No pressure sensor, no pressure item.
    model.HasPressureSensor = false;
    // A missing sensor is a normal state of a meter, so the builder answers with an empty result.
    // An alarm id outside 0 to 9 has no builder and throws.
    EXPECT_FALSE(Build(model, 8));
    EXPECT_THROW(K::AlarmsToJsonSerializableObject()[10], KeyNotFoundException);
}

TEST(KavloProgrammingModel, AlarmItemsLockedByTheAlarmKeyOnly) {
    struct Case {
        std::vector<uint16_t> Keys;
        bool Locked;
    };
    // One key, 0x1A05, locks every alarm item, wherever it stands in the list. Its neighbour
    // 0x1A04 and the keys of the pressure limits, 0x00A4 and 0x00A5, must not.
    for (const auto& c : std::vector<Case>{
             {{0x1A05}, true}, {{0x0030, 0x1A05, 0xFFFE}, true}, {{0x1A04, 0x00A4, 0x00A5}, false}, {{}, false}}) {
        K model;
        LockKeys(model, c.Keys);
        for (const uint8_t alarm : {0, 1, 4}) {
            const auto item = Build(model, alarm, true, 1296000);
            EXPECT_EQ(item->Locked, c.Locked) << int(alarm);
            // Alarm 0 has no duration value, so the cast gives null and the inner check is
            // skipped. For alarms 1 and 4 the lock has to reach the duration as well as the item.
            if (const auto value =
                    std::dynamic_pointer_cast<Ostrel::ViewModel::ProgrammableItemValue<uint32_t>>(item->Value)) {
                EXPECT_EQ(value->Locked, c.Locked) << int(alarm);
            }
        }
    }
}

TEST(KavloProgrammingModel, PressureLimitsFollowTheFirstChannel) {
    using ValueD = Ostrel::ViewModel::ProgrammableItemValue<double>;
    struct Case {
        std::optional<uint16_t> ChannelUnit;
        std::optional<uint16_t> ThresholdUnit;
        float Threshold;
        double Low, High, Value;
        bool LowLocked;
    };
    // The channel decides range and unit, and the limit is converted to it. A limit of 1.0 in unit
    // 0 on a channel in unit 1 is 14.503773773, shown rounded as 14.5038 in the range 14 to 130.
    // The other way round, 14.503773773 becomes 1.0 in the range 1 to 9. With equal units the
    // value passes unchanged.
    const std::vector<Case> cases{
        {0, 0, 2.5f, 1, 9, 2.5, false},
        {1, 1, 40.0f, 14, 130, 40.0, false},
        {1, 0, 1.0f, 14, 130, 14.5038, true},
        {0, 1, 14.503773773f, 1, 9, 1.0, false},
        // A threshold without a unit is not valid: its value is taken as it is.
        {1, {}, 3.0f, 14, 130, 3.0, false},
    };
    for (const auto& c : cases) {
        K model;
        model.HasPressureSensor = true;
        model.Pressure = PressureIn(0);
        // PressureIn takes a plain unit, so the case's optional one is put in afterwards.
        model.Pressure->Channels().front()->Unit = c.ChannelUnit;
        model.PelagonValues.Set(PelagonCoreKey::LowPressureAlarmLimit,
                                std::make_shared<PressureThresholdLowModel>(c.ThresholdUnit, c.Threshold));
        // 0x00A4 locks the low limit by itself; the alarm's own key is not needed for it.
        if (c.LowLocked) LockKeys(model, {0x00A4});
        const auto low = std::dynamic_pointer_cast<ValueD>(Build(model, 8)->LowValue);
        EXPECT_EQ(std::get<double>(*low->MinValue), c.Low);
        EXPECT_EQ(std::get<double>(*low->MaxValue), c.High);
        EXPECT_NEAR(low->Value, c.Value, 1e-9) << c.Threshold;
        EXPECT_EQ(low->Locked, c.LowLocked);
        EXPECT_EQ(low->Unit->UnitCode, c.ChannelUnit.value_or(0));
    }
}

TEST(KavloProgrammingModel, EncoderSettingsSetTheModel) {
    using Json = nlohmann::ordered_json;
    const auto& setters = K::EncoderJsonToModel();
    K model;
    // Each setter is found by the setting's name and takes the value, the JSON element it came
    // from and the model. These four ignore the empty element and set one field each.
    setters[std::string(K::UnitOfMeasure_name)](3, Json::object(), model);
    setters[std::string(K::BillingUnit_name)](-2, Json::object(), model);
    setters[std::string(K::RateOfFlowUnit_name)](6, Json::object(), model);
    setters[std::string(K::RateOfFlowTime_name)](2, Json::object(), model);
    EXPECT_EQ(model.VolumeUnitOfMeasure, 3);
    EXPECT_EQ(model.BillingUnit, -2);
    EXPECT_EQ(model.RateOfFlowVolumeUnit, 6);
    EXPECT_EQ(model.RateOfFlowTimeUnit, 2);

    setters[std::string(K::TemperatureUnit_name)](1, Json::object(), model);
    EXPECT_EQ(model.TemperatureUnit, 1);
    // The temperature unit goes to two places: the model's field, which the alarm item uses, and a
    // stored temperature model that is created here with channels 0 and 1, both in the new unit.
    const auto temperature = model.Stored<TemperatureModel>(PelagonCoreKey::Temperature);
    ASSERT_NE(temperature, nullptr);
    ASSERT_EQ(temperature->Channels().size(), 2u);
    for (uint8_t id = 0; id < 2; ++id) {
        EXPECT_EQ(temperature->Channels()[id]->ChannelId, id);
        EXPECT_EQ(temperature->Channels()[id]->Unit, 1);
    }

    setters[std::string(K::PressureUnit_name)](1, Json::object(), model);
    const auto pressure = model.Stored<PressureModel>(PelagonCoreKey::Pressure);
    ASSERT_NE(pressure, nullptr);
    ASSERT_EQ(pressure->Channels().size(), 1u);
    EXPECT_EQ(pressure->Channels()[0]->Unit, 1);
    // With no pressure read before, the setter also fills the model's own Pressure, so the limits
    // have a first channel to follow.
    ASSERT_NE(model.Pressure, nullptr);
    EXPECT_EQ(model.Pressure->Channels().front()->Unit, 1);
    // A meter that read its pressure channel keeps it first.
    K read;
    read.Pressure = PressureIn(0);
    setters[std::string(K::PressureUnit_name)](1, Json::object(), read);
    // The new unit is in the stored value, but the channel that was read stays in front. Since the
    // alarm limits follow the first channel, they go on using the unit that was read.
    EXPECT_EQ(read.Pressure->Channels().front()->Unit, 0);
    EXPECT_EQ(read.Stored<PressureModel>(PelagonCoreKey::Pressure)->Channels().front()->Unit, 1);

    // Resolution is a field of the model but not a setting that can be looked up here, and an
    // unknown name throws instead of being ignored.
    EXPECT_THROW(setters["Resolution"], KeyNotFoundException);
}

TEST(KavloProgrammingModel, DigitsFromEncoderReplaceTheirChannel) {
    using Json = nlohmann::ordered_json;
    const auto& setters = K::EncoderJsonToModel();
    K model;
    auto read = std::make_shared<ThreeWireModel>();
    auto channel0 = std::make_shared<ThreeWireChannelModel>();
    channel0->ChannelId = 0;
    channel0->DialCount = 6;
    // Protocol is set to be lost: a channel written by a setter is a new one, and the check for an
    // empty Protocol below tells replacing from editing.
    channel0->Protocol = 3;
    read->Add(channel0);
    model.PelagonValues.Set(PelagonCoreKey::ThreeWireConfiguration, read);

    struct Case {
        std::string_view Setting;
        Json Element;
        int32_t Value;
        uint8_t Channel;
    };
    // The setting's name gives the channel, 0 for the plain one and 1 for the dual one, unless the
    // element has a ChannelId, which wins. The cases run in order on one model: channel 0 becomes
    // 8, channel 1 becomes 5 and then 7, and channel 0 ends at 9.
    for (const auto& c : std::vector<Case>{{K::DigitsFromEncoder_name, Json::object(), 8, 0},
                                           {K::DigitsFromEncoderDual_name, Json::object(), 5, 1},
                                           {K::DigitsFromEncoder_name, Json{{"ChannelId", 1}}, 7, 1},
                                           {K::DigitsFromEncoderDual_name, Json{{"ChannelId", 0}}, 9, 0}}) {
        setters[std::string(c.Setting)](c.Value, c.Element, model);
        const auto encoder = model.Stored<ThreeWireModel>(PelagonCoreKey::ThreeWireConfiguration);
        // The encoder model that was read is changed in place, so anyone who holds a pointer to it
        // sees the new channels.
        ASSERT_EQ(encoder, read);
        const auto& channel = encoder->Channels->at(c.Channel);
        EXPECT_EQ(channel->ChannelId, c.Channel);
        EXPECT_EQ(channel->DialCount, c.Value);
        EXPECT_FALSE(channel->Protocol);
    }
    // Four writes leave two channels: a repeated id replaces its entry and does not add another.
    EXPECT_EQ(read->Channels->size(), 2u);

    // Without an encoder model one is made and stored.
    K fresh;
    setters[std::string(K::DigitsFromEncoderDual_name)](4, Json::object(), fresh);
    const auto made = fresh.Stored<ThreeWireModel>(PelagonCoreKey::ThreeWireConfiguration);
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->Channels->size(), 1u);
    // There is one channel and it is found at 1, so Channels is looked up by channel id and not by
    // position.
    EXPECT_EQ(made->Channels->at(1)->DialCount, 4);
}

TEST(KavloProgrammingModel, OneByteSettingsRefuseWhatDoesNotFit) {
    using Json = nlohmann::ordered_json;
    const auto& setters = K::EncoderJsonToModel();
    struct Case {
        std::string_view Setting;
        int32_t Value;
        Json Element;
    };
    // Cut to a smaller type, several of these would pass for sensible values: 265 would become 9
    // digits, channel 256 would become 0, and 65537 would become unit 1. So the range is checked
    // before the number is narrowed, for the channel in the element too.
    for (const auto& c : std::vector<Case>{{K::DigitsFromEncoder_name, 265, Json::object()},
                                           {K::DigitsFromEncoder_name, -1, Json::object()},
                                           {K::DigitsFromEncoder_name, 6, Json{{"ChannelId", 256}}},
                                           {K::PressureUnit_name, 65537, Json::object()},
                                           {K::TemperatureUnit_name, -1, Json::object()}}) {
        K model;
        EXPECT_THROW(setters[std::string(c.Setting)](c.Value, c.Element, model), FormatException) << c.Setting;
        // A refused value must leave no trace: the check comes before any model is created or
        // stored, so a failed setting does not leave a half-changed model.
        EXPECT_EQ(model.PelagonValues.Count(), 0) << c.Setting;
        EXPECT_FALSE(model.TemperatureUnit);
    }
}

TEST(KavloProgrammingModel, InstallHandsTheKeyModelsTheirTexts) {
    using Varnok::Pelagon::Model::MeterAttributesModel;
    using Varnok::Pelagon::Model::PelagonHelper;
    MeterAttributesModel meter;
    meter.Type = 10;
    // The texts are shared by the whole process, so these two checks hold as long as nothing has
    // installed them earlier in the same run.
    EXPECT_FALSE(PelagonHelper::HumanizeScreens(5));
    EXPECT_EQ(meter.TypeName(), "Unknown");

    // Called twice to show that a repeated installation neither fails nor changes the texts.
    InstallProgrammingModel();
    InstallProgrammingModel();
    EXPECT_EQ(PelagonHelper::HumanizeScreens(5), "Flow - Total Consumption");
    EXPECT_EQ(PelagonHelper::HumanizeScreens(25), "Flow - Forward Flow Total");
    // Screen 8 is in the catalogue and 2 is not, yet both give no text, so an empty result does
    // not mean that the screen is unknown.
    EXPECT_FALSE(PelagonHelper::HumanizeScreens(8));
    EXPECT_FALSE(PelagonHelper::HumanizeScreens(2));
    // The meter was made before the installation and still gets its name, because the text is
    // looked up when TypeName is called.
    EXPECT_EQ(meter.TypeName(), "Turbine Meter 1");
    meter.Type = 0;
    EXPECT_EQ(meter.TypeName(), "TBD");
    meter.Type = 300;
    // A type outside the installed names falls back to the same word that was given before the
    // installation, while type 0 has a text of its own.
    EXPECT_EQ(meter.TypeName(), "Unknown");
}
