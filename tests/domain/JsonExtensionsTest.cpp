/*
 * Sets out the rules for reading typed values from JSON: which kinds a reader accepts, when it
 * falls back to a default or to nothing, and when it throws. Readers take an element, a pointer to
 * an element that may be null, or a dictionary built from one, and these groups treat the same
 * input differently. Most reads go to one constant document, so changing a property there can
 * affect several tests.
 */
#include <gtest/gtest.h>

#include <any>
#include <clocale>
#include <limits>
#include <locale>
#include <string>

#include "core/Exceptions.hpp"
#include "domain/json/JsonExtensions.hpp"

namespace {

using namespace Varnok::Ostrel::Domain::JsonExtensions;
using Varnok::FormatException;
using Varnok::InvalidOperationException;

// The numbers are chosen for their limits: 3000000000 is above the int maximum of 2147483647 but
// fits 32 unsigned bits, and 1e39 is above the largest float, about 3.4e38, but fits a double.
const JsonElement kDoc = JsonElement::parse(R"({
    "text": "abc", "five": 5, "minus": -1, "big": 3000000000, "half": 1.5, "null": null,
    "yes": true, "no": false, "obj": {"a": 1}, "arr": [], "textTrue": "true",
    "twelve": "12", "x": "x", "spaces": "  ", "textHalf": "1.5", "Value": 7, "huge": 1e39
})");

TEST(JsonExtensionsTest, GetStringIsStrictButNullIsNull) {
    EXPECT_EQ(GetString(kDoc, "text"), "abc");
    EXPECT_THROW(GetString(kDoc, "five", "d"), InvalidOperationException);
    EXPECT_THROW(GetString(kDoc, "yes"), InvalidOperationException);
    // The default is for an absent property, or an object or array in its place. An explicit null
    // is a value of its own and gives nullopt even though "d" was passed.
    EXPECT_EQ(GetString(kDoc, "null", "d"), std::nullopt);
    EXPECT_EQ(GetString(kDoc, "absent", "d"), "d");
    EXPECT_EQ(GetString(kDoc, "obj", "d"), "d");
    EXPECT_EQ(GetString(kDoc, "arr"), std::nullopt);
    // Names are exact: "Value" is no "value".
    EXPECT_EQ(GetValue(kDoc, "value", -9), -9);
    EXPECT_EQ(GetValue(kDoc, "Value", -9), 7);
}

TEST(JsonExtensionsTest, BoolAndIntegerReads) {
    EXPECT_TRUE(GetBool(kDoc, "yes"));
    EXPECT_TRUE(GetBool(kDoc, "absent", true));
    // Nothing is converted to a bool: neither the text "true" nor a number is accepted.
    EXPECT_THROW(GetBool(kDoc, "textTrue"), InvalidOperationException);
    EXPECT_THROW(GetBool(kDoc, "five"), InvalidOperationException);
    EXPECT_EQ(GetValueAsBool(kDoc, "arr"), std::nullopt);
    EXPECT_EQ(GetValueAsBool(kDoc, "no"), false);
    EXPECT_THROW(GetValue(kDoc, "text", 0), InvalidOperationException);
    // The exception tells the cause: a value of the wrong kind is an InvalidOperationException,
    // while a number that is not whole or out of range, like 1.5 or 3000000000 for an int, is a
    // FormatException.
    EXPECT_THROW(GetValueAsInt(kDoc, "half"), FormatException);
    EXPECT_THROW(GetValueAsInt(kDoc, "big"), FormatException);
    EXPECT_EQ(GetValueAsInt(kDoc, "minus"), -1);
    EXPECT_THROW(GetValueAsUInt16(kDoc, "minus"), FormatException);
    EXPECT_EQ(GetValueAsUInt16(kDoc, "five"), 5);
    EXPECT_THROW(GetValueAsUInt16(kDoc, "yes"), InvalidOperationException);
    // A property holding null still exists.
    EXPECT_TRUE(PropertyExists(kDoc, "null"));
    EXPECT_FALSE(PropertyExists(kDoc, "nothing"));
}

