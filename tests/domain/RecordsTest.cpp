/*
 * Pins down the record types that a read produces: their ordering numbers and texts, their JSON
 * form and the helpers that fill them. The enumerations supply both a display text and a sort
 * number, which the setters copy into parameters and actions. ToJson then writes these records in
 * a fixed member order, with either naming style. The JSON is compared as whole strings, so a
 * change in member order, null handling or number format breaks a test. The list type and the
 * signal grading are checked apart from the rest, and the tests share no state.
 */
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "domain/extensions/EnumExtensions.hpp"
#include "domain/records/ComplexValue.hpp"
#include "domain/records/DeviceAction.hpp"
#include "domain/records/DeviceParameter.hpp"
#include "domain/records/DeviceParameterMultiValue.hpp"
#include "domain/records/ReadResponseList.hpp"
#include "domain/services/SignalStrengthHelpers.hpp"

namespace {

using namespace Varnok::Ostrel::Model;
using Varnok::Ostrel::Domain::JsonNaming;
using Varnok::Ostrel::Domain::SignalStrengthHelpers;
using Varnok::Ostrel::Domain::Extensions::GetDescription;

TEST(RecordsTest, OrderingVocabularies) {
    // The rows must stand in numeric order, because the loop below expects 100 for the first and
    // 100 more for each that follows. The text of Meter420 is split in two literals since a hex
    // escape takes in every hex digit after it: \x93 followed directly by 20 would be read as one
    // escape.
    const std::vector<std::pair<GroupAndOrder, const char*>> groups{
        {GroupAndOrder::Actions, "Actions"},
        {GroupAndOrder::Kavlo, "Kavlo"},
        {GroupAndOrder::DrisselLCD, "Drissel-LCD"},
        {GroupAndOrder::Screens, "Screens"},
        {GroupAndOrder::Encoder, "Encoder"},
        {GroupAndOrder::Drissel, "Drissel"},
        {GroupAndOrder::Meter420,
         "4\xE2\x80\x93"
         "20mA"},
        {GroupAndOrder::MeterScaled, "Scaled Output"},
        {GroupAndOrder::MeterUnscaled, "Unscaled Output"},
        {GroupAndOrder::Alarms, "Alarms"},
        {GroupAndOrder::Endpoint, "Endpoint"},
        {GroupAndOrder::Radio, "Radio"},
        {GroupAndOrder::Register, "Register"},
        {GroupAndOrder::Valve, "Valve"},
        {GroupAndOrder::ValveMovement, "Select-New-Position"},
        {GroupAndOrder::Meter, "Meter"}};
    int order = 100;
    for (const auto& [group, text] : groups) {
        EXPECT_EQ(static_cast<int>(group), order) << text;
        EXPECT_EQ(GetDescription(group), text);
        order += 100;
    }
    // One text per enumerator, in numeric order. The dash in the Re-Home entry needs no split
    // literal, because H is not a hex digit and ends the escape.
    const char* actions[] = {"Device.Action.Read-Device",
                             "Endpoint.Action.Program-Device",
                             "Endpoint.Action.Extract-Data",
                             "Endpoint.Action.Datalog-Download-Range",
                             "Endpoint.Action.Datalog-Upload",
                             "Endpoint.Action.Activate",
                             "KavloG2.Action.Activate",
                             "Endpoint.Action.Storage-Mode",
                             "Endpoint.Action.Storage",
                             "Endpoint.Action.Start",
                             "Endpoint.Action.Pause",
                             "Endpoint.Action.Stop",
                             "Endpoint.Action.Test-Mode",
                             "KavloG2.Action.Zero-Totalizer",
                             "Device.Action.Clear-Alarms",
                             "Valve.Action.Open",
                             "Valve.Action.Partial",
                             "Valve.Action.Restrict",
                             "Valve.Action.Re\xE2\x80\x93Home",
                             "Valve.Action.Test",
                             "Endpoint.Action.Force-Read",
                             "Endpoint.Action.Clock-Sync",
                             "Device.Action.Device-Reset",
                             "Endpoint.Action.Force-RF",
                             "Endpoint.Action.High-Power",
                             "Endpoint.Action.Save",
                             "Device.Action.Save",
                             "IrDevice.Action.Update",
                             "Device.Action.Quick-Read"};
    const auto& entries = Varnok::EnumNames<ActionNameAndOrder>::Entries;
    // Stops the test when the counts differ, so the loop cannot index past the end of actions.
    ASSERT_EQ(entries.size(), std::size(actions));
    for (std::size_t i = 0; i < entries.size(); ++i) {
        // The position gives the number: the first entry is 100 and the twenty-ninth, Quick-Read,
        // is 2900. An action put in the middle therefore shifts the numbers of those after it.
        EXPECT_EQ(static_cast<int>(entries[i].Value), static_cast<int>(100 * (i + 1)));
        EXPECT_EQ(GetDescription(entries[i].Value), actions[i]);
    }
}

TEST(RecordsTest, ParameterDefaultsOrderSettersAndJson) {
    SingleDeviceParameter parameter;
    EXPECT_EQ(parameter.ValueType, "string");
    EXPECT_EQ(parameter.Value, std::nullopt);
    EXPECT_EQ(parameter.Units, std::nullopt);
    parameter.Name = "Endpoint.Parameter.Serial-Number";
    // One call fills both Group and OrderGroup from the enumerator: the fifteenth group gives the
    // text Select-New-Position and the number 1500.
    parameter.SetGroupAndOrder(GroupAndOrder::ValveMovement);
    EXPECT_EQ(parameter.Group, "Select-New-Position");
    EXPECT_EQ(parameter.OrderGroup, 1500);
    parameter.OrderName = 3;
    parameter.Value = "123";
    // Unset members of a parameter are written as null, as Tags, Permission and Units show here.
    // Actions follow another rule, tested below.
    EXPECT_EQ(parameter.ToJson().dump(),
              R"({"Name":"Endpoint.Parameter.Serial-Number","Group":"Select-New-Position","OrderName":3,)"
              R"("OrderGroup":1500,"ValueType":"string","Tags":null,"Permission":null,"Value":"123","Units":null})");
    // Camel case changes the member names alone; values such as the parameter's name keep their
    // spelling.
    EXPECT_EQ(parameter.ToJson(JsonNaming::CamelCase).dump(),
              R"({"name":"Endpoint.Parameter.Serial-Number","group":"Select-New-Position","orderName":3,)"
              R"("orderGroup":1500,"valueType":"string","tags":null,"permission":null,"value":"123","units":null})");

    // 150 falls between two enumerators and has no text. The setter then clears the group left by
    // the earlier call instead of keeping it, and still stores the number.
    parameter.SetGroupAndOrder(static_cast<GroupAndOrder>(150));
    EXPECT_EQ(parameter.Group, std::nullopt);
    EXPECT_EQ(parameter.OrderGroup, 150);

    // Written through the base, a parameter shows the members of its kind.
    std::shared_ptr<DeviceParameter> multi = std::make_shared<DeviceParameterMultiValue>();
    // Value starts out empty, so emplace must create the map before entries are written through
    // the reference.
    auto& values = static_cast<DeviceParameterMultiValue&>(*multi).Value.emplace();
    values["RSRP"] = "-85 dBm";
    values["Bars"] = 2;
    values["SignalStrength"] = "Good";
    multi->ValueType = "signal-strength";
    // The entries come out in the order they were added, not sorted by name: Bars would otherwise
    // stand before RSRP.
    EXPECT_EQ(multi->ToJson()["Value"].dump(), R"({"RSRP":"-85 dBm","Bars":2,"SignalStrength":"Good"})");

    KavloAlarmDeviceParameter alarm;
    alarm.Value.emplace().Enabled = true;
    // A float of 1.1 must be written as 1.1. Widened to double without care it would show its
    // rounding error, about 1.10000002.
    alarm.Value->HighLimit = 1.1f;
    alarm.Value->Decimals = 1;
    EXPECT_EQ(alarm.ToJson()["Value"].dump(),
              R"({"Enabled":true,"Duration":null,"HighLimit":1.1,"LowLimit":null,"Unit":null,"Decimals":1})");
}

TEST(RecordsTest, ActionOmissionRulesAndShallowCopy) {
    DeviceAction action;
    action.SetNameAndOrder(ActionNameAndOrder::QuickRead);
    action.SetGroupAndOrder(GroupAndOrder::Actions);
    EXPECT_EQ(action.Name, "Device.Action.Quick-Read");
    EXPECT_EQ(action.OrderName, 2900);
    action.Method = "quickRead";
    action.Enabled = true;
    // Tags, Title, Message, ProgressEvent and the nested objects are left out while unset, but
    // Permission is written as null and Cancelable as false.
    EXPECT_EQ(action.ToJson().dump(),
              R"({"Name":"Device.Action.Quick-Read","Group":"Actions","Method":"quickRead","Enabled":true,)"
              R"("OrderName":2900,"OrderGroup":100,"Permission":null,"Cancelable":false})");

    action.Tags = "KVAL";
    action.Title = "Reading Device";
    action.Message = "Data processing in progress...";
    action.ProgressEvent = "readProgress";
    action.Confirmation = std::make_shared<UntypedMap>(UntypedMap{{"title", "Sure?"}});
    action.Acknowledgement = std::make_shared<UntypedMap>(UntypedMap{{"message", "Done"}});
    action.Action = std::make_shared<DeviceAction>();
    action.Action->Name = "next";
    // The naming style reaches the nested action as well, and that action follows the same rules:
    // its unset tags are missing while its group and method are null.
    EXPECT_EQ(action.ToJson(JsonNaming::CamelCase).dump(),
              R"({"name":"Device.Action.Quick-Read","group":"Actions","method":"quickRead","enabled":true,)"
              R"("orderName":2900,"orderGroup":100,"permission":null,"tags":"KVAL","cancelable":false,)"
              R"("action":{"name":"next","group":null,"method":null,"enabled":false,"orderName":0,"orderGroup":0,)"
              R"("permission":null,"cancelable":false},"confirmation":{"title":"Sure?"},)"
              R"("acknowledgement":{"message":"Done"},"title":"Reading Device",)"
              R"("message":"Data processing in progress...","progressEvent":"readProgress"})");

    // Copying duplicates the pointer to the nested action, not the action itself. A change made
    // through the copy is therefore seen in the original, whereas Name is a separate value in
    // each.
    DeviceAction copy(action);
    copy.Action->Name = "changed";
    EXPECT_EQ(action.Action->Name, "changed");
    copy.Name = "own";
    EXPECT_EQ(action.Name, "Device.Action.Quick-Read");

    // As with groups, a number without an enumerator clears the name and is kept as the order.
    action.SetNameAndOrder(static_cast<ActionNameAndOrder>(42));
    EXPECT_EQ(action.Name, std::nullopt);
    EXPECT_EQ(action.OrderName, 42);
}

TEST(RecordsTest, ComplexValueLeavesOutNulls) {
    ComplexValue<int> value;
    value.Value = 4;
    // Selections and Mask are absent here rather than null, unlike the unset members of a
    // parameter.
    EXPECT_EQ(value.ToJson().dump(), R"({"Value":4})");
    value.Selections.emplace().emplace_back(1, "One");
    value.Mask = "^[0-9]+$";
    EXPECT_EQ(value.ToJson().dump(), R"({"Value":4,"Selections":[{"Value":1,"Description":"One"}],"Mask":"^[0-9]+$"})");
}

TEST(RecordsTest, ReadResponseListSkipsEmptyEntries) {
    ReadResponseList<std::shared_ptr<DeviceParameter>> list;
    list.Add(nullptr);
    // A null entry is dropped on Add, so producers may return null for nothing to show.
    EXPECT_TRUE(list.empty());
    const std::vector<std::shared_ptr<DeviceParameter>> produced{std::make_shared<SingleDeviceParameter>(), nullptr,
                                                                 std::make_shared<SingleDeviceParameter>()};
    list.AddRange(produced);
    EXPECT_EQ(list.size(), 2u);
    // The cast gives the null a type, so that the overload taking a pointer to a vector is chosen.
    // A null range adds nothing and leaves the size at 2.
    list.AddRange(static_cast<const std::vector<std::shared_ptr<DeviceParameter>>*>(nullptr));
    EXPECT_EQ(list.size(), 2u);
    ReadResponseList<int> numbers;
    // For numbers the empty entry is zero, the type's default value: 0, 3, 0, 4 becomes 3, 4. A
    // list of int therefore cannot hold a genuine 0 added this way.
    numbers.AddRange(std::vector<int>{0, 3, 0, 4});
    EXPECT_EQ(numbers, (std::vector<int>{3, 4}));
}

TEST(RecordsTest, SignalGrading) {
    // The pairs sit on both sides of each limit: -1 to -80 gives three bars, down to -90 two, down
    // to -100 one, and anything lower none. Zero and positive readings also give none.
    const std::vector<std::pair<int, int>> rsrp{{0, 0},   {10, 0},  {-1, 3},  {-70, 3},  {-80, 3},
                                                {-81, 2}, {-90, 2}, {-91, 1}, {-100, 1}, {-101, 0}};
    for (const auto& [dbm, bars] : rsrp) EXPECT_EQ(SignalStrengthHelpers::RsrpBars(dbm), bars) << dbm;
    // The limits match the RSRP ones but for the first: -80 already drops to two bars here, while
    // -79 still gets three.
    const std::vector<std::pair<int, int>> rssi{{5, 0},   {-1, 3},  {-79, 3}, {-80, 2},  {-81, 2},
                                                {-89, 2}, {-90, 2}, {-91, 1}, {-100, 1}, {-101, 0}};
    for (const auto& [dbm, bars] : rssi) EXPECT_EQ(SignalStrengthHelpers::RssiBars(dbm), bars) << dbm;
    // The words go with the bars: -95 has one bar and is Mid Cell, -85 has two and is Good, -70
    // has three and is Excellent. A positive reading such as 10 has none and is Cell Edge.
    EXPECT_EQ(SignalStrengthHelpers::RssiSignalStrength(-95), "Mid Cell");
    EXPECT_EQ(SignalStrengthHelpers::RsrpSignalStrength(-70), "Excellent");
    EXPECT_EQ(SignalStrengthHelpers::RsrpSignalStrength(10), "Cell Edge");
    EXPECT_EQ(SignalStrengthHelpers::RsrpSignalStrength(-85), "Good");
}

}  // namespace
