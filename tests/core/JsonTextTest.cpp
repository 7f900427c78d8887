#include <gtest/gtest.h>

#include <string>

#include <nlohmann/json.hpp>

#include "core/text/JsonText.hpp"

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

}  // namespace
