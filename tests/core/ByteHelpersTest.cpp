/*
 * Checks reading and patching integers, bit ranges and single flags in byte arrays, and turning
 * hex text into bytes and back. Most tests walk a table of inputs and expected results. For the
 * array and bit helpers, a small wrapper turns the error thrown into a short string, so a table
 * can also state which check fails first. Arrays shared by several refused calls are compared
 * afterwards, to show that a refusal changes nothing.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "core/ByteArrayExtensions.hpp"
#include "core/ByteExtensions.hpp"
#include "core/Exceptions.hpp"
#include "core/text/StringExtensions.hpp"

using namespace Varnok;
using Bytes = std::vector<std::uint8_t>;

namespace {

// The parameter an argument error names, or "<kind>" for other errors.
template <class F>
std::string FailureOf(F&& call) {
    // Handlers are tried from top to bottom, so the range handler must stay above the general
    // argument handler wherever a range error is also an argument error. An exception of another
    // type passes through and fails the calling test.
    try {
        call();
    } catch (const ArgumentOutOfRangeException& e) {
        return "range:" + e.ParamName();
    } catch (const ArgumentException& e) {
        // This kind is told by its message, not by its parameter name: "arg:data" means the
        // message is "data".
        return "arg:" + e.Message();
    } catch (const IndexOutOfRangeException&) {
        return "index";
    }
    return "none";
}

}  // namespace

TEST(ByteArrayExtensionsTest, ReadsIntegerFieldsInBothByteOrders) {
    // Every byte differs, so a wrong index or byte order shows. Little endian at index 0 takes
    // 0x12 as the low byte and 0x34 as the high one, giving 0x3412; index 3 is the last at which
    // two bytes fit.
    const Bytes data{0x12, 0x34, 0x56, 0x78, 0x9A};
    EXPECT_EQ(ByteArrayExtensions::ReadLittleEndianUInt16(data, 0), 0x3412);
    EXPECT_EQ(ByteArrayExtensions::ReadLittleEndianUInt16(data, 3), 0x9A78);
    EXPECT_EQ(ByteArrayExtensions::ReadLittleEndianUInt32(data, 1), 0x9A785634u);
    EXPECT_EQ(ByteArrayExtensions::ReadBigEndianUInt16(data, 1), 0x3456);
    EXPECT_EQ(ByteArrayExtensions::ReadBigEndianUInt24(data, 0), 0x123456u);
    EXPECT_EQ(ByteArrayExtensions::ReadBigEndianUInt32(data, 1), 0x3456789Au);
}

TEST(ByteArrayExtensionsTest, WritesPatchOnlyTheirBytes) {
    // The 0xEE filler shows which bytes a write leaves alone. The later writes overlap the earlier
    // ones on purpose: the one at index 1 covers bytes 1 to 4 and must keep 0x34 and 0xCD at the
    // ends.
    Bytes data{0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE};
    ByteArrayExtensions::WriteLittleEndianUInt16(data, 0, 0x1234);
    ByteArrayExtensions::WriteBigEndianUInt16(data, 4, 0xABCD);
    EXPECT_EQ(data, (Bytes{0x34, 0x12, 0xEE, 0xEE, 0xAB, 0xCD}));
    ByteArrayExtensions::WriteLittleEndianUInt32(data, 1, 0x01020304);
    EXPECT_EQ(data, (Bytes{0x34, 0x04, 0x03, 0x02, 0x01, 0xCD}));
    ByteArrayExtensions::WriteBigEndianUInt32(data, 2, 0x0A0B0C0D);
    EXPECT_EQ(data, (Bytes{0x34, 0x04, 0x0A, 0x0B, 0x0C, 0x0D}));

    Bytes four{0x11, 0x22, 0x33, 0x44};
    // Only the low 24 bits are stored: the top byte 0xAA is dropped, and 0x11 before the field
    // stays.
    ByteArrayExtensions::WriteBigEndianUInt24(four, 1, 0xAABBCCDD);
    EXPECT_EQ(four, (Bytes{0x11, 0xBB, 0xCC, 0xDD}));
    Bytes three{0, 0, 0};
    ByteArrayExtensions::WriteBigEndianUInt24(three, 0, 0xAABBCCDD);
    EXPECT_EQ(three, (Bytes{0xBB, 0xCC, 0xDD}));
}

TEST(ByteArrayExtensionsTest, IntegerFieldsRefuseShortArraysAndBadIndexes) {
    Bytes three{1, 2, 3};
    Bytes four{1, 2, 3, 4};
    const Bytes one{1};
    struct Case {
        const char* name;
        std::function<void()> call;
        std::string failure;
    };
    // The kinds of error are not uniform. For one byte at index 0 the little-endian 16-bit read
    // blames the index, the big-endian one the array; index -1 is "range:index" for the 16-bit
    // little-endian read but "index" for the 32-bit one. INT32_MAX is there because adding the
    // field size to it would overflow a 32-bit index.
    const std::vector<Case> cases{
        {"LE32 short array", [&] { ByteArrayExtensions::ReadLittleEndianUInt32(three, 0); }, "arg:data"},
        {"LE32 past end", [&] { ByteArrayExtensions::ReadLittleEndianUInt32(four, 1); }, "range:index"},
        {"LE32 negative", [&] { ByteArrayExtensions::ReadLittleEndianUInt32(four, -1); }, "index"},
        {"LE16 negative", [&] { ByteArrayExtensions::ReadLittleEndianUInt16(four, -1); }, "range:index"},
        {"LE16 past end", [&] { ByteArrayExtensions::ReadLittleEndianUInt16(four, 3); }, "range:index"},
        {"LE16 one byte", [&] { ByteArrayExtensions::ReadLittleEndianUInt16(one, 0); }, "range:index"},
        {"BE16 one byte", [&] { ByteArrayExtensions::ReadBigEndianUInt16(one, 0); }, "arg:data"},
        {"BE24 past end", [&] { ByteArrayExtensions::ReadBigEndianUInt24(four, 2); }, "range:index"},
        {"BE32 max index", [&] { ByteArrayExtensions::ReadBigEndianUInt32(four, INT32_MAX); }, "range:index"},
        {"W24 past end", [&] { ByteArrayExtensions::WriteBigEndianUInt24(three, 1, 0); }, "range:index"},
        {"W24 negative", [&] { ByteArrayExtensions::WriteBigEndianUInt24(three, -2, 0); }, "index"},
        {"W16 short",
         [&] {
             // A write needs an array it can change, so the empty one is a named local and not a
             // temporary.
             Bytes none;
             ByteArrayExtensions::WriteBigEndianUInt16(none, 0, 0);
         },
         "arg:data"},
        {"WLE32 short", [&] { ByteArrayExtensions::WriteLittleEndianUInt32(three, 0, 0); }, "arg:data"},
    };
    for (const auto& c : cases) EXPECT_EQ(FailureOf(c.call), c.failure) << c.name;
    // The write cases share this array, so a check made only after the first byte was stored would
    // show here.
    EXPECT_EQ(three, (Bytes{1, 2, 3})) << "a failed write changed the array";
    EXPECT_EQ(four, (Bytes{1, 2, 3, 4}));
}

TEST(ByteArrayExtensionsTest, BitFieldsReadAndPatchOnlyTheirBits) {
    const Bytes b4{0xB4};
    // 0xB4 is 1011 0100. Position counts from the lowest bit, so three bits from position 2 are
    // bits 4 to 2, 101, which is 5.
    EXPECT_EQ(ByteArrayExtensions::ReadData(b4, 0, 2, 3), 5);
    EXPECT_EQ(ByteArrayExtensions::ReadData(b4, 0, 0, 8), 0xB4);
    EXPECT_EQ(ByteArrayExtensions::ReadData(b4, 0, 7, 1), 1);

    Bytes data{0x00, 0xFF};
    // A value wider than the field is cut to it: two bits of 0xFF are 11, and shifted to position
    // 4 they give 0x30.
    ByteArrayExtensions::SetData(data, 0, 4, 2, 0xFF);
    EXPECT_EQ(data[0], 0x30);
    ByteArrayExtensions::SetData(data, 1, 2, 3, 0x02);  // 111 -> 010 inside 1111 1111
    EXPECT_EQ(data[1], 0xEB);

    EXPECT_TRUE(ByteArrayExtensions::ReadFlag(b4, 0, 7));
    EXPECT_FALSE(ByteArrayExtensions::ReadFlag(b4, 0, 0));
    // Starts from the 0x30 left above: setting bit 0 gives 0x31, and clearing bit 5 gives 0x11.
    ByteArrayExtensions::SetFlag(data, 0, 0, true);
    ByteArrayExtensions::SetFlag(data, 0, 5, false);
    EXPECT_EQ(data[0], 0x11);
}

TEST(ByteArrayExtensionsTest, BitFieldsCheckPositionThenLengthThenIndex) {
    Bytes data{0x5A};
    struct Case {
        const char* name;
        std::function<void()> call;
        std::string failure;
    };
    // Several cases break two rules at once, so the expected failure tells which check comes
    // first. SetFlag looks at the position before the index, ReadFlag at the index before the
    // position. "past bit 7" fails because 6 + 3 is more than 8.
    const std::vector<Case> cases{
        {"length 0", [&] { ByteArrayExtensions::ReadData(data, 0, 0, 0); }, "range:length"},
        {"past bit 7", [&] { ByteArrayExtensions::ReadData(data, 0, 6, 3); }, "range:length"},
        {"position 8", [&] { ByteArrayExtensions::ReadData(data, 0, 8, 1); }, "range:position"},
        {"position before index", [&] { ByteArrayExtensions::ReadData(data, 5, 8, 1); }, "range:position"},
        {"length before index", [&] { ByteArrayExtensions::SetData(data, 5, 6, 3, 0); }, "range:length"},
        {"index", [&] { ByteArrayExtensions::SetData(data, 1, 0, 1, 1); }, "index"},
        {"negative index", [&] { ByteArrayExtensions::ReadData(data, -1, 0, 1); }, "index"},
        {"SetFlag position first", [&] { ByteArrayExtensions::SetFlag(data, 9, 8, true); }, "range:position"},
        {"SetFlag index", [&] { ByteArrayExtensions::SetFlag(data, 1, 0, true); }, "index"},
        {"ReadFlag index first", [&] { ByteArrayExtensions::ReadFlag(data, 1, 8); }, "index"},
        {"ReadFlag position", [&] { ByteArrayExtensions::ReadFlag(data, 0, 8); }, "range:position"},
    };
    for (const auto& c : cases) EXPECT_EQ(FailureOf(c.call), c.failure) << c.name;
    EXPECT_EQ(data[0], 0x5A);
}

TEST(ByteArrayExtensionsTest, HexTextIsUpperCasePairsSeparatedByBlanks) {
    // The separator stands only between pairs, with none at the end, and an empty array gives an
    // empty text.
    EXPECT_EQ(ByteArrayExtensions::ToHexString(Bytes{0x00, 0x0A, 0xFF}), "00 0A FF");
    EXPECT_EQ(ByteArrayExtensions::ToHexString(Bytes{0x01, 0xAB, 0xFF}), "01 AB FF");
    EXPECT_EQ(ByteArrayExtensions::ToHexString(Bytes{}), "");
    EXPECT_EQ(ByteArrayExtensions::ToHexString(Bytes{0x0A, 0x1B, 0xFF}, '-'), "0A-1B-FF");
    EXPECT_EQ(ByteArrayExtensions::ToHexString(Bytes{}, '-'), "");
}

TEST(ByteExtensionsTest, TestsAndChangesOneBit) {
    EXPECT_TRUE(ByteExtensions::IsBitSet(0x01, 0));
    EXPECT_FALSE(ByteExtensions::IsBitSet(0x01, 1));
    EXPECT_TRUE(ByteExtensions::IsBitSet(0x80, 7));
    EXPECT_EQ(ByteExtensions::SetFlag(0x80, 7, false), 0x00);
    EXPECT_EQ(ByteExtensions::SetFlag(0x80, 0, true), 0x81);
    // Clearing a bit that is already clear returns the value unchanged.
    EXPECT_EQ(ByteExtensions::SetFlag(0x81, 3, false), 0x81);
    EXPECT_EQ(FailureOf([] { ByteExtensions::IsBitSet(0xFF, 8); }), "range:position");
    EXPECT_EQ(FailureOf([] { ByteExtensions::SetFlag(0xFF, 200, true); }), "range:position");
}

TEST(FromHexStringTest, ReadsTypedBytesWithChecksumPlaceholders) {
    struct Case {
        std::string text;
        Bytes bytes;
    };
    // CK in either case becomes the low byte of the sum of the bytes since the previous
    // placeholder. In "10 20 Ck 30 cK 40" the first is 0x10 + 0x20 = 0x30, and the second covers
    // only the 0x30 after it. FF + FF is 0x1FE, so 0xFE is kept; with no bytes before it the
    // result is 0.
    const std::vector<Case> cases{
        {"0x01 0x02 CK", {0x01, 0x02, 0x03}},
        {"01ck02CK", {0x01, 0x01, 0x02, 0x02}},
        {"AB-CD", {0xAB, 0xCD}},
        {"\"abcdef\"", {0xAB, 0xCD, 0xEF}},
        {"\t0a0B\r\n", {0x0A, 0x0B}},
        {"FF FF cK", {0xFF, 0xFF, 0xFE}},  // only the low byte of the sum
        {"CK", {0x00}},
        {"10 20 Ck 30 cK 40", {0x10, 0x20, 0x30, 0x30, 0x30, 0x40}},
    };
    for (const auto& c : cases) EXPECT_EQ(StringExtensions::FromHexString(c.text), c.bytes) << c.text;
}

TEST(FromHexStringTest, RefusesEmptyOddAndNonHexText) {
    struct Case {
        std::string text;
        std::string message;
    };
    // Text that holds nothing but separators, quotes and prefixes counts as empty. Only a
    // lower-case 0x is dropped, so "0X12" fails on its first pair, and a tab between digits is not
    // skipped as one at the ends is. The last case is three bytes but two characters: it passes
    // the odd-length check, and its message keeps the character whole.
    const std::vector<Case> cases{
        {"", "You must enter data to send"},
        {"- -", "You must enter data to send"},
        {"0x\"\" \t", "You must enter data to send"},
        {"ABC", "The data to send cannot have an odd number of digits"},
        {"0X12", "Non hex data present in data stream 0X"},
        {"12G4", "Non hex data present in data stream G4"},
        {"1\t23", "Non hex data present in data stream 1\t"},
        {"\xC3\xA9"
         "1",
         "Non hex data present in data stream \xC3\xA9"
         "1"},
    };
    for (const auto& c : cases) {
        try {
            StringExtensions::FromHexString(c.text);
            // Reached only when nothing was thrown; without it an accepted text would pass
            // unnoticed.
            ADD_FAILURE() << "accepted " << c.text;
        } catch (const ArgumentException& e) {
            EXPECT_EQ(e.Message(), c.message) << c.text;
            EXPECT_EQ(e.ParamName(), "str") << c.text;
        }
    }
}

TEST(FromHexPairsTest, ReadsBarePairsOnly) {
    struct Case {
        std::string text;
        std::optional<Bytes> bytes;
    };
    // Empty text is a success with no bytes, which differs from nullopt, the refusal. Prefixes,
    // blanks and dashes are not skipped here, even where the length is even, as in "0x12".
    const std::vector<Case> cases{
        {"", Bytes{}},
        {"0a0B", Bytes{0x0A, 0x0B}},
        {"FF00ff", Bytes{0xFF, 0x00, 0xFF}},
        {"ABC", std::nullopt},
        {"A", std::nullopt},
        {"12G4", std::nullopt},
        {"0x12", std::nullopt},
        {"12 34", std::nullopt},
        {"-1", std::nullopt},
        {"\xC3\xA9", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(StringExtensions::FromHexPairs(c.text), c.bytes) << c.text;
}

TEST(ToByteTest, ReadsPrefixedHexOrDecimal) {
    struct Case {
        std::optional<std::string> text;
        std::optional<std::uint8_t> value;
    };
    // Unlike FromHexString, both 0x and 0X are accepted, and one digit is enough: "0x-F" loses its
    // dash and gives 0x0F. Without a prefix the text is decimal, so "1F" is refused, as is 300,
    // which is above 255. A missing text gives no value.
    const std::vector<Case> cases{
        {"0x1F", 0x1F},
        {"0X1f", 0x1F},
        {"0x-F", 0x0F},
        {"0x\"A\"", 0x0A},
        {"0xZZ", std::nullopt},
        {"0x", std::nullopt},
        {"200", 200},
        {" 7 ", 7},
        {"+0", 0},
        {"300", std::nullopt},
        {"-1", std::nullopt},
        {"1F", std::nullopt},
        {"", std::nullopt},
        {std::nullopt, std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(StringExtensions::ToByte(c.text), c.value) << c.text.value_or("<null>");
    // More than two hex digits is an exception and not an empty result, so callers have to expect
    // both kinds of refusal.
    try {
        StringExtensions::ToByte("0x123");
        ADD_FAILURE() << "accepted three digits";
    } catch (const ArgumentException& e) {
        EXPECT_EQ(e.Message(), "Invalid hex string provided");
        EXPECT_EQ(e.ParamName(), "s");
    }
}