TEST(JsonExtensionsTest, UInt32ReadsTextLeniently) {
    // This reader also parses text, and text that is no number gives nullopt instead of an
    // exception. A negative number still throws, unlike in GetUInt32 for element pointers.
    EXPECT_EQ(GetValueAsUInt32(kDoc, "twelve"), 12u);
    EXPECT_EQ(GetValueAsUInt32(kDoc, "x"), std::nullopt);
    EXPECT_EQ(GetValueAsUInt32(kDoc, "big"), 3000000000u);
    EXPECT_THROW(GetValueAsUInt32(kDoc, "minus"), FormatException);
    EXPECT_THROW(GetValueAsUInt32(kDoc, "no"), InvalidOperationException);
    EXPECT_EQ(GetValueAsUInt32(kDoc, "obj"), std::nullopt);
}

TEST(JsonExtensionsTest, FloatReads) {
    // Blank text counts as no value, but other text that can't be parsed, such as "x", throws.
    EXPECT_EQ(GetValueAsFloat(kDoc, "spaces"), std::nullopt);
    EXPECT_EQ(GetValueAsFloat(kDoc, "textHalf"), 1.5f);
    EXPECT_EQ(GetValueAsFloat(kDoc, "half"), 1.5f);
    EXPECT_EQ(GetValueAsFloat(kDoc, "yes"), std::nullopt);
    EXPECT_EQ(GetValueAsFloat(kDoc, "null"), std::nullopt);
    EXPECT_THROW(GetValueAsFloat(kDoc, "x"), FormatException);
    // Too large a value is treated differently by kind: the JSON number 1e39 is refused, while the
    // text "1e39" becomes infinity.
    EXPECT_THROW(GetValueAsFloat(kDoc, "huge"), FormatException);
    EXPECT_EQ(GetValueAsFloat(JsonElement("1e39")), std::numeric_limits<float>::infinity());
}

// Number punctuation with a decimal comma and a dot between groups of three; "\3" is the character
// with the value 3, not the digit. A stream using it would not read "1.5" as one and a half.
struct CommaDecimal : std::numpunct<char> {
    char do_decimal_point() const override { return ','; }
    char do_thousands_sep() const override { return '.'; }
    std::string do_grouping() const override { return "\3"; }
};

// A process locale whose decimal mark is the comma must not change the parse.
TEST(JsonExtensionsTest, FloatTextIgnoresTheProcessLocale) {
    // The pointer from setlocale may be overwritten by a later call, so the name is copied into a
    // string.
    const std::string savedC = std::setlocale(LC_ALL, nullptr);
    std::setlocale(LC_ALL, "de_DE.UTF-8");  // where installed
    // The locale object takes ownership of the facet and deletes it, so no delete is needed here.
    const std::locale savedCpp = std::locale::global(std::locale(std::locale::classic(), new CommaDecimal));
    // The results are kept and compared only after both locales are back, so a failed check can't
    // leave the process in the altered state.
    const auto fromElement = GetValueAsFloat(kDoc, "textHalf");
    const auto fromOptional = GetFloat(&kDoc, "textHalf");
    // The C++ locale goes back first: installing a named one also sets the C locale, and the
    // setlocale call after it must have the last word.
    std::locale::global(savedCpp);
    std::setlocale(LC_ALL, savedC.c_str());
    EXPECT_EQ(fromElement, 1.5f);
    EXPECT_EQ(fromOptional, 1.5f);
}

TEST(JsonExtensionsTest, OptionalElementReaders) {
    // The typed null pointer selects the element overloads; a null element acts like an absent
    // property and gives the default.
    const JsonElement* none = nullptr;
    EXPECT_EQ(GetString(none, "text", "d"), "d");
    EXPECT_EQ(GetBool(none, "yes", true), true);
    EXPECT_EQ(GetFloat(none, "half", 2.0f), 2.0f);
    EXPECT_EQ(GetFloat(&kDoc, "spaces", 2.0f), 2.0f);
    EXPECT_EQ(GetFloat(&kDoc, "obj", 2.0f), 2.0f);
    EXPECT_EQ(GetFloat(&kDoc, "half"), 1.5f);
    EXPECT_THROW(GetInt16(&kDoc, "text"), InvalidOperationException);
    EXPECT_EQ(GetInt16(&kDoc, "minus"), -1);
    EXPECT_EQ(GetUInt16(&kDoc, "absent", 3), 3);
    EXPECT_EQ(GetUInt32(&kDoc, "five"), 5u);
    // Refused here, although GetValueAsUInt32 reads the same property as 3000000000.
    EXPECT_THROW(GetUInt32(&kDoc, "big"), FormatException);
    // The property comes back as it is, even an array. The overload for dictionaries throws for an
    // array instead.
    EXPECT_EQ(GetDictionary(&kDoc, "arr"), JsonElement::array());
    EXPECT_EQ(GetDictionary(&kDoc, "absent"), std::nullopt);
}

