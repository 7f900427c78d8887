/*
 * Checks composite formatting, where items such as {0,5:X2} are replaced by an argument,
 * optionally padded to a width and shaped by a specifier. The cases go from plain messages through
 * alignment, integers, floating point and other argument kinds to the inputs that must be refused.
 * Malformed text and an unsuitable specifier raise the same exception type with different
 * messages, and the tests keep the two apart. The last test covers the variant that does not throw
 * but returns the raw text followed by its arguments.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "core/DateTime.hpp"
#include "core/Exceptions.hpp"
#include "core/text/CompositeFormat.hpp"

using namespace Varnok;
using Text::Format;

namespace {

// One argument alone, as "{0:specifier}" shows it.
std::string Item(const FormatArg& arg, const std::string& specifier) {
    // The span borrows the single argument for the length of the call. An empty specifier leaves
    // out the colon, so the default form is tested.
    return Text::FormatComposite(specifier.empty() ? "{0}" : "{0:" + specifier + "}", std::span(&arg, 1));
}

}  // namespace

TEST(CompositeFormatTest, MessagesOfTheSystem) {
    EXPECT_EQ(Format("Checksum Mismatch (Calculated = {0}, Received = {1})", 0x3A, 0x3B),
              "Checksum Mismatch (Calculated = 58, Received = 59)");
    EXPECT_EQ(Format("Response message type mismatch expected {0:X2}", std::uint8_t{0x0A}),
              "Response message type mismatch expected 0A");
    EXPECT_EQ(Format("Retrying at index {0}", 3), "Retrying at index 3");
    EXPECT_EQ(Format("Key {0} could not be found", "VNK.LogLevel"), "Key VNK.LogLevel could not be found");
    EXPECT_EQ(Format("{1}{0}{1}", "a", "b"), "bab");
    EXPECT_EQ(Format("no items"), "no items");
}

TEST(CompositeFormatTest, EscapesAlignmentAndBlanks) {
    // The doubled braces give one literal brace on each side, and the inner {0} is still replaced.
    EXPECT_EQ(Format("{{{0}}}", 5), "{5}");
    EXPECT_EQ(Format("}}{{"), "}{");
    EXPECT_EQ(Format("[{0,5}]", 42), "[   42]");
    EXPECT_EQ(Format("[{0,-5}]", 42), "[42   ]");
    // The width is a minimum: five digits in a width of 2 are shown whole.
    EXPECT_EQ(Format("[{0,2}]", 12345), "[12345]");
    EXPECT_EQ(Format("[{0,0}|{0,-0}]", 7), "[7|7]");
    // The specifier is applied before the padding: D3 turns -7 into -007, then the width of -6
    // adds two blanks on the right.
    EXPECT_EQ(Format("[{0,-6:D3}]", -7), "[-007  ]");
    // Blanks are accepted after the index and around the width, but not before the index: { 0} is
    // among the malformed formats below.
    EXPECT_EQ(Format("[{0 , -4 :X2}]", 10), "[0A  ]");
    EXPECT_EQ(Format("[{0,4}]", "\xC3\xA9t\xC3\xA9"), "[ \xC3\xA9t\xC3\xA9]");  // width counts characters
    EXPECT_EQ(Format("[{0,-3}]", "\xE6\xB0\xB4"), "[\xE6\xB0\xB4  ]");          // a wide character is still one
    EXPECT_EQ(Format("[{0,3}]", "\xC3\x80\x80"), "[ \xC3\x80\x80]");            // an ill-formed byte counts as one
}

TEST(CompositeFormatTest, IntegerSpecifiers) {
    struct Case {
        FormatArg arg;
        const char* format;
        const char* expected;
    };
    // Negative numbers in X show two's complement at the width of their own type, so -1 is FF as
    // int8 and eight Fs as int32. The number after D counts digits without the sign. The smallest
    // int64 is included because its magnitude does not fit the signed type.
    const std::vector<Case> cases = {
        {255, "X", "FF"},
        {255, "x4", "00ff"},
        {std::uint8_t{5}, "X2", "05"},
        {std::uint16_t{0xBEEF}, "X2", "BEEF"},
        {std::int32_t{-1}, "X", "FFFFFFFF"},
        {std::int16_t{-2}, "X", "FFFE"},
        {std::int8_t{-1}, "X2", "FF"},
        {std::int64_t{-1}, "X", "FFFFFFFFFFFFFFFF"},
        {std::numeric_limits<std::uint64_t>::max(), "D", "18446744073709551615"},
        {std::numeric_limits<std::int64_t>::min(), "D", "-9223372036854775808"},
        {7, "D3", "007"},
        {-7, "D3", "-007"},
        {-5, "", "-5"},
        {0, "G", "0"},
    };
    for (const auto& c : cases) EXPECT_EQ(Item(c.arg, c.format), c.expected) << c.format;
}

TEST(CompositeFormatTest, FloatingPointInvariantShortestAndFixed) {
    struct Case {
        FormatArg arg;
        const char* format;
        const char* expected;
    };
    // Without a specifier the shortest digits that read back to the same value are shown, so 0.1f
    // gives 0.1. Exponents appear from 1E+15 upwards for doubles and at 1E-05 downwards;
    // 123456789012345 and 0.0001 stay plain. F alone means two decimals, and infinity ignores the
    // specifier.
    const std::vector<Case> cases = {
        {0.1, "", "0.1"},
        {0.1f, "", "0.1"},
        {1.0 / 3.0, "", "0.3333333333333333"},
        {-60.0, "", "-60"},
        {1e15, "", "1E+15"},
        {1e17, "", "1E+17"},
        {123456789012345680000.0, "", "1.2345678901234568E+20"},
        {123456789012345.0, "", "123456789012345"},
        {1e8f, "", "100000000"},
        {16777216.0f, "R", "16777216"},
        {1e-5, "", "1E-05"},
        {0.0001, "", "0.0001"},
        {1.5e300, "R", "1.5E+300"},
        {0.0, "", "0"},
        {-0.0, "", "-0"},
        {3.14159, "F2", "3.14"},
        {2.5, "F0", "2"},  // ties go to even on the exact binary value
        {0.125, "F2", "0.12"},
        {1.005, "F2", "1.00"},  // 1.005 is just below 1.005
        {12.0, "F", "12.00"},
        {std::numeric_limits<double>::quiet_NaN(), "", "NaN"},
        {-std::numeric_limits<double>::infinity(), "F2", "-Infinity"},
    };
    for (const auto& c : cases) EXPECT_EQ(Item(c.arg, c.format), c.expected) << c.format;
}

TEST(CompositeFormatTest, OtherArgumentKinds) {
    const DateTime when(2024, 3, 7, 9, 5, 2, 0, DateTimeKind::Utc);
    EXPECT_EQ(Format("{0}", when), "03/07/2024 09:05:02");
    EXPECT_EQ(Format("{0}|{1}|{2}|{3}", true, false, nullptr, std::string("s")), "True|False||s");
    EXPECT_EQ(Format("{0:X2}", "text"), "text");  // texts ignore the specifier
    // An empty optional prints as nothing, like null, while a filled one prints its value.
    EXPECT_EQ(Format("{0}{1}", std::optional<int>{}, std::optional<int>{4}), "4");
    EXPECT_EQ(Format("{0}", static_cast<const char*>(nullptr)), "");
    EXPECT_EQ(Format("{0}", 'c'), "c");
}

TEST(CompositeFormatTest, MalformedFormatsFail) {
    // Covers unclosed items, lone closing braces, a missing or signed index, a width without
    // digits, and an index or width of 1000000, which is refused as malformed text.
    const std::vector<std::string> bad = {"{",     "}",    "{0",    "{0,",   "{0,}", "{a}",       "{-1}",       "{0:X2",
                                          "{0 x}", "abc}", "{0,-}", "{0:{}", "{ 0}", "{1000000}", "{0,1000000}"};
    for (const auto& f : bad) {
        try {
            Format(f, 1);
            // Records the failure and goes on, so one run reports every format that was wrongly
            // accepted.
            ADD_FAILURE() << f;
        } catch (const FormatException& e) {
            EXPECT_STREQ(e.what(), "Input string was not in a correct format.") << f;
        }
    }
}

TEST(CompositeFormatTest, MissingArgumentsAndBadSpecifiersFail) {
    EXPECT_THROW(Format("{1}", 1), FormatException);
    EXPECT_THROW(Format("{0}"), FormatException);
    // True only when the specifier itself is blamed. No exception, or the message for malformed
    // text, gives false, so a case cannot pass for the wrong reason.
    const auto specifierFails = [](const FormatArg& arg, const std::string& format) {
        try {
            Item(arg, format);
        } catch (const FormatException& e) {
            return std::string(e.what()) == "Format specifier was invalid.";
        }
        return false;
    };
    EXPECT_TRUE(specifierFails(1.5, "X2"));
    EXPECT_TRUE(specifierFails(1.5, "D"));
    EXPECT_TRUE(specifierFails(5, "0.00"));
    EXPECT_TRUE(specifierFails(5, "Q"));
    // X is valid for an integer, but a precision of 1000 is refused.
    EXPECT_TRUE(specifierFails(5, "X1000"));
    EXPECT_TRUE(specifierFails(DateTime(2024, 1, 1), "yyyy"));
    // Grouped, general-with-precision and fixed-point integer forms are no message's.
    EXPECT_TRUE(specifierFails(1234567, "N0"));
    EXPECT_TRUE(specifierFails(12345, "G3"));
    EXPECT_TRUE(specifierFails(12, "F2"));
    EXPECT_TRUE(specifierFails(1234.5678, "G6"));
}

TEST(CompositeFormatTest, AFailedFormatKeepsItsTextAndTheArguments) {
    const auto joined = [](std::string_view format, const std::vector<FormatArg>& args) {
        return Text::FormatCompositeOrJoin(format, args);
    };
    EXPECT_EQ(joined("Retrying at index {0}", {3}), "Retrying at index 3");
    // The index 2 has no argument, so the text stays as it is and the arguments follow, separated
    // by commas: strings in single quotes, null as (null).
    EXPECT_EQ(joined("Key {2}", {"a,b", nullptr}), "Key {2}'a,b',(null)");
    // Values other than strings are joined without quotes in their default form, so the byte 0xAB
    // appears as 171.
    EXPECT_EQ(joined("{bad", {1, true, std::uint8_t{0xAB}}), "{bad1,True,171");
    // With no arguments there is nothing to append, so the text comes back alone.
    EXPECT_EQ(joined("{0:Q}", {}), "{0:Q}");
    EXPECT_EQ(joined("{0:Q}", {5}), "{0:Q}5");
}
