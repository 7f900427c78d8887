/*
 * Pins down how text turns into booleans, numbers, enumerations and dates, and how small helpers
 * trim, cut, unquote, join and chunk it. Boolean, number and date conversions answer unusable text
 * with an empty optional, a single enumeration falls back to its zero value, and contradictory or
 * undefined style arguments throw. The EnumNames specialisations near the top supply the names
 * that the enumeration tests parse and print, so they have to stand before the first use. Date
 * tests run on a fixture that sets a Central European time zone, because their expected local
 * times contain its offset. Larger tests walk a table of cases and stream the text into the
 * failure message, which tells the rows apart.
 */
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdlib>
#include <ctime>
#include <limits>
#include <list>
#include <optional>
#include <string>
#include <vector>

#include "core/DateTime.hpp"
#include "core/DateTimeExtensions.hpp"
#include "core/EnumNames.hpp"
#include "core/Exceptions.hpp"
#include "core/text/StringExtensions.hpp"
#include "support/core/TimeZone.hpp"

using namespace Varnok;
namespace SE = Varnok::StringExtensions;

namespace {

// There is deliberately no member C here: the list test uses that name as an unknown item, so
// adding one would change its expected result.
enum class Letter { Zero = 0, A = 1, B = 2 };
enum class Level { Debug = 0, Warning = 1, Critical = 2 };
// The underlying type decides which numbers the conversion can keep: "255" fits in eight unsigned
// bits, while "256" and "-1" do not and fall back to None. The non-zero members are single bits,
// so a combination such as 3 is Read with Write.
enum class Access : std::uint8_t { None = 0, Read = 1, Write = 2, Execute = 4 };

}  // namespace

// An explicit specialisation has to be declared in Varnok or in a namespace enclosing it, which
// the unnamed namespace above is not. That is why these stand at global scope.
template <>
struct Varnok::EnumNames<Letter> {
    // The array size is written by hand, so a new member needs both an entry and a higher count;
    // an extra entry alone does not compile.
    static constexpr std::array<EnumEntry<Letter>, 3> Entries{
        {{Letter::Zero, "Zero"}, {Letter::A, "A"}, {Letter::B, "B"}}};
};
template <>
struct Varnok::EnumNames<Level> {
    static constexpr std::array<EnumEntry<Level>, 3> Entries{
        {{Level::Debug, "Debug"}, {Level::Warning, "Warning"}, {Level::Critical, "Critical"}}};
};
template <>
struct Varnok::EnumNames<Access> {
    // Marks the values as combinable, so 5 is printed as "Read, Execute". Parsing a list of names
    // does not depend on the marker: Level lacks it, and "warning, critical" still gives 1 | 2 =
    // 3.
    static constexpr bool IsFlags = true;
    static constexpr std::array<EnumEntry<Access>, 4> Entries{
        {{Access::None, "None"}, {Access::Read, "Read"}, {Access::Write, "Write"}, {Access::Execute, "Execute"}}};
};