// A negative number is no unsigned value: it is refused, never wrapped to 4294967295.
TEST(JsonExtensionsTest, GetUInt32RefusesANegativeNumber) {
    EXPECT_EQ(GetUInt32(&kDoc, "minus"), std::nullopt);
    // The default covers a missing value, not an unusable one, so 8 is not returned.
    EXPECT_EQ(GetUInt32(&kDoc, "minus", 8u), std::nullopt);
}

TEST(JsonExtensionsTest, DictionariesOfElements) {
    // Without a template argument the values are stored as std::any. GetString on such a
    // dictionary turns other kinds into text, with "True" and "False" capitalised and objects as
    // compact JSON, where the element reader would throw or use the default.
    const auto map = GetDictionary<>(kDoc);
    ASSERT_TRUE(map);
    EXPECT_EQ(GetString(&*map, "yes"), "True");
    EXPECT_EQ(GetString(&*map, "no"), "False");
    EXPECT_EQ(GetString(&*map, "null"), "");
    EXPECT_EQ(GetString(&*map, "five"), "5");
    EXPECT_EQ(GetString(&*map, "obj"), R"({"a":1})");
    EXPECT_EQ(GetString(&*map, "absent"), std::nullopt);
    EXPECT_EQ(GetInt(&*map, "five"), 5);
    EXPECT_THROW(GetInt(&*map, "text"), InvalidOperationException);
    // A null dictionary is an error for GetInt, but GetFloat and GetString answer it with nullopt.
    EXPECT_THROW(GetInt(nullptr, "five"), Varnok::ArgumentNullException);
    EXPECT_EQ(GetFloat(&*map, "textHalf"), 1.5f);
    EXPECT_EQ(GetFloat(static_cast<const ObjectDictionary*>(nullptr), "textHalf"), std::nullopt);
    EXPECT_EQ(GetString(static_cast<const ObjectDictionary*>(nullptr), "text"), std::nullopt);
    const auto inner = GetDictionary(&*map, "obj");
    ASSERT_TRUE(inner);
    EXPECT_EQ(GetInt(&*inner, "a"), 1);
    EXPECT_EQ(GetDictionary(&*map, "null"), std::nullopt);
    EXPECT_THROW(GetDictionary(&*map, "arr"), InvalidOperationException);
    EXPECT_EQ(GetJsonElement(&*map, "arr"), JsonElement::array());

    // The readers expect a JsonElement inside each std::any; a bare int put there by hand fails
    // the cast.
    ObjectDictionary foreign{{"n", std::any(5)}};
    EXPECT_THROW(GetString(&foreign, "n"), Varnok::InvalidCastException);

    const auto elements = GetDictionary<JsonElement>(kDoc);
    ASSERT_TRUE(elements);
    EXPECT_EQ(GetFloat(*elements, "half"), 1.5f);
    // With JsonElement values the float reader takes numbers only, while the std::any dictionary
    // above parses the same text to 1.5.
    EXPECT_THROW(GetFloat(*elements, "textHalf"), InvalidOperationException);
    EXPECT_EQ(GetString(*elements, "text"), "abc");
    EXPECT_EQ(GetInt(*elements, "absent"), std::nullopt);

    EXPECT_EQ(GetDictionary<int>(JsonElement::parse(R"({"a":1,"b":2})")),
              (std::map<std::string, int>{{"a", 1}, {"b", 2}}));
    // A null element gives no dictionary, whereas another kind that isn't an object, like the
    // number 3, throws.
    EXPECT_EQ(GetDictionary<>(JsonElement(nullptr)), std::nullopt);
    EXPECT_THROW(GetDictionary<>(JsonElement(3)), InvalidOperationException);
    EXPECT_THROW(GetString(JsonElement::array(), "a"), InvalidOperationException);
}

}  // namespace
