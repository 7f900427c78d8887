/*
 * Checks the JSON text helpers against nlohmann's own parser and types. ParseJson gets texts at
 * and just past its limits, with and without terms that name the subject, and the refusal texts
 * are compared as well as the values. Documents parsed by the library itself then feed the
 * readers: JsonMember and JsonPath answer with a pointer, null when nothing is found, JsonInteger
 * and JsonStringMember with an optional, and JsonMemberAs raises the exception its caller builds.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/Exceptions.hpp"
#include "core/text/JsonText.hpp"

using Varnok::Text::JsonInteger;
using Varnok::Text::JsonMember;
using Varnok::Text::JsonMemberAs;
using Varnok::Text::JsonNull;
using Varnok::Text::JsonPath;
using Varnok::Text::JsonStringMember;
using Varnok::Text::JsonTextLimits;
using Varnok::Text::ParseJson;
using Json = nlohmann::ordered_json;

namespace {

// Even levels open an array and odd ones an object with the member a, so both kinds of nesting
// count towards the depth: Nested(3) is [{"a":[1]}].
std::string Nested(std::size_t depth, const std::string& inner = "1") {
    std::string text;
    for (std::size_t i = 0; i < depth; ++i) text += i % 2 == 0 ? "[" : "{\"a\":";
    text += inner;
    // The closers run from the innermost level out. The condition compares before it decrements,
    // so the body sees depth - 1 down to 0; i >= 0 would hold forever for an unsigned counter.
    for (std::size_t i = depth; i-- > 0;) text += i % 2 == 0 ? "]" : "}";
    return text;
}

// Why the text is refused, empty when it parses.
std::string Refusal(const std::string& text) {
    try {
        ParseJson<Json>(text);
        return "";
    } catch (const Json::parse_error& e) {
        // Only the library's parse_error becomes text. An exception of another type escapes and
        // fails the test, which pins the type as well as the message.
        return e.what();
    }
}

TEST(JsonTextTest, TextBeyondTheDepthOrSizeIsTheParsersOwnParseError) {
    const std::string deep = "the JSON text nests deeper than 512 levels";
    const std::string longer = "the JSON text is longer than 16777216 bytes";
    // An empty refusal marks a text that must parse. MaxBytes - 1 blanks and a digit make exactly
    // MaxBytes; one blank more is refused. Brackets inside a string are not depth, so an escaped
    // quote must not end the string, while after an escaped backslash the quote does end it and
    // the outer array makes 513 levels. 1e400 overflows a double, but -1e-400 merely shrinks to
    // zero.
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
            // Among the refused texts only the number with 400 zeros holds such a run, so this
            // shows that the message does not quote it.
            EXPECT_EQ(refusal.find("0000"), std::string::npos) << refusal;
        }
    }
}

TEST(JsonTextTest, TextWithinTheLimitsParsesAsTheLibraryParsesIt) {
    const std::string text = R"({"b":[1,2.5,"x\"]"],"a":{"c":null}})";
    EXPECT_EQ(ParseJson<Json>(text), Json::parse(text));
    EXPECT_EQ(ParseJson<Json>(text).dump(), R"({"b":[1,2.5,"x\"]"],"a":{"c":null}})");
    EXPECT_EQ(ParseJson<nlohmann::json>(text), nlohmann::json::parse(text));
}

// The one rule of a whole number that fits: integer kinds by their value (an
// unsigned beyond the signed range never wraps), floats only when asked and
// only without a fraction.
TEST(JsonTextTest, IntegersTakeOnlyWhatFits) {
    struct Case {
        const char* text;
        std::optional<std::int64_t> asUInt8;
        std::optional<std::int64_t> asInt32;
        // The same read with floats admitted: 3.0 becomes 3, but 3.5 has a fraction and
        // 2147483648.0 is one above the largest int32.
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
    // The largest unsigned value needs all 64 bits; squeezed through a signed type it would become
    // -1.
    EXPECT_EQ(JsonInteger<std::uint64_t>(Json::parse("18446744073709551615")), UINT64_MAX);
    // This is 2 to the power 63, one above the largest int64. That largest value has no exact
    // double and rounds up to this very number, so a plain comparison with it in doubles would let
    // the text through.
    EXPECT_EQ(JsonInteger<std::int64_t>(Json::parse("9223372036854775808.0"), true), std::nullopt);
}

TEST(JsonTextTest, MembersOfObjectsOnly) {
    const auto object = Json::parse(R"({"a":null,"b":{"c":1}})");
    // A member that holds null is still present: the pointer is set and the value behind it is
    // null. ASSERT stops the test before the next line dereferences a null pointer.
    ASSERT_NE(JsonMember(object, "a"), nullptr);
    EXPECT_TRUE(JsonMember(object, "a")->is_null());
    EXPECT_EQ(*JsonMember(object, "b"), Json::parse(R"({"c":1})"));
    // c exists only inside b, and the lookup does not descend. An array or a string that contains
    // the name has no such member either.
    EXPECT_EQ(JsonMember(object, "c"), nullptr);
    EXPECT_EQ(JsonMember(Json::parse(R"(["a"])"), "a"), nullptr);
    EXPECT_EQ(JsonMember(Json::parse(R"("a")"), "a"), nullptr);
}

// With a subject every refusal is in this system's words, the comments form
// included; a refusal never quotes the text.
TEST(JsonTextTest, ASubjectNamesTheTextInEveryRefusal) {
    const auto refusal = [](const std::string& text, Varnok::Text::JsonTerms terms) {
        try {
            ParseJson<Json>(text, terms);
            return std::string();
        } catch (const Varnok::FormatException& e) {
            return std::string(e.what());
        }
    };
    const Varnok::Text::JsonTerms plain{.Subject = "A text"};
    const Varnok::Text::JsonTerms comments{.Subject = "A text", .Comments = true};
    // The text has seven characters, so its end is reported at column 8, one past the last; in the
    // next text x itself is the seventh character.
    EXPECT_EQ(refusal("{\"a\": 1", plain),
              "A text is not valid JSON: it ends at line 1, column 8, before its value does.");
    EXPECT_EQ(refusal("{\"a\": x}", plain), "A text is not valid JSON at line 1, column 7.");
    EXPECT_EQ(refusal(" ", plain), "A text is empty.");
    EXPECT_EQ(refusal("[1e400]", plain), "A text is not valid JSON: a number is beyond the range of a double.");
    EXPECT_EQ(refusal(Nested(JsonTextLimits::MaxDepth + 1), comments),
              "A text is not valid JSON: the JSON text nests deeper than 512 levels.");
    // A fault after a comment is shown where it stands in the text given.
    EXPECT_EQ(refusal("/* a\n b */ {x}", comments), "A text is not valid JSON at line 2, column 8.");
    EXPECT_EQ(refusal("{\"a\": 1 /* open", comments), "The JSON text has an unterminated comment.");
    EXPECT_EQ(refusal("{\"a\": [1,]}", plain).empty(), false);
    EXPECT_THROW(ParseJson<Json>(std::optional<std::string>(), plain), Varnok::FormatException);
    EXPECT_EQ(ParseJson<Json>(std::optional<std::string>("[2]"), plain), Json::parse("[2]"));
}