TEST(StringConversionTest, BooleansAcceptShortFormsAndThePlatformWords) {
    struct Case {
        std::optional<std::string> text;
        std::optional<bool> value;
    };
    // Both groups ignore case but treat blanks differently. The words true and false are accepted
    // with blanks around them, as in " TRUE ", while the short forms must match the whole text, so
    // " yes" has no value.
    const std::vector<Case> cases{
        {"Yes", true},
        {"Y", true},
        {"1", true},
        {"NO", false},
        {"n", false},
        {"0", false},
        {"true", true},
        {"False", false},
        {" TRUE ", true},
        {" yes", std::nullopt},
        {"maybe", std::nullopt},
        {"", std::nullopt},
        {std::nullopt, std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(SE::ToBoolean(c.text), c.value) << c.text.value_or("<null>");
    // Null and empty text both count as no value, but a single blank does count, so callers cannot
    // use this as a test for blank text.
    EXPECT_FALSE(SE::HasValue(std::nullopt));
    EXPECT_FALSE(SE::HasValue(""));
    EXPECT_TRUE(SE::HasValue(" "));
}

TEST(StringConversionTest, IntegersParseWithinTheirRangeOnly) {
    // Blanks around the number and a leading sign are accepted; blanks inside it, group separators
    // and trailing letters make the whole text unusable rather than ending the number early.
    EXPECT_EQ(SE::ToInt32("12"), 12);
    EXPECT_EQ(SE::ToInt32(" -12 "), -12);
    EXPECT_EQ(SE::ToInt32("+7"), 7);
    EXPECT_EQ(SE::ToInt32("12x"), std::nullopt);
    EXPECT_EQ(SE::ToInt32(std::nullopt), std::nullopt);
    EXPECT_EQ(SE::ToInt32(""), std::nullopt);
    EXPECT_EQ(SE::ToInt32("1 2"), std::nullopt);
    EXPECT_EQ(SE::ToInt32("1,000"), std::nullopt);
    // The pairs around each limit show that an out-of-range number gives an empty optional and
    // neither wraps nor saturates: 2147483647 is the largest 32-bit value, and one more is
    // refused.
    EXPECT_EQ(SE::ToInt32("2147483647"), 2147483647);
    EXPECT_EQ(SE::ToInt32("-2147483648"), std::numeric_limits<std::int32_t>::min());
    EXPECT_EQ(SE::ToInt32("2147483648"), std::nullopt);
    EXPECT_EQ(SE::ToInt16("-32768"), -32768);
    EXPECT_EQ(SE::ToInt16("32768"), std::nullopt);
    EXPECT_EQ(SE::ToInt64("-9223372036854775808"), std::numeric_limits<std::int64_t>::min());
    EXPECT_EQ(SE::ToInt64("9223372036854775808"), std::nullopt);
    // This number has more digits than 64 bits can hold, so the overflow has to be noticed while
    // the digits are being read, not by comparing a finished value.
    EXPECT_EQ(SE::ToInt64("99999999999999999999999"), std::nullopt);
    EXPECT_EQ(SE::ToUInt16("65535"), 65535);
    EXPECT_EQ(SE::ToUInt16("70000"), std::nullopt);
    EXPECT_EQ(SE::ToUInt32("4294967295"), 4294967295u);
    // A minus sign is not refused as such for unsigned types; the resulting value decides. "-1"
    // lies below zero, whereas "-0" is simply 0.
    EXPECT_EQ(SE::ToUInt32("-1"), std::nullopt);
    EXPECT_EQ(SE::ToUInt32("-0"), 0u);
}

TEST(StringConversionTest, ByteTakesTheWholeUnsignedRange) {
    EXPECT_EQ(SE::ToByte("255"), 255);
    EXPECT_EQ(SE::ToByte("0"), 0);
    // The byte conversion understands the 0x prefix, here 15 * 16 + 15 = 255. ToUInt32 with
    // HexNumber refuses the same prefix, so the two are not interchangeable.
    EXPECT_EQ(SE::ToByte("0xFF"), 255);
    EXPECT_EQ(SE::ToByte("256"), std::nullopt);
    EXPECT_EQ(SE::ToByte("-0"), 0);
}

TEST(StringConversionTest, UnsignedWithNumberStyles) {
    EXPECT_EQ(SE::ToUInt32("ff", NumberStyles::HexNumber), 255u);
    // HexNumber includes both white space flags, so the blanks around the digits are skipped. With
    // AllowHexSpecifier alone, further down, one leading blank is enough to fail.
    EXPECT_EQ(SE::ToUInt32(" FFFFFFFF ", NumberStyles::HexNumber), 0xFFFFFFFFu);
    // Nine hexadecimal digits starting with 1 stand for 2^32, one more than the type can hold.
    EXPECT_EQ(SE::ToUInt32("100000000", NumberStyles::HexNumber), std::nullopt);
    EXPECT_EQ(SE::ToUInt32("0x10", NumberStyles::HexNumber), std::nullopt);
    EXPECT_EQ(SE::ToUInt32(" ff", NumberStyles::AllowHexSpecifier), std::nullopt);
    EXPECT_EQ(SE::ToUInt32("1,234,567", NumberStyles::Number), 1234567u);
    EXPECT_EQ(SE::ToUInt32("1,234", NumberStyles::Integer), std::nullopt);
    // A fraction is allowed for an integer as long as it is zero: "12.00" is 12, while "12.50"
    // would lose its half and has no value.
    EXPECT_EQ(SE::ToUInt32("12.00", NumberStyles::Number), 12u);
    EXPECT_EQ(SE::ToUInt32("12.50", NumberStyles::Number), std::nullopt);
    // The exponent moves the decimal point before the value is checked for being whole, so 1.5 *
    // 10^3 = 1500 passes although the digits contain a fraction.
    EXPECT_EQ(SE::ToUInt32("1.5e3", NumberStyles::Float), 1500u);
    // The exponent itself is too large for 32 bits, so it must not wrap into a small number that
    // would look valid.
    EXPECT_EQ(SE::ToUInt32("1e99999999999", NumberStyles::Float), std::nullopt);
    // Parentheses negate the number: "(0)" is still 0, "(5)" means -5 and does not fit an unsigned
    // type, and an unclosed parenthesis is malformed.
    EXPECT_EQ(SE::ToUInt32("(0)", NumberStyles::AllowParentheses), 0u);
    EXPECT_EQ(SE::ToUInt32("(5)", NumberStyles::AllowParentheses), std::nullopt);
    EXPECT_EQ(SE::ToUInt32("(5", NumberStyles::AllowParentheses), std::nullopt);
    EXPECT_EQ(SE::ToUInt32("7-", NumberStyles::AllowTrailingSign), std::nullopt);
    EXPECT_EQ(SE::ToUInt32("7+", NumberStyles::AllowTrailingSign), 7u);
    // Wrong styles are mistakes of the caller, not of the text, so they throw even though "1"
    // would parse. The hexadecimal flag cannot be joined with thousands, and 0x400 lies outside
    // the defined bits.
    EXPECT_THROW(SE::ToUInt32("1", NumberStyles::AllowHexSpecifier | NumberStyles::AllowThousands), ArgumentException);
    EXPECT_THROW(SE::ToUInt32("1", static_cast<NumberStyles>(0x400)), ArgumentException);
}

// The sign and the currency symbol may each stand once, before or after the
// digits; parentheses stand for the sign.
TEST(StringConversionTest, SignAndCurrencySymbolOnEitherSideOnce) {
    // Any allows the sign and the symbol on both sides; the other two styles allow the sign on one
    // side only. Rows that fail under one of these show that the flag for a side matters, not just
    // the presence of a sign.
    const auto any = NumberStyles::Any;
    const auto leading = NumberStyles::AllowLeadingSign | NumberStyles::AllowCurrencySymbol;
    const auto trailing = NumberStyles::AllowTrailingSign | NumberStyles::AllowCurrencySymbol;
    struct Case {
        const char* text;
        NumberStyles style;
        std::optional<std::uint32_t> value;
    };
    // The bytes C2 A4 are the UTF-8 form of the general currency sign. Some literals are split
    // before the digit because a hexadecimal escape takes in every hexadecimal digit that follows,
    // so "\xA4" and "5" written together would become one escape that is too large for a char.
    // Adjacent literals are joined only after escapes have been read.
    const Case cases[] = {
        {"\xC2\xA4"
         "5",
         any, 5u},
        {"5\xC2\xA4", any, 5u},
        {"\xC2\xA4 +5 ", any, 5u},
        {"+\xC2\xA4"
         "5",
         leading, 5u},
        {"5-\xC2\xA4", trailing, std::nullopt},
        {"5+\xC2\xA4", trailing, 5u},
        {"5\xC2\xA4+", trailing, 5u},
        {"\xC2\xA4"
         "5\xC2\xA4",
         any, std::nullopt},
        {"+5+", any, std::nullopt},
        {"++5", any, std::nullopt},
        {"-0+", any, std::nullopt},
        {"-0", any, 0u},
        {"0-", any, 0u},
        {"(\xC2\xA4"
         "0)",
         any, 0u},
        {"(0)-", any, std::nullopt},
        {"+5", trailing, std::nullopt},
        {"5+", leading, std::nullopt},
        {"\xC2\xA4"
         "5",
         NumberStyles::Integer, std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(SE::ToUInt32(c.text, c.style), c.value) << c.text;
}

TEST(StringConversionTest, StyleFlagsKeepTheirValuesAndNames) {
    // The numeric values are part of the contract, so they are checked when compiling. 511 is the
    // nine lowest bits together, and 515 is 512 + 3, the hexadecimal bit plus the two white space
    // flags.
    static_assert(static_cast<std::int32_t>(NumberStyles::Any) == 511);
    static_assert(static_cast<std::int32_t>(NumberStyles::HexNumber) == 515);
    static_assert((NumberStyles::AllowLeadingWhite | NumberStyles::AllowTrailingWhite |
                   NumberStyles::AllowLeadingSign) == NumberStyles::Integer);
    static_assert(HasStyle(NumberStyles::Currency, NumberStyles::AllowCurrencySymbol));
    static_assert(!HasStyle(NumberStyles::Float, NumberStyles::AllowThousands));
    static_assert(static_cast<std::int32_t>(DateTimeStyles::RoundtripKind) == 128);
    static_assert((DateTimeStyles::AllowLeadingWhite | DateTimeStyles::AllowTrailingWhite |
                   DateTimeStyles::AllowInnerWhite) == DateTimeStyles::AllowWhiteSpaces);
    static_assert(HasStyle(DateTimeStyles::AllowWhiteSpaces, DateTimeStyles::AllowInnerWhite));
    // 0x3FF joins the nine bits of Any with the hexadecimal bit, so each of its bits has a
    // meaning. 0x400 is the next bit up, and -1 sets all bits, including undefined ones.
    EXPECT_TRUE(IsDefined(static_cast<NumberStyles>(0x3FF)));
    EXPECT_FALSE(IsDefined(static_cast<NumberStyles>(0x400)));
    EXPECT_FALSE(IsDefined(static_cast<NumberStyles>(-1)));
    EXPECT_TRUE(IsDefined(static_cast<DateTimeStyles>(0xFF)));
    EXPECT_FALSE(IsDefined(static_cast<DateTimeStyles>(0x100)));
    EXPECT_EQ(ToString(NumberStyles::Float), "Float");
    // The names are joined as flags, and blanks after the comma are skipped. The last argument is
    // false, which selects the parse that does not insist on a single defined member.
    EXPECT_EQ(TryParseEnum<DateTimeStyles>("AssumeLocal, AdjustToUniversal", false),
              DateTimeStyles::AssumeLocal | DateTimeStyles::AdjustToUniversal);
}

TEST(StringConversionTest, DoublesFollowTheInvariantCulture) {
    EXPECT_EQ(SE::ToDouble("1.5"), 1.5);
    // Group separators are accepted here without a style being passed, unlike in ToInt32, where
    // "1,000" has no value.
    EXPECT_EQ(SE::ToDouble(" -1,234.25 "), -1234.25);
    EXPECT_EQ(SE::ToDouble(".5"), 0.5);
    EXPECT_EQ(SE::ToDouble("5."), 5.0);
    EXPECT_EQ(SE::ToDouble("2.5E-3"), 0.0025);
    // Magnitude is not an error for doubles: a number too large becomes infinity and one too small
    // becomes zero. Callers that need a finite number have to check for it themselves.
    EXPECT_EQ(SE::ToDouble("1e400"), std::numeric_limits<double>::infinity());
    EXPECT_EQ(SE::ToDouble("-Infinity"), -std::numeric_limits<double>::infinity());
    EXPECT_EQ(SE::ToDouble("1e-400"), 0.0);
    // NaN is unequal to itself, so EXPECT_EQ could not confirm it and the value is tested with
    // isnan.
    EXPECT_TRUE(std::isnan(SE::ToDouble("NaN").value()));
    // These fail on form: an exponent mark without digits, a point without digits, two points, an
    // inner blank, or a hexadecimal prefix.
    for (const char* bad : {"1,5e", "", ".", "1.2.3", "abc", "1 5", "0x10", "e5"}) {
        EXPECT_EQ(SE::ToDouble(bad), std::nullopt) << bad;
    }
    EXPECT_EQ(SE::ToDouble(std::nullopt), std::nullopt);
}

TEST(StringConversionTest, EnumerationsByNameOrNumber) {
    EXPECT_EQ(SE::ToEnum<Level>("warning"), Level::Warning);
    EXPECT_EQ(SE::ToEnum<Level>("CRITICAL"), Level::Critical);
    EXPECT_EQ(SE::ToEnum<Level>(" Warning "), Level::Warning);
    EXPECT_EQ(SE::ToEnum<Level>("2"), Level::Critical);
    // A failed parse gives the zero value, so callers cannot tell "nonsense" from a written
    // "Debug".
    EXPECT_EQ(SE::ToEnum<Level>("nonsense"), Level::Debug);
    EXPECT_EQ(SE::ToEnum<Level>("7"), static_cast<Level>(7)) << "a number that is no member";
    EXPECT_EQ(SE::ToEnum<Level>(""), Level::Debug);
    EXPECT_EQ(SE::ToEnum<Level>(std::nullopt), Level::Debug);
    // Names separated by commas are joined bit by bit, 1 | 2 = 3, and case is ignored.
    EXPECT_EQ(SE::ToEnum<Access>("read, WRITE"), static_cast<Access>(3));
    EXPECT_EQ(SE::ToEnum<Access>("7"), static_cast<Access>(7));
    EXPECT_EQ(SE::ToEnum<Access>("8"), static_cast<Access>(8));
    EXPECT_EQ(SE::ToEnum<Access>("256"), Access::None) << "outside the underlying type";
    // A trailing comma leaves an empty item, which spoils the whole list; Read is not kept on its
    // own.
    EXPECT_EQ(SE::ToEnum<Access>("Read,"), Access::None);
    EXPECT_EQ(ToString(static_cast<Access>(5)), "Read, Execute");
    EXPECT_EQ(ToString(Access::None), "None");
    // No member has bit 8, so there is no name to print and the number is written instead.
    EXPECT_EQ(ToString(static_cast<Access>(8)), "8");
    EXPECT_EQ(ToString(static_cast<Level>(-3)), "-3");
}

TEST(StringConversionTest, EnumerationListsKeepTheItemsThatParse) {
    using L = std::vector<Letter>;
    EXPECT_EQ(SE::ToListEnum<Letter>("A,B"), (L{Letter::A, Letter::B}));
    // List items may be hexadecimal numbers, which ToEnum refuses. The order of the text is kept:
    // 2 comes first, then A.
    EXPECT_EQ(SE::ToListEnum<Letter>("0x2,A"), (L{Letter::B, Letter::A}));
    // Each item stands alone: the empty one and the unknown C are dropped without a trace and A
    // stays, in contrast to ToEnum, where one bad item fails the whole text.
    EXPECT_EQ(SE::ToListEnum<Letter>("A,,C"), (L{Letter::A}));
    EXPECT_EQ(SE::ToListEnum<Letter>("a,B"), (L{Letter::B})) << "names compare with regard to case";
    EXPECT_EQ(SE::ToListEnum<Letter>("0xZZ,1"), (L{Letter::A}));
    EXPECT_EQ(SE::ToListEnum<Letter>("0xFFFFFFFF"), L{});
    EXPECT_EQ(SE::ToListEnum<Letter>(""), L{});
    EXPECT_EQ(SE::ToListEnum<Letter>(std::nullopt), L{});
}

TEST(StringUtilityTest, TruncateAndTrim) {
    EXPECT_EQ(SE::Truncate("abcdef", 3), "abc");
    EXPECT_EQ(SE::Truncate("ab", 3), "ab");
    EXPECT_EQ(SE::Truncate("", 3), "");
    // Null stays null here, whereas NullableTrim turns it into empty text.
    EXPECT_EQ(SE::Truncate(std::nullopt, 3), std::nullopt);
    // The accented letter takes two bytes, so two characters are three bytes; cutting by bytes
    // would split it in half.
    EXPECT_EQ(SE::Truncate("h\xC3\xA9llo", 2), "h\xC3\xA9") << "characters, not bytes";
    EXPECT_THROW(SE::Truncate("abc", -1), ArgumentOutOfRangeException);
    EXPECT_EQ(SE::NullableTrim(std::nullopt), "");
    EXPECT_EQ(SE::NullableTrim(""), "");
    EXPECT_EQ(SE::NullableTrim("  x "), "x");
    // C2 A0 is the no-break space, which is trimmed like a tab or a line break. The blank between
    // x and y stays because only the ends are trimmed.
    EXPECT_EQ(SE::NullableTrim("\t\xC2\xA0x y\r\n"), "x y");
    // Ill-formed UTF-8 is never white space, not even an overlong form of a blank.
    EXPECT_EQ(SE::NullableTrim("\xC0\xA0x\xE0\x80\xA0"), "\xC0\xA0x\xE0\x80\xA0");
    // The em space and the ideographic space take three bytes each, so trimming has to step over
    // whole characters from both ends.
    EXPECT_EQ(SE::NullableTrim(" \xE2\x80\x83x\xE3\x80\x80"), "x");
}

TEST(StringUtilityTest, UnescapeCsvOnlyTouchesQuotedText) {
    // With a quotation mark at both ends, the outer pair is removed and each doubled mark inside
    // becomes one. Without that pair the text comes back unchanged, doubled marks included.
    EXPECT_EQ(SE::UnescapeCsv("\"a \"\"b\"\" c\""), "a \"b\" c");
    EXPECT_EQ(SE::UnescapeCsv("abc"), "abc");
    EXPECT_EQ(SE::UnescapeCsv("a\"\"b"), "a\"\"b");
    EXPECT_EQ(SE::UnescapeCsv("\"abc"), "\"abc");
    EXPECT_EQ(SE::UnescapeCsv("\"\""), "");
    EXPECT_EQ(SE::UnescapeCsv(""), "");
    // A lone mark is both the first and the last character, so there is no pair to strip, and the
    // call throws rather than returning the text.
    EXPECT_THROW(SE::UnescapeCsv("\""), ArgumentOutOfRangeException);
}

TEST(StringUtilityTest, DelimitStringsQuotesItemsHoldingTheDelimiter) {
    // The delimiter is ", " but "b,c" holds no blank and is still quoted, so items are searched
    // for the delimiter without its outer blanks. An apostrophe alone is no reason to quote.
    EXPECT_EQ(SE::DelimitStrings({"a", "b,c", "it's"}, ", "), "a, 'b,c', it's");
    // With a blank as the whole delimiter, the blank itself counts. Inside a quoted item an
    // apostrophe is doubled, so "it's me" becomes 'it''s me'.
    EXPECT_EQ(SE::DelimitStrings({"x y", "z", "it's me"}, " "), "'x y' z 'it''s me'");
    EXPECT_EQ(SE::DelimitStrings(std::vector<std::string>{}, ","), "");
    EXPECT_EQ(SE::DelimitStrings(std::list<std::string>{"one"}, ";"), "one");
    EXPECT_EQ(SE::DelimitStrings({"a;b", "c"}, " ; "), "'a;b' ; c");
}

TEST(StringUtilityTest, ChunkCutsCharactersLazily) {
    // Walks the chunks once and copies them into a vector, so that they can be compared as a
    // whole.
    auto collect = [](const SE::StringChunks& chunks) {
        return std::vector<std::string>(chunks.begin(), chunks.end());
    };
    EXPECT_EQ(collect(SE::Chunk("abcdefg", 3)), (std::vector<std::string>{"abc", "def", "g"}));
    EXPECT_EQ(collect(SE::Chunk("abcdef", 3)), (std::vector<std::string>{"abc", "def"}));
    EXPECT_EQ(collect(SE::Chunk("ab", 5)), (std::vector<std::string>{"ab"}));
    // The size counts characters: three two-byte letters cut by 2 give one chunk of four bytes and
    // one of two.
    EXPECT_EQ(collect(SE::Chunk("\xC3\xA9\xC3\xA9\xC3\xA9", 2)),
              (std::vector<std::string>{"\xC3\xA9\xC3\xA9", "\xC3\xA9"}));
    EXPECT_TRUE(SE::Chunk("", 3).empty());
    // Missing text is answered before the size is looked at, so a size of 0 does no harm here,
    // while with real text it throws at the call itself, before anything is iterated.
    EXPECT_TRUE(SE::Chunk(std::nullopt, 0).empty());
    EXPECT_THROW(SE::Chunk("abc", 0), ArgumentOutOfRangeException);
    std::string source = "abcd";
    auto chunks = SE::Chunk(source, 2);
    source = "zzzz";  // the chunks hold their own copy
    EXPECT_EQ(collect(chunks), (std::vector<std::string>{"ab", "cd"}));
}

// Gives the date tests their own suite name on top of the time zone fixture. Expected times in May
// lie two hours ahead of UTC, so a test moved to a plain TEST would depend on the zone of the
// machine.
class DateTextTest : public Varnok::Testing::CentralEuropeanTimeTest {};

TEST_F(DateTextTest, ParsesTheUsualWrittenForms) {
    struct Case {
        const char* text;
        const char* iso;
        DateTimeKind kind;
    };
    // Text without a zone stays Unspecified and keeps its clock time. Text with one is converted
    // to local time: 10:30:15Z becomes 12:30:15, and 10:30:15+01:00 is 09:30:15 UTC, hence
    // 11:30:15. Slashed dates put the month first, and 12:00:00 AM is midnight.
    const std::vector<Case> cases{
        {"2020-05-01", "2020-05-01T00:00:00.0000000", DateTimeKind::Unspecified},
        {"2020-05-01T10:30:15", "2020-05-01T10:30:15.0000000", DateTimeKind::Unspecified},
        {" 2020-05-01 10:30:15.25 ", "2020-05-01T10:30:15.2500000", DateTimeKind::Unspecified},
        {"2020-05-01T10:30:15Z", "2020-05-01T12:30:15.0000000", DateTimeKind::Local},
        {"2020-05-01T10:30:15+01:00", "2020-05-01T11:30:15.0000000", DateTimeKind::Local},
        {"05/01/2020 10:30:15", "2020-05-01T10:30:15.0000000", DateTimeKind::Unspecified},
        {"5/1/2020 1:05 PM", "2020-05-01T13:05:00.0000000", DateTimeKind::Unspecified},
        {"12/31/1999 12:00:00 AM", "1999-12-31T00:00:00.0000000", DateTimeKind::Unspecified},
        {"2020/5/1", "2020-05-01T00:00:00.0000000", DateTimeKind::Unspecified},
        {"01 May 2020", "2020-05-01T00:00:00.0000000", DateTimeKind::Unspecified},
        {"May 1, 2020", "2020-05-01T00:00:00.0000000", DateTimeKind::Unspecified},
        {"Fri, 01 May 2020 10:30:15 GMT", "2020-05-01T12:30:15.0000000", DateTimeKind::Local},
    };
    for (const auto& c : cases) {
        auto parsed = SE::ToDateTime(c.text);
        // Stops the test here on a failed parse, because the next lines dereference the optional.
        ASSERT_TRUE(parsed.has_value()) << c.text;
        EXPECT_EQ(parsed->ToIsoString(), c.iso) << c.text;
        EXPECT_EQ(parsed->Kind(), c.kind) << c.text;
    }
    // Besides impossible days, months and hours, a weekday that contradicts the date is refused: 1
    // May 2020 was a Friday, not a Thursday.
    for (const char* bad : {"2020-02-30", "2020-13-01", "Thu, 01 May 2020 10:30:15 GMT", "13/01/2020", "tomorrow",
                            "2020-05-01 25:00", ""}) {
        EXPECT_EQ(SE::ToDateTime(bad), std::nullopt) << bad;
    }
    EXPECT_EQ(SE::ToDateTime(std::nullopt), std::nullopt);
}

TEST_F(DateTextTest, StylesDecideTheKind) {
    // AssumeUniversal says how to read text without a zone, and AdjustToUniversal says what to
    // return. Without the second, as in the next case, the same instant comes back as local time,
    // 12:30:15.
    auto utc =
        SE::ToDateTime("2020-05-01 10:30:15", DateTimeStyles::AssumeUniversal | DateTimeStyles::AdjustToUniversal);
    ASSERT_TRUE(utc);
    EXPECT_EQ(utc->ToIsoString(), "2020-05-01T10:30:15.0000000Z");
    auto local = SE::ToDateTime("2020-05-01 10:30:15", DateTimeStyles::AssumeUniversal);
    ASSERT_TRUE(local);
    EXPECT_EQ(local->ToIsoString(), "2020-05-01T12:30:15.0000000");
    EXPECT_EQ(local->Kind(), DateTimeKind::Local);
    auto kept = SE::ToDateTime("2020-05-01T10:30:15Z", DateTimeStyles::RoundtripKind);
    ASSERT_TRUE(kept);
    EXPECT_EQ(kept->ToIsoString(), "2020-05-01T10:30:15.0000000Z");
    // Read as local summer time, 10:30:15 is two hours ahead of UTC, so the result is 08:30:15Z.
    auto adjusted =
        SE::ToDateTime("2020-05-01 10:30:15", DateTimeStyles::AssumeLocal | DateTimeStyles::AdjustToUniversal);
    ASSERT_TRUE(adjusted);
    EXPECT_EQ(adjusted->ToIsoString(), "2020-05-01T08:30:15.0000000Z");
    // The two assumptions exclude each other, so the styles are refused although the text is a
    // valid date.
    EXPECT_THROW(SE::ToDateTime("2020-05-01", DateTimeStyles::AssumeLocal | DateTimeStyles::AssumeUniversal),
                 ArgumentException);
}

TEST_F(DateTextTest, ExactParseFollowsTheFormat) {
    struct Case {
        const char* text;
        const char* format;
        std::optional<std::string> iso;
    };
    // Quoted text and a character after a backslash are literals, so 'at' and \h match themselves.
    // FFF takes up to three digits, and its point may be missing as well. Two-digit years fall
    // into different centuries: 24 is 2024, but 30 is 1930. Weekday names have to agree with the
    // date, and 5 March 2024 was a Tuesday. An empty format, an open quote or surplus blanks give
    // no value.
    const std::vector<Case> cases{
        {"2024-03-05", "yyyy-MM-dd", "2024-03-05T00:00:00.0000000"},
        {"2024-3-05", "yyyy-MM-dd", std::nullopt},
        {"2024-03-05 14:07:09", "yyyy-MM-dd HH:mm:ss", "2024-03-05T14:07:09.0000000"},
        {"2024-03-05T14-00-00", "yyyy-MM-ddTHH-mm-ss", "2024-03-05T14:00:00.0000000"},
        {"05.03.24 2:07 pm", "dd.MM.yy h:mm tt", "2024-03-05T14:07:00.0000000"},
        {"05.03.30", "dd.MM.yy", "1930-03-05T00:00:00.0000000"},
        {"14:07:09.123", "HH:mm:ss.fff", std::nullopt},  // checked below with NoCurrentDateDefault
        {"20240305140709", "yyyyMMddHHmmss", "2024-03-05T14:07:09.0000000"},
        {"Tuesday 5 March 2024", "dddd d MMMM yyyy", "2024-03-05T00:00:00.0000000"},
        {"Monday 5 March 2024", "dddd d MMMM yyyy", std::nullopt},
        {"2024-03-05 at 14h", "yyyy-MM-dd 'at' HH\\h", "2024-03-05T14:00:00.0000000"},
        {"2024-03-05T14:00:00.5", "yyyy-MM-ddTHH:mm:ss.FFF", "2024-03-05T14:00:00.5000000"},
        {"2024-03-05T14:00:00", "yyyy-MM-ddTHH:mm:ss.FFF", "2024-03-05T14:00:00.0000000"},
        {"2024-03-05 ", "yyyy-MM-dd", std::nullopt},
        {"2024-03-05", "", std::nullopt},
        {"2024-03-05", "yyyy-MM-dd'", std::nullopt},
        {"123456789012", "yyyyyyyyyyyy", std::nullopt},
    };
    for (const auto& c : cases) {
        // The empty result in this row is not an expectation: the format has no date part, so it
        // is checked after the loop with a style that fixes the date at 0001-01-01.
        if (std::string(c.format) == "HH:mm:ss.fff") continue;
        auto parsed = SE::ToDateTimeExact(c.text, c.format);
        // Maps the parsed date to optional text, so that success and failure go through one
        // comparison and a failed parse is never dereferenced.
        EXPECT_EQ(parsed ? std::optional<std::string>(parsed->ToIsoString()) : std::nullopt, c.iso) << c.text;
    }
    auto timeOnly = SE::ToDateTimeExact("14:07:09.123", "HH:mm:ss.fff", DateTimeStyles::NoCurrentDateDefault);
    ASSERT_TRUE(timeOnly);
    EXPECT_EQ(timeOnly->ToIsoString(), "0001-01-01T14:07:09.1230000");
    auto padded = SE::ToDateTimeExact(" 2024-03-05 ", "yyyy-MM-dd", DateTimeStyles::AllowWhiteSpaces);
    ASSERT_TRUE(padded);
    // The "o" format carries seven fractional digits and the zone. RoundtripKind keeps the Z as
    // UTC; the result would otherwise not print as the text it came from.
    auto roundTrip = SE::ToDateTimeExact("2024-03-05T14:07:09.1234567Z", "o", DateTimeStyles::RoundtripKind);
    ASSERT_TRUE(roundTrip);
    EXPECT_EQ(roundTrip->ToIsoString(), "2024-03-05T14:07:09.1234567Z");
}

// Text conversions keep any value of the underlying type, as the general
// enumeration parse does; only the strict parse refuses values with no member.
TEST(StringConversionTest, EnumerationTextKeepsNumbersAndNameLists) {
    struct Case {
        const char* text;
        int level;
        int access;
    };
    // Each text is read as both types, since their ranges and names differ. "-1" fits the int
    // under Level but not the eight unsigned bits under Access, and 2147483648 is too large for
    // either. Repeated names do no harm, 2 | 2 = 2, but a number mixed with names, an empty item
    // or a hexadecimal form gives zero.
    const Case cases[] = {
        {"7", 7, 7},
        {" +3 ", 3, 3},
        {"-1", -1, 0},
        {"255", 255, 255},
        {"2147483648", 0, 0},
        {"warning, critical", 3, 0},
        {"Read, execute", 0, 5},
        {"write,Write", 0, 2},
        {"1, Read", 0, 0},
        {"Read,,Write", 0, 0},
        {"0x1", 0, 0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(SE::ToEnum<Level>(c.text), static_cast<Level>(c.level)) << c.text;
        EXPECT_EQ(SE::ToEnum<Access>(c.text), static_cast<Access>(c.access)) << c.text;
    }
    EXPECT_EQ(Varnok::TryParseEnum<Level>("7", true), std::nullopt);
    // Both names are known, but together they make 3, which is no member of Level.
    EXPECT_EQ(Varnok::TryParseEnum<Level>("warning, critical", true), std::nullopt);
    EXPECT_EQ(Varnok::TryParseEnum<Access>("8", true), std::nullopt);
}

TEST_F(DateTextTest, TwentyFourHourFieldsIgnoreNothingAndTwelveHourFieldsFollowTheMark) {
    struct Case {
        const char* text;
        const char* format;
        std::optional<std::string> iso;
    };
    // HH gives the hour in full and the mark only has to agree with it, so "13 PM" passes and "01
    // PM" does not. With hh the mark decides: "01 PM" is 13, "12 AM" is 0, and 13 is outside the
    // twelve-hour range.
    const std::vector<Case> cases{
        {"2024-03-05 13 PM", "yyyy-MM-dd HH tt", "2024-03-05T13:00:00.0000000"},
        {"2024-03-05 00 AM", "yyyy-MM-dd HH tt", "2024-03-05T00:00:00.0000000"},
        {"2024-03-05 12 PM", "yyyy-MM-dd HH tt", "2024-03-05T12:00:00.0000000"},
        {"2024-03-05 01 PM", "yyyy-MM-dd HH tt", std::nullopt},  // the mark contradicts the hour
        {"2024-03-05 13 AM", "yyyy-MM-dd HH tt", std::nullopt},
        {"2024-03-05 01 PM", "yyyy-MM-dd hh tt", "2024-03-05T13:00:00.0000000"},
        {"2024-03-05 12 AM", "yyyy-MM-dd hh tt", "2024-03-05T00:00:00.0000000"},
        {"2024-03-05 13 PM", "yyyy-MM-dd hh tt", std::nullopt},
    };
    for (const auto& c : cases) {
        auto parsed = SE::ToDateTimeExact(c.text, c.format);
        EXPECT_EQ(parsed ? std::optional<std::string>(parsed->ToIsoString()) : std::nullopt, c.iso)
            << c.text << " as " << c.format;
    }
    // Writing HH together with tt gives "13:05 PM", so the parser has to accept that form for
    // written text to be read back as the same time.
    const DateTime afternoon(2024, 3, 5, 13, 5, 0);
    const std::string written = DateTimeExtensions::ToString(afternoon, "yyyy-MM-dd HH:mm tt");
    EXPECT_EQ(written, "2024-03-05 13:05 PM");
    EXPECT_EQ(SE::ToDateTimeExact(written, "yyyy-MM-dd HH:mm tt"), afternoon);
}
