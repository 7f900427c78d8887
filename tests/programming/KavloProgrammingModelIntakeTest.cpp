// The intake of the edited programming screen: what each section sets on the
// model, and the error each kind of bad document gives.
#include <gtest/gtest.h>

#include <algorithm>
#include <any>
#include <limits>
#include <set>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/model/ThreeWireModels.hpp"
#include "platform/model/ThresholdModels.hpp"
#include "platform/model/Units.hpp"
#include "programming/ModemModels.hpp"
#include "programming/OutputModels.hpp"
#include "programming/ProgrammingJsonParseException.hpp"
#include "programming/model/KavloProgrammingModel.hpp"
#include "programming/model/PulseInputConfigurationModel.hpp"
#include "programming/model/PulseOutputConfigurationModel.hpp"
#include "support/core/DeepJson.hpp"
#include "support/golden/Golden.hpp"

namespace {

using namespace Varnok::Ostrel::Domain::Model::Pelagon;
using Data::AnalogOutputScalingMaximumMeasurementModel;
using Data::ModemAccessPointName;
using Data::PulseInputConfigurationModel;
using Data::PulseOutputConfigurationModel;
using Varnok::Pelagon::Model::PressureThresholdHighModel;
using Varnok::Pelagon::Model::PressureThresholdLowModel;
using Varnok::Pelagon::Model::ThreeWireModel;
using Varnok::Pelagon::Model::VolumeUnit;
using Json = nlohmann::ordered_json;

// Puts the items under the two top-level sections the intake requires. The extra data defaults to
// an empty object because a document without that section is refused before its items count.
std::string Document(const Json& data, const Json& extra = Json::object()) {
    return Json{{"Data", data}, {"ExtraData", extra}}.dump();
}

// An enabled alarm item by default. The given fields are laid over it by key, so {"Enabled",
// "yes"} replaces the true flag while "LowValue" is added beside it.
Json Alarm(const std::string& name, Json fields = Json::object()) {
    Json item{{"Name", name}, {"ParameterType", "Alarm"}, {"Enabled", true}};
    for (const auto& [key, value] : fields.items()) item[key] = value;
    return item;
}

// The setting's value sits one level down, in an object under "Value", the same nesting the alarm
// limits and outputs use.
Json Encoder(const std::string& name, const Json& value) {
    return {{"Name", name}, {"ParameterType", "Encoder"}, {"Value", {{"Value", value}}}};
}

// Carries no "ParameterType": the intake finds an output by its id. The unit code is the item's
// own, which the outputs test sets apart from the unit of measure.
Json Output(std::string_view id, const Json& value, int unitCode) {
    return {{"Id", std::string(id)}, {"Value", {{"Value", value}, {"Unit", {{"UnitCode", unitCode}}}}}};
}

// The chosen value should name one of the two selections. The last parts of their ids are
// hexadecimal: 0x19 is 25 and 0x05 is 5, the two screens the flow test looks at.
Json Flow(bool enabled, const std::string& chosen) {
    return {{"Name", "Flow"},
            {"ParameterType", "Screen"},
            {"Enabled", enabled},
            {"Value",
             {{"Value", chosen},
              {"Selections", Json::array({{{"Value", "0E01-05-19"}, {"Description", "Forward Flow Total"}},
                                          {{"Value", "0E01-05-05"}, {"Description", "Total Consumption"}}})}}}};
}

// The outputs depend on each other: number of pulses without this unit item is refused, and a
// pulse width needs a meter size and a number of pulses besides.
const std::string UnitOfVolume = "0030-07";
const std::string MaxMeasurement = "0C88";
const std::string NumberOfPulses = "0045-05";
const std::string PulseWidth = "0045-03";

// All 19 screens exist from the start and are off, so later sections switch on entries that are
// already there instead of adding them.
TEST(KavloProgrammingModelIntake, AnEmptyScreenGivesAFreshValidModel) {
    const auto model = KavloProgrammingModel::FromJsonString(R"({"Data": [], "ExtraData": {}})");
    EXPECT_TRUE(model->IsValid());
    EXPECT_EQ(model->Screens.Count(), 19);
    // The id is a byte and would print as a character in a failure message without the cast.
    for (const auto& [id, screen] : model->Screens) EXPECT_FALSE(screen->Enabled) << int(id);
    EXPECT_EQ(model->Alarms.Count(), 0);
    EXPECT_EQ(model->PelagonValues.Count(), 0);
    // Not the same as having all screens off: the screen table's writer sends nothing while this
    // is false, but sends an empty table when it is true and no screen is on.
    EXPECT_FALSE(model->CarriesScreens);
    EXPECT_TRUE(model->CarriedEncoderSettings.empty());
}

// A failure inside a section names that section and hands back the JSON at fault: one item for
// alarms and encoder settings, the whole list for screens. Failures of the document as a whole,
// and the two pulse width rules, carry no data.
TEST(KavloProgrammingModelIntake, BadDocumentsFailWithTheirSection) {
    struct Case {
        const char* Name;
        std::string Text;
        std::string Message;
        Json Data;  // null when the error carries none
    };
    // The bad items are named here because each is used twice, once in the document and once as
    // the data the error must hand back.
    const Json unknownAlarm = Alarm("Volcano");
    // Good by itself; a request may set the low pressure limit once, so the second copy is what
    // fails.
    const Json lowPressure = Alarm("Pressure", {{"LowValue", {{"Value", 2.0}, {"Unit", {{"UnitCode", 0}}}}}});
    const Json badEncoder = Encoder("Unit Of Measure", "four");
    // Beyond a signed 64-bit number: taken as such it would wrap to -1.
    const Json hugeEncoder = Encoder("Unit Of Measure", std::numeric_limits<std::uint64_t>::max());
    // Kept as an array, not a single item, since a screens failure returns the section's list.
    const Json flowWithoutSelections =
        Json::array({{{"Name", "Flow"}, {"ParameterType", "Screen"}, {"Value", {{"Value", "x"}}}}});
    const Json unknownScreen = Json::array({{{"Name", "Sunset"}, {"ParameterType", "Screen"}, {"Enabled", true}}});
    // The last two rows also fix the order of the pulse width checks. The first of them lacks both
    // the meter size and the number of pulses, and the meter size is the one reported.
    const std::vector<Case> cases{
        {"no extra data", R"({"Data": []})", "Enumerating top-level sections", nullptr},
        {"no data", R"({"ExtraData": {}})", "Enumerating top-level sections", nullptr},
        {"extra data not an object", R"({"Data": [], "ExtraData": []})", "Enumerating top-level sections", nullptr},
        {"malformed", R"({"Data": [)", "Enumerating top-level sections", nullptr},
        {"nested too deep", R"({"Data":[],"ExtraData":{"A":)" + Varnok::Testing::DeepJsonValue() + R"(,"B":1}})",
         "Enumerating top-level sections", nullptr},
        {"a repeated id", Document(Json::array({{{"Id", "0031-07-00"}}, {{"Id", "0031-07-00"}}})),
         "Enumerating top-level sections", nullptr},
        {"outputs without the unit of measure", Document(Json::array({Output(NumberOfPulses, 1.0, 4)})),
         "Enumerating top-level sections", nullptr},
        {"an unknown alarm", Document(Json::array({unknownAlarm})), "Deserializing Alarms", unknownAlarm},
        {"two low pressure values", Document(Json::array({lowPressure, lowPressure})), "Deserializing Alarms",
         lowPressure},
        {"an encoder value that is no integer", Document(Json::array({badEncoder})), "Deserializing Encoder",
         badEncoder},
        {"an encoder value beyond any integer it could be", Document(Json::array({hugeEncoder})),
         "Deserializing Encoder", hugeEncoder},
        {"an unknown encoder setting", Document(Json::array({Encoder("Colour", 3)})), "Deserializing Encoder",
         Encoder("Colour", 3)},
        {"a flow choice without selections", Document(flowWithoutSelections), "Deserializing Screens",
         flowWithoutSelections},
        {"a screen the catalogue lacks", Document(unknownScreen), "Deserializing Screens", unknownScreen},
        {"a pulse width without a meter size, even without a value",
         Document(Json::array({Output(UnitOfVolume, 4, 4), {{"Id", PulseWidth}}})), "PulseWidth requires MeterSize",
         nullptr},
        {"a pulse width without a number of pulses",
         Document(Json::array({Output(UnitOfVolume, 4, 4), Output(PulseWidth, 50.0, 4)}), {{"MeterSize", 4}}),
         "PulseWidth requires NumberOfPulses", nullptr},
    };
    // The checks here do not stop the test, so a wrong row is reported by name and the rest still
    // run. An exception of another type is not caught and ends the loop.
    for (const auto& c : cases) {
        try {
            KavloProgrammingModel::FromJsonString(c.Text);
            ADD_FAILURE() << c.Name << ": no failure";
        } catch (const ProgrammingJsonParseException& e) {
            EXPECT_EQ(std::string(e.what()), c.Message) << c.Name;
            EXPECT_EQ(e.Data(), c.Data) << c.Name;
        }
    }
}

// Of the five items three are taken: Pressure, Temperature and Reverse Flow. The Pressure item
// without "Enabled" and the Leak item whose flag is the text "yes" leave no trace.
TEST(KavloProgrammingModelIntake, AlarmsSetTheirFlagsDurationsAndLimits) {
    const auto model = KavloProgrammingModel::FromJsonString(Document(Json::array({
        Alarm("Pressure", {{"LowValue", {{"Value", 2.5}, {"Unit", {{"UnitCode", 1}}}}}, {"Value", {{"Value", 1800}}}}),
        Alarm("Temperature", {{"Enabled", false},
                              {"LowValue", {{"Value", "1.5"}, {"Unit", {{"UnitCode", 0}}}}},
                              {"HighValue", {{"Value", 60}, {"Unit", {{"UnitCode", 1}}}}}}),
        // Without a true or false "Enabled" an item is skipped whole.
        {{"Name", "Pressure"}, {"ParameterType", "Alarm"}, {"HighValue", {{"Value", 9.0}}}},
        Alarm("Leak", {{"Enabled", "yes"}}),
        Alarm("Reverse Flow", {{"Value", {{"Value", "3600"}}}}),
    })));
    const auto low = model->GetValue<PressureThresholdLowModel>(PressureThresholdLowModel::Key);
    ASSERT_TRUE(low);
    // The limit and its unit are stored as sent. Conversion is left to the writers, so a unit lost
    // here would change the limit that reaches the meter.
    EXPECT_EQ(low->Value, 2.5);
    EXPECT_EQ(low->Unit, 1);
    // The one high pressure limit in the document sits in the item without "Enabled", so it must
    // not get through.
    EXPECT_EQ(model->GetValue<PressureThresholdHighModel>(), nullptr);
    EXPECT_TRUE(model->PressureAlarmEnabled);
    EXPECT_EQ(model->Alarms[8].Duration, 1800u);
    // A disabled alarm still sets its limits: the flag is false here, yet both temperature
    // thresholds are taken, the low one from text.
    EXPECT_FALSE(model->TemperatureAlarmEnabled);
    EXPECT_EQ(model->TemperatureThresholdLow, 1.5);
    EXPECT_EQ(model->TemperatureThresholdHigh, 60.0);
    EXPECT_EQ(model->TemperatureThresholdHigh_unit, 1);
    // Entries 8, 1 and 4. A fourth would mean that a skipped item was counted.
    EXPECT_EQ(model->Alarms.Count(), 3);
    EXPECT_EQ(model->Alarms[4].Duration, 3600u);
    // The temperature item has limits but no "Value", so its duration stays empty and does not
    // become 0.
    EXPECT_EQ(model->Alarms[1].Duration, std::nullopt);
}

// Integer text such as "4" counts as a number, where "four" is refused by the bad documents test.
// The names of the settings taken are kept too, since the encoder writer goes by them.
TEST(KavloProgrammingModelIntake, EncoderSettingsTakeNumbersAndIntegerText) {
    const auto model = KavloProgrammingModel::FromJsonString(Document(Json::array({
        Encoder("Unit Of Measure", "4"),
        Encoder("Rate Of Flow Time", 2),
        {{"Name", "Digits From Encoder - Dual"},
         {"ParameterType", "Encoder"},
         {"ChannelId", 1},
         {"Value", {{"Value", 8}}}},
        // Without a value nothing is set or carried.
        {{"Name", "Billing Units"}, {"ParameterType", "Encoder"}, {"Value", {{"Value", nullptr}}}},
    })));
    EXPECT_EQ(model->VolumeUnitOfMeasure, 4);
    EXPECT_EQ(model->RateOfFlowTimeUnit, 2);
    const auto encoder = model->GetValue<ThreeWireModel>();
    ASSERT_TRUE(encoder);
    // The 8 digits land on channel 1, the item's "ChannelId".
    EXPECT_EQ(encoder->Channels->at(1)->DialCount, 8);
    // "Billing Units" came with a null value and is absent: listing it would tell the writer that
    // the request had set it.
    EXPECT_EQ(model->CarriedEncoderSettings, (std::set<std::string, std::less<>>{"Unit Of Measure", "Rate Of Flow Time",
                                                                                 "Digits From Encoder - Dual"}));
}

// One item governs two screens. The chosen selection turns on 25 or 5, and with the flow off both
// stay off although a selection is still named.
TEST(KavloProgrammingModelIntake, TheFlowChoiceEnablesOneOfTheTwoTotals) {
    struct Case {
        const char* Name;
        Json Flow;
        bool Forward;
        bool Total;
    };
    const std::vector<Case> cases{
        {"forward chosen", Flow(true, "0E01-05-19"), true, false},
        {"total chosen", Flow(true, "0E01-05-05"), false, true},
        {"flow off", Flow(false, "0E01-05-05"), false, false},
    };
    for (const auto& c : cases) {
        const auto model = KavloProgrammingModel::FromJsonString(
            Document(Json::array({c.Flow,
                                  {{"Name", "Rate of Flow"}, {"ParameterType", "Screen"}, {"Enabled", true}},
                                  {{"Name", "Checksum"}, {"ParameterType", "Screen"}}})));
        EXPECT_EQ(model->Screens[25]->Enabled, c.Forward) << c.Name;
        EXPECT_EQ(model->Screens[5]->Enabled, c.Total) << c.Name;
        EXPECT_TRUE(model->Screens[8]->Enabled) << c.Name;
        // No item turns on 12 or 10. "Checksum" is in the list without an "Enabled" flag, which
        // must not be read as on.
        EXPECT_FALSE(model->Screens[12]->Enabled) << c.Name;
        EXPECT_FALSE(model->Screens[10]->Enabled) << c.Name;
        // The position in the catalogue counted from 0, where 25 comes second after 5. It does not
        // depend on the request or on whether the screen is on.
        EXPECT_EQ(model->Screens[25]->Order, 1) << c.Name;
        // True in the flow-off case as well: what counts is that screen items came, not that one
        // of them is on.
        EXPECT_TRUE(model->CarriesScreens) << c.Name;
    }
}

// The unit comes from the value of the unit-of-measure item, here "2" for cubic meters. The items'
// own unit codes 9, 4, 3 and 0 all differ from it, so taking one of those by mistake would show.
TEST(KavloProgrammingModelIntake, TheOutputsTakeTheUnitOfMeasure) {
    const auto model = KavloProgrammingModel::FromJsonString(
        Document(Json::array({Output(UnitOfVolume, "2", 9), Output(MaxMeasurement, 1.5, 4),
                              Output(NumberOfPulses, 100.0, 3), Output(PulseWidth, 50, 0)}),
                 {{"MeterSize", 4}}));
    const auto maximum =
        model->GetValue<AnalogOutputScalingMaximumMeasurementModel>(AnalogOutputScalingMaximumMeasurementModel::Key);
    ASSERT_TRUE(maximum);
    // The cast throws unless exactly a VolumeUnit was stored, so the type is checked along with
    // the value.
    EXPECT_EQ(std::any_cast<VolumeUnit>(maximum->ExtraData.at("Unit")), VolumeUnit::CubicMeters);
    ASSERT_TRUE(maximum->MaximumMeasurement(VolumeUnit::CubicMeters));
    EXPECT_FLOAT_EQ(*maximum->MaximumMeasurement(VolumeUnit::CubicMeters), 1.5f);

    const auto pulses = model->GetValue<PulseOutputConfigurationModel>(PulseOutputConfigurationModel::Key);
    ASSERT_TRUE(pulses);
    EXPECT_EQ(std::any_cast<VolumeUnit>(pulses->ExtraData.at("Unit")), VolumeUnit::CubicMeters);
    const auto channel = pulses->ScaledChannel();
    ASSERT_TRUE(channel);
    // Left empty at intake; the scaled pulse writer puts in the channel id that the meter
    // reported.
    EXPECT_EQ(channel->ChannelId, std::nullopt);
    EXPECT_FLOAT_EQ(*channel->NumberOfPulses(), 100.0f);
    // The width as the channel sets it for this size in cubic meters.
    auto expected = PulseOutputConfigurationModel::Channel();
    // Built through the channel's own setters, so the test proves that the intake passes on 50,
    // 100, size 4 and cubic meters, not that the formula behind them is right.
    expected.SetNumberOfPulses(100.0f);
    expected.SetPulseWidth(50.0f, 100.0f, Varnok::Pelagon::Model::MeterSize(4), VolumeUnit::CubicMeters);
    EXPECT_EQ(channel->PulseWidthOnTime, expected.PulseWidthOnTime);
    EXPECT_EQ(channel->PulseWidthOffTime, expected.PulseWidthOffTime);
}

// Four items give two queue entries: the two 0044 ids are merged into one, and the unknown id 0999
// is passed over without an error, unlike an unknown alarm, screen or encoder setting.
TEST(KavloProgrammingModelIntake, EndpointItemsAreQueuedByTheirIds) {
    const auto model = KavloProgrammingModel::FromJsonString(Document(Json::array({
        {{"Id", "0115"}, {"ParameterType", "Endpoint"}, {"Value", {{"Value", "Automatic"}}}},
        // Taken by its id whatever its type; reading and dials share one entry.
        {{"Id", "0044-04"}, {"Value", {{"Value", "6"}}}},
        {{"Id", "0044-02"}, {"ParameterType", "Endpoint"}, {"Value", {{"Value", 452301}}}},
        {{"Id", "0999"}, {"ParameterType", "Endpoint"}, {"Value", {{"Value", "1"}}}},
    })));
    // The size has to hold before the entries are indexed, so a mismatch ends the test here.
    ASSERT_EQ(model->ToBeProgrammed.size(), 2u);
    const auto apn = std::dynamic_pointer_cast<ModemAccessPointName>(model->ToBeProgrammed[0]);
    ASSERT_TRUE(apn);
    EXPECT_EQ(apn->ApnRaw, "");
    const auto input = std::dynamic_pointer_cast<PulseInputConfigurationModel>(model->ToBeProgrammed[1]);
    ASSERT_TRUE(input);
    EXPECT_EQ(input->DialCount, 6);
    EXPECT_EQ(input->MeterReading, 452301u);

    try {
        // A value the endpoint item cannot take is reported under the general message, without a
        // section of its own.
        KavloProgrammingModel::FromJsonString(Document(Json::array({{{"Id", "0200"}, {"Value", {{"Value", "x"}}}}})));
        ADD_FAILURE() << "a meter mode that is no number";
    } catch (const ProgrammingJsonParseException& e) {
        EXPECT_EQ(std::string(e.what()), "Enumerating top-level sections");
    }
}

TEST(KavloProgrammingModelIntake, TakesBackTheScreenItGave) {
    // The screen as the front end sends it back: the golden's compact answer.
    const auto model = KavloProgrammingModel::FromJsonString(
        Varnok::Testing::Golden::Stored("programming/golden/KavloG2ProgrammingScreen.json"));
    // Collected and sorted because the screens are not promised to come out in id order; the check
    // is about which are on.
    std::vector<uint8_t> enabled;
    for (const auto& [id, screen] : model->Screens)
        if (screen->Enabled) enabled.push_back(id);
    std::sort(enabled.begin(), enabled.end());
    EXPECT_EQ(enabled, (std::vector<uint8_t>{5, 8, 9, 10, 11, 14, 27}));
    EXPECT_EQ(model->VolumeUnitOfMeasure, 4);
    EXPECT_EQ(model->BillingUnit, 3);
    EXPECT_EQ(model->RateOfFlowVolumeUnit, 4);
    EXPECT_EQ(model->Alarms.Count(), 10);
    EXPECT_EQ(model->Alarms[4].Duration, 3600u);
    EXPECT_TRUE(model->PressureAlarmEnabled);
}

}  // namespace