TEST(JsonTextTest, CommentsAndTrailingCommas) {
    // Trailing commas go from both the array and the object, along with both comment forms. The
    // string holds // and a comma before a brace, which must survive because they are content.
    const auto parsed = ParseJson<Json>("// canned\n{ \"a\": [1, 2,], /* note, */ \"b\": \"x//y,}\", }\n",
                                        {.Subject = "A text", .Comments = true});
    EXPECT_EQ(parsed.dump(), R"({"a":[1,2],"b":"x//y,}"})");
    EXPECT_THROW(ParseJson<Json>("{\"a\": 1", {.Subject = "A text", .Comments = true}), Varnok::FormatException);
    EXPECT_THROW(ParseJson<Json>("{\"a\": 1 /* open", {.Subject = "A text", .Comments = true}),
                 Varnok::FormatException);
}

TEST(JsonTextTest, PathsAndTexts) {
    const auto root = Json::parse(R"({"a":{"b":{"c":"x"}},"n":1})");
    ASSERT_NE(JsonPath(root, {"a", "b", "c"}), nullptr);
    EXPECT_EQ(*JsonPath(root, {"a", "b", "c"}), "x");
    // A missing step in the middle and a step into a number both end in null, so a caller needs
    // one check for the whole path.
    EXPECT_EQ(JsonPath(root, {"a", "x", "c"}), nullptr);
    EXPECT_EQ(JsonPath(root, {"n", "b"}), nullptr);
    EXPECT_EQ(JsonStringMember(*JsonPath(root, {"a", "b"}), "c"), "x");
    EXPECT_EQ(JsonStringMember(root, "n"), std::nullopt);
    EXPECT_EQ(JsonStringMember(root, "z"), std::nullopt);
}

// A typed read: absent is none, a value of the kind is taken, anything else is
// the caller's own refusal, naming the member; null is either, as asked.
TEST(JsonTextTest, ATypedMemberIsTakenOrRefusedInTheCallersWords) {
    const auto object = Json::parse(R"({"t":"x","b":true,"i":300,"f":2.0,"z":null})");
    const auto refusal = [](std::string_view name, const Json& value) {
        return Varnok::FormatException(std::string(name) + " holds " + value.dump());
    };
    // Runs a read and gives the message it was refused with. A read that is not refused gives an
    // empty text, which matches none of the expectations below.
    const auto refused = [&](auto read) {
        try {
            read();
            return std::string();
        } catch (const Varnok::FormatException& e) {
            return std::string(e.what());
        }
    };
    EXPECT_EQ(JsonMemberAs<std::string>(object, "t", refusal), "x");
    EXPECT_EQ(JsonMemberAs<bool>(object, "b", refusal), true);
    EXPECT_EQ(JsonMemberAs<std::int32_t>(object, "i", refusal), 300);
    // The last argument admits a float without a fraction; the same member is refused further
    // down, where that argument is left out.
    EXPECT_EQ(JsonMemberAs<std::int32_t>(object, "f", refusal, JsonNull::Refused, true), 2);
    EXPECT_EQ(JsonMemberAs<std::int32_t>(object, "absent", refusal), std::nullopt);
    EXPECT_EQ(JsonMemberAs<std::string>(object, "z", refusal, JsonNull::Absent), std::nullopt);
    EXPECT_EQ(refused([&] { JsonMemberAs<std::string>(object, "z", refusal); }), "z holds null");
    // 300 is a whole number but above 255, so a value out of range is refused in the same way as
    // one of the wrong kind.
    EXPECT_EQ(refused([&] { JsonMemberAs<std::uint8_t>(object, "i", refusal); }), "i holds 300");
    EXPECT_EQ(refused([&] { JsonMemberAs<std::int32_t>(object, "f", refusal); }), "f holds 2.0");
    EXPECT_EQ(refused([&] { JsonMemberAs<bool>(object, "t", refusal); }), "t holds \"x\"");
    EXPECT_EQ(refused([&] { JsonMemberAs<std::string>(object, "b", refusal); }), "b holds true");
}

}  // namespace
