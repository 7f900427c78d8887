#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/text/JsonText.hpp"

using Varnok::Text::JsonInteger;
using Varnok::Text::JsonMember;
using Varnok::Text::JsonTextLimits;
using Varnok::Text::ParseJsonText;
using Json = nlohmann::ordered_json;

namespace {

std::string Nested(std::size_t depth, const std::string& inner = "1") {
    std::string text;
    for (std::size_t i = 0; i < depth; ++i) text += i % 2 == 0 ? "[" : "{\"a\":";
    text += inner;
    for (std::size_t i = depth; i-- > 0;) text += i % 2 == 0 ? "]" : "}";
    return text;
}

// Why the text is refused, empty when it parses.
std::string Refusal(const std::string& text) {
    try {
        ParseJsonText<Json>(text);
        return "";
    } catch (const Json::parse_error& e) {
        return e.what();
    }
}

TEST(JsonTextTest, TextBeyondTheDepthOrSizeIsTheParsersOwnParseError) {
    const std::string deep = "the JSON text nests deeper than 512 levels";
    const std::string longer = "the JSON text is longer than 16777216 bytes";
    const struct {
        std::string text;
        std::string refusal;
    } cases[] = {
        {Nested(JsonTextLimits::MaxDepth), ""},
        {Nested(JsonTextLimits::MaxDepth + 1), deep},
        // A deep value with a member after it: the parse alone would not fail.
        {"{\"deep\":" + Nested(100000) + ",\"after\":1}", deep},
        {"[\"" + std::string(100000, '[') + "\"]", ""},
        {"[\"\\\"" + std::string(100000, '{') + "\"]", ""},
        {"[\"\\\\\"," + Nested(JsonTextLimits::MaxDepth) + "]", deep},
        {std::string(JsonTextLimits::MaxBytes - 1, ' ') + "7", ""},
        {std::string(JsonTextLimits::MaxBytes, ' ') + "7", longer},
        {"[1e400]", "a number is beyond the range of a double"},
        {"{\"a\":-1" + std::string(400, '0') + "}", "a number is beyond the range of a double"},
        {"[1e308, -1e-400]", ""},
        {"[", "unexpected end of input"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text.substr(0, 40));
        const std::string refusal = Refusal(c.text);
        if (c.refusal.empty()) {
            EXPECT_EQ(refusal, "");
        } else {
            EXPECT_NE(refusal.find(c.refusal), std::string::npos) << refusal;
            EXPECT_EQ(refusal.find("0000"), std::string::npos) << refusal;
        }
    }
}

TEST(JsonTextTest, TextWithinTheLimitsParsesAsTheLibraryParsesIt) {
    const std::string text = R"({"b":[1,2.5,"x\"]"],"a":{"c":null}})";
    EXPECT_EQ(ParseJsonText<Json>(text), Json::parse(text));
    EXPECT_EQ(ParseJsonText<Json>(text).dump(), R"({"b":[1,2.5,"x\"]"],"a":{"c":null}})");
    EXPECT_EQ(ParseJsonText<nlohmann::json>(text), nlohmann::json::parse(text));
}

// The one rule of a whole number that fits: integer kinds by their value (an
// unsigned beyond the signed range never wraps), floats only when asked and
// only without a fraction.
TEST(JsonTextTest, IntegersTakeOnlyWhatFits) {
    struct Case {
        const char* text;
        std::optional<std::int64_t> asUInt8;
        std::optional<std::int64_t> asInt32;
        std::optional<std::int64_t> asInt32FromFloats;
    };
    const std::vector<Case> cases = {
        {"0", 0, 0, 0},
        {"255", 255, 255, 255},
        {"256", std::nullopt, 256, 256},
        {"-1", std::nullopt, -1, -1},
        {"2147483647", std::nullopt, 2147483647, 2147483647},
        {"2147483648", std::nullopt, std::nullopt, std::nullopt},
        {"-2147483648", std::nullopt, -2147483648LL, -2147483648LL},
        {"18446744073709551615", std::nullopt, std::nullopt, std::nullopt},
        {"3.0", std::nullopt, std::nullopt, 3},
        {"3.5", std::nullopt, std::nullopt, std::nullopt},
        {"2147483648.0", std::nullopt, std::nullopt, std::nullopt},
        {"-2147483648.0", std::nullopt, std::nullopt, -2147483648LL},
        {"\"7\"", std::nullopt, std::nullopt, std::nullopt},
        {"true", std::nullopt, std::nullopt, std::nullopt},
        {"null", std::nullopt, std::nullopt, std::nullopt},
    };
    const auto wide = [](auto value) { return value ? std::optional<std::int64_t>(*value) : std::nullopt; };
    for (const auto& c : cases) {
        const auto value = Json::parse(c.text);
        EXPECT_EQ(wide(JsonInteger<std::uint8_t>(value)), c.asUInt8) << c.text;
        EXPECT_EQ(wide(JsonInteger<std::int32_t>(value)), c.asInt32) << c.text;
        EXPECT_EQ(wide(JsonInteger<std::int32_t>(value, true)), c.asInt32FromFloats) << c.text;
    }
    EXPECT_EQ(JsonInteger<std::uint64_t>(Json::parse("18446744073709551615")), UINT64_MAX);
    EXPECT_EQ(JsonInteger<std::int64_t>(Json::parse("9223372036854775808.0"), true), std::nullopt);
}

TEST(JsonTextTest, MembersOfObjectsOnly) {
    const auto object = Json::parse(R"({"a":null,"b":{"c":1}})");
    ASSERT_NE(JsonMember(object, "a"), nullptr);
    EXPECT_TRUE(JsonMember(object, "a")->is_null());
    EXPECT_EQ(*JsonMember(object, "b"), Json::parse(R"({"c":1})"));
    EXPECT_EQ(JsonMember(object, "c"), nullptr);
    EXPECT_EQ(JsonMember(Json::parse(R"(["a"])"), "a"), nullptr);
    EXPECT_EQ(JsonMember(Json::parse(R"("a")"), "a"), nullptr);
}

}  // namespace
