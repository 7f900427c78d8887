// The lenient readers of programming-screen items.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "programming/endpoint/JsonParser.hpp"

using Varnok::Ostrel::Domain::Programmers::JsonParser;
using Json = nlohmann::ordered_json;

namespace {

// A reader's result: the value first, the unit code second. Either half can be empty without the
// other, as in {2.5f, {}}, so an unreadable unit does not cost the value.
template <class T>
using Parsed = std::pair<std::optional<T>, std::optional<std::uint16_t>>;

}  // namespace

// Each row goes through all three readers. Text with spaces around a number is read, 2.5 is not
// cut down to an integer, and a unit of 70000 is past 65535, the most its 16 bits hold, so it
// comes back empty. 4294967295 is too large for the signed reader, fits the unsigned one and
// rounds to 4294967296 as a float. "1e40" is beyond the largest float.
TEST(JsonParserTest, ValuesAndUnitsEmptyWhereMissingOrUnreadable) {
    const struct {
        const char* json;
        Parsed<std::int32_t> asInt;
        Parsed<std::uint32_t> asUInt;
        Parsed<float> asFloat;
    } cases[] = {
        {R"({"Value": 5, "Unit": {"UnitCode": 3}})", {5, 3}, {5u, 3}, {5.0f, 3}},
        {R"({"Value": " 7 ", "Unit": {"UnitCode": "2"}})", {7, 2}, {7u, 2}, {7.0f, 2}},
        {R"({"Value": -1})", {-1, {}}, {{}, {}}, {-1.0f, {}}},
        {R"({"Value": 2.5, "Unit": {"UnitCode": 70000}})", {{}, {}}, {{}, {}}, {2.5f, {}}},
        {R"({"Value": 4294967295})", {{}, {}}, {4294967295u, {}}, {4294967296.0f, {}}},
        {R"({"Value": "x", "Unit": 1})", {{}, {}}, {{}, {}}, {{}, {}}},
        {R"({"Value": true, "Unit": {}})", {{}, {}}, {{}, {}}, {{}, {}}},
        {R"({"Value": "1e40"})", {{}, {}}, {{}, {}}, {{}, {}}},
        {R"({})", {{}, {}}, {{}, {}}, {{}, {}}},
        {R"([1, 2])", {{}, {}}, {{}, {}}, {{}, {}}},
        {R"(null)", {{}, {}}, {{}, {}}, {{}, {}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.json);
        const auto element = Json::parse(c.json);
        EXPECT_EQ(JsonParser::ParseIntValue(element), c.asInt);
        EXPECT_EQ(JsonParser::ParseUIntValue(element), c.asUInt);
        EXPECT_EQ(JsonParser::ParseFloatValue(element), c.asFloat);
        // The named forms read the same from a member, and nothing without it.
        const Json holder{{"LowValue", element}};
        EXPECT_EQ(JsonParser::ParseFloatValue(holder, "LowValue"), c.asFloat);
        // The element sits under LowValue, so asking for HighValue must give two empty halves even
        // where the element itself is readable.
        EXPECT_EQ(JsonParser::ParseIntValue(holder, "HighValue"), (Parsed<std::int32_t>{}));
        EXPECT_EQ(JsonParser::ParseUIntValue(holder, "HighValue"), (Parsed<std::uint32_t>{}));
    }
}

// Names and flags need the right JSON type: 4 is not turned into text, nor "true" into a flag,
// while values and unit codes may come as text.
TEST(JsonParserTest, AlarmsAndParametersByNameAndId) {
    using Text = std::optional<std::string>;
    EXPECT_EQ(JsonParser::ParseAlarm(Json::parse(R"({"Name": "Pressure", "Enabled": false})")),
              (std::pair<Text, std::optional<bool>>{"Pressure", false}));
    EXPECT_EQ(JsonParser::ParseAlarm(Json::parse(R"({"Name": 4, "Enabled": "true"})")),
              (std::pair<Text, std::optional<bool>>{}));
    EXPECT_EQ(JsonParser::ParseParameter(Json::parse(R"({"Name": "Dials", "Id": "0044-04"})")),
              (std::pair<Text, Text>{"Dials", "0044-04"}));
    EXPECT_EQ(JsonParser::ParseParameter(Json::parse(R"({"Id": null})")), (std::pair<Text, Text>{}));
}
