// Programmable items: each presence rule as golden JSON, typed values written
// by their run-time kind, and the programming response that carries them.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/Exceptions.hpp"
#include "viewmodel/items/ProgrammableItem.hpp"
#include "viewmodel/response/GetProgramDataResponse.hpp"

using namespace Varnok;
using namespace Varnok::Ostrel::ViewModel;
using Varnok::Ostrel::Model::GroupAndOrder;

namespace {

// Dumps without indentation, so each golden text built through it pins spacing, member order and
// which members are absent, not just the values.
std::string Text(const ProgrammableItem& item) { return item.ToJson().dump(); }

// An unset member is normally left out, but a few are written regardless. An item always shows
// Name (as null), NameOrder and Locked, and a typed value always shows Value and Locked. An empty
// optional as the value type gives null, where a plain number gives its zero.
TEST(ProgrammableItemTest, FreshItemWritesOnlyItsAlwaysMembers) {
    EXPECT_EQ(Text(ProgrammableItem()), R"({"Name":null,"NameOrder":0,"Locked":false})");
    EXPECT_EQ(ProgrammableItemValue<std::int32_t>().ToJson().dump(), R"({"Value":0,"Locked":false})");
    EXPECT_EQ(ProgrammableItemValue<std::optional<std::string>>().ToJson().dump(), R"({"Value":null,"Locked":false})");
}

TEST(ProgrammableItemTest, EveryMemberSetIsWrittenInDeclarationOrder) {
    ProgrammableItem item;
    item.Name = "Pulse Width";
    item.NameOrder = 3;
    // One call fills two members: MeterScaled gives the Group text "Scaled Output" and the
    // GroupOrder 800 seen in the golden text.
    item.SetGroupAndOrder(GroupAndOrder::MeterScaled);
    item.Id = "0045-03";
    item.HwVersion = "31846-001";
    item.ParameterType = ProgrammableItemParameterType::Endpoint;
    item.Locked = true;
    item.Enabled = false;
    item.BannerText = "Banner";
    item.Tags = "KVAL";
    item.Permission = "P";
    item.OnChange = std::vector<OnChangeRule>{{{"Method", "getMeterPulseWidthMax"}, {"Target", "0045-03"}}};
    item.ChannelId = 1;
    item.GroupEnabledDefault = true;
    item.GroupEnabledDefaultSkip = false;
    item.ScreenGroup = "Rate";
    item.Default = true;

    // The item holds its values through shared pointers, so one item can carry an int32, a double
    // and a bool side by side. Each is written by the kind it has at run time, which is why 50,
    // 1.1 and false come out untouched by a common type.
    auto value = std::make_shared<ProgrammableItemValue<std::int32_t>>();
    value->Id = "0045-03";
    value->Value = 50;
    value->ValueType = "number";
    value->DisplayValue = std::string("50 ms");
    value->Locked = true;
    value->MinValue = 0;
    // Widened to double, 0.1f would print as 0.10000000149011612. The golden text expects 0.1, so
    // limits held in single precision must be written from the float itself.
    value->OpenMinValue = 0.1f;
    value->MaxValue = 16.7f;
    value->DefaultValue = 2.5;
    value->Mask = "^[0-9]+$";
    value->Decimals = 0;
    value->Unit = ProgrammableItemUnit("ms", 4);
    // The second selection has no description and is still written with "Description":null, unlike
    // the item's own optional members, which disappear when unset.
    value->Selections = std::vector<ProgrammableItemSelection<std::int32_t>>{{25, "25 ms"}, {50, std::nullopt}};
    // A list that is set but empty is written as [], which keeps it distinct from a list that was
    // never set.
    value->OnChange = std::vector<OnChangeRule>{};
    value->RangeError = "Out of range";
    item.Value = value;
    auto high = std::make_shared<ProgrammableItemValue<double>>();
    high->Value = 1.1;
    item.HighValue = high;
    // Nothing is assigned to this value, so the golden text also covers a typed value at its
    // defaults, false and unlocked.
    auto low = std::make_shared<ProgrammableItemValue<bool>>();
    item.LowValue = low;

    EXPECT_EQ(
        Text(item),
        R"({"Name":"Pulse Width","NameOrder":3,"Group":"Scaled Output","GroupOrder":800,"Id":"0045-03",)"
        R"("HwVersion":"31846-001","ParameterType":"Endpoint","Locked":true,"Enabled":false,"BannerText":"Banner",)"
        R"("Tags":"KVAL","Permission":"P","OnChange":[{"Method":"getMeterPulseWidthMax","Target":"0045-03"}],)"
        R"("ChannelId":1,"GroupEnabledDefault":true,"GroupEnabledDefaultSkip":false,"ScreenGroup":"Rate","Default":true,)"
        R"("Value":{"Id":"0045-03","Value":50,"ValueType":"number","DisplayValue":"50 ms","Locked":true,"MinValue":0,)"
        R"("OpenMinValue":0.1,"MaxValue":16.7,"DefaultValue":2.5,"Mask":"^[0-9]+$","Decimals":0,)"
        R"("Unit":{"UnitName":"ms","UnitCode":4},"Selections":[{"Value":25,"Description":"25 ms"},{"Value":50,"Description":null}],)"
        R"("OnChange":[],"RangeError":"Out of range"},)"
        R"("HighValue":{"Value":1.1,"Locked":false},"LowValue":{"Value":false,"Locked":false}})");
}

// The number must be the shortest text that reads back as the same float: 16.7f gives 16.7, not
// 16.700000762939453. A whole number keeps its ".0", and a small one turns to an exponent of at
// least two digits, as in -2.5e-07.
TEST(ProgrammableItemTest, FloatsAreWrittenInTheirShortestSinglePrecisionForm) {
    const std::pair<float, const char*> cases[] = {
        {0.1f, "0.1"}, {16.7f, "16.7"}, {0.006309f, "0.006309"}, {100.0f, "100.0"}, {-2.5e-7f, "-2.5e-07"}};
    for (const auto& [number, text] : cases) {
        ProgrammableItemValue<float> value;
        value.Value = number;
        // The same number goes into the value and into an optional limit, so both ways of writing
        // a float have to agree.
        value.MaxValue = number;
        EXPECT_EQ(value.ToJson().dump(),
                  std::string(R"({"Value":)") + text + R"(,"Locked":false,"MaxValue":)" + text + "}");
    }
}

// The cast makes an enumeration value with no matching member. The setter then leaves the group
// text empty but keeps the number, so 1234 still serves as an order.
TEST(ProgrammableItemTest, GroupSetterKeepsTheNumberOfANonMember) {
    const std::tuple<GroupAndOrder, std::optional<std::string>, std::int32_t> cases[] = {
        {GroupAndOrder::Endpoint, "Endpoint", 1100},
        {GroupAndOrder::MeterScaled, "Scaled Output", 800},
        {static_cast<GroupAndOrder>(1234), std::nullopt, 1234}};
    for (const auto& [group, text, order] : cases) {
        ProgrammableItem item;
        item.SetGroupAndOrder(group);
        EXPECT_EQ(item.Group, text);
        EXPECT_EQ(item.GroupOrder, order);
    }
    ProgrammableItem item;
    item.SetGroupAndOrder(static_cast<GroupAndOrder>(1234));
    // GroupOrder is missing from a fresh item, so its presence here comes from the setter, while
    // the empty Group is left out and not written as null.
    EXPECT_EQ(Text(item), R"({"Name":null,"NameOrder":0,"GroupOrder":1234,"Locked":false})");
}

// The converter works in one direction: reading throws even for a well-formed empty object, and no
// default value is returned.
TEST(ProgrammableItemTest, ReadingAValueBackIsRefused) {
    EXPECT_THROW(PolymorphicWriteOnlyJsonConverter<ProgrammableItemValue<>>::Read(JsonValue::object()),
                 NotSupportedException);
}

TEST(ProgrammableItemTest, ProgrammingResponseInTheProgrammingAndEnvelopeForms) {
    GetProgramDataResponse response;
    ProgrammableItem item;
    item.Name = "Endpoint.Parameter.Dial-Count";
    auto value = std::make_shared<ProgrammableItemValue<std::uint32_t>>();
    value->Value = 6;
    item.Value = value;
    response.Data.push_back(item);
    // MeterSize is added before Alpha and must stay first, which shows that extra data keeps its
    // insertion order and is not sorted by key.
    response.ExtraData["MeterSize"] = 4;
    response.ExtraData["Alpha"] = "a";
    response.Status = ResponseStatus::Success;
    response.SerialNumber = 12;
    const std::string programming =
        R"({"Data":[{"Name":"Endpoint.Parameter.Dial-Count","NameOrder":0,"Locked":false,"Value":{"Value":6,"Locked":false}}],)"
        R"("Actions":[],"ExtraData":{"MeterSize":4,"Alpha":"a"},"Status":"Success","SerialNumber":12,"Error":null})";
    // For this response the default form is the full compact text, the same as the host form.
    // Other responses, such as ReadResponse, default to the camel-case envelope instead.
    EXPECT_EQ(response.Json(), programming);
    EXPECT_EQ(response.ToJsonText(JsonForm::Host()), programming);
    // The envelope form drops Data, Actions and ExtraData, switches names and the status text to
    // camel case, and indents by two spaces.
    EXPECT_EQ(response.ToJsonText(JsonForm::Envelope()),
              "{\n  \"status\": \"success\",\n  \"serialNumber\": 12,\n  \"error\": null\n}");
}

}  // namespace
