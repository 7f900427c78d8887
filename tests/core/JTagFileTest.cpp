/*
 * Checks a text format for memory images, in which an @ line gives a start address, hex pairs
 * supply the bytes and q ends the data. Load parses a string and Describe turns the resulting
 * segments into text that tests can compare. From there the tests cover the flat binary image with
 * its size limit, the address window, saving and reloading, and the lookups and errors.
 */
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "TempFolder.hpp"
#include "core/Exceptions.hpp"
#include "core/io/JTagFile.hpp"

using namespace Varnok;
using Bytes = std::vector<std::uint8_t>;

namespace {

// Packs the tolerated variations into one text: a line before the first address is ignored, spaces
// around the address and lower-case digits are accepted, a dash may separate bytes, and the
// segment after q is not loaded.
const char* const Sample = "before the first address\n@F000\n01 02 03\n  @ F010 \naa-BB\nq\n@F100\n11\n";

// Leaving out a limit means the window is open on that side.
JTagFile Load(const std::string& text, std::optional<std::uint32_t> min = {}, std::optional<std::uint32_t> max = {}) {
    std::istringstream in(text);
    return JTagFile(in, min, max);
}

// Prints addresses and bytes in decimal, so 0xF000 appears as 61440 and 0xF010 as 61456.
std::vector<std::string> Describe(const JTagFile& file) {
    std::vector<std::string> out;
    for (const auto& s : file.Segments()) {
        std::string text = std::to_string(s->StartAddress) + ":";
        for (auto b : s->Data->Buffer()) text += " " + std::to_string(b);
        out.push_back(text);
    }
    return out;
}

}  // namespace

TEST(JTagFileTest, LoadsSegmentsAndWritesTheFlatImage) {
    const JTagFile file = Load(Sample);
    EXPECT_EQ(Describe(file), (std::vector<std::string>{"61440: 1 2 3", "61456: 170 187"}));
    // The end address is that of the last byte: 0xF000 + 3 - 1 = 0xF002.
    EXPECT_EQ(file.Segments()[0]->EndAddress(), 0xF002u);
    // Counts from the first byte to the last, gap included: 0xF012 - 0xF000 = 0x12, or 18,
    // although only 5 bytes were loaded.
    EXPECT_EQ(file.TotalLength(), 0x12u);

    IO::MemoryStream flat;
    file.Write(flat);
    Bytes expected{1, 2, 3};
    // The 13 addresses between the segments become zeros, which puts the second segment at offset
    // 16.
    expected.resize(16, 0);
    expected.push_back(0xAA);
    expected.push_back(0xBB);
    EXPECT_EQ(flat.ToArray(), expected);

    IO::MemoryStream shifted;
    // Starting two addresses before the first segment puts two zero bytes in front.
    file.Write(shifted, 0xEFFE);
    Bytes withLead{0, 0};
    withLead.insert(withLead.end(), expected.begin(), expected.end());
    EXPECT_EQ(shifted.ToArray(), withLead);
}

TEST(JTagFileTest, FlatImageLongerThanSixteenMebibytesIsRefusedBeforeWriting) {
    struct Case {
        std::string text;
        std::optional<std::uint32_t> startFrom;
        bool refused;
    };
    const std::vector<Case> cases{
        {"@0\n01\n@FFFFFF\n02\nq\n", std::nullopt, false},   // exactly 16 MiB
        {"@0\n01\n@1000000\n02\nq\n", std::nullopt, true},   // one byte more
        {"@0\n01\n@FFFFFF00\n02\nq\n", std::nullopt, true},  // nearly 4 GiB from a few bytes of text
        {"@1000000\n02\nq\n", 0u, true},                     // the lead before the first segment counts
        {"@FFFFFF\n02\nq\n", 0u, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const JTagFile file = Load(c.text);
        IO::MemoryStream flat;
        if (c.refused) {
            EXPECT_THROW(file.Write(flat, c.startFrom), InvalidOperationException);
            // The size is checked before the first write, so a refusal leaves no partial output.
            EXPECT_EQ(flat.Length(), 0);
        } else {
            file.Write(flat, c.startFrom);
            // Both accepted cases end at address 0xFFFFFF counted from 0, which is exactly the
            // limit of 0x1000000 bytes.
            EXPECT_EQ(flat.Length(), static_cast<std::int64_t>(JTagFile::MaxImageLength));
            EXPECT_EQ(flat.ToArray().back(), 0x02);
        }
    }
}

TEST(JTagFileTest, AddressWindowKeepsOnlyTheBytesInside) {
    // The upper limit is inclusive, so the byte at 0xF001 stays. A segment wholly outside the
    // window disappears and does not remain as an empty one.
    EXPECT_EQ(Describe(Load(Sample, std::nullopt, 0xF001)), std::vector<std::string>{"61440: 1 2"});
    EXPECT_EQ(Describe(Load(Sample, 0xF005, std::nullopt)), std::vector<std::string>{"61456: 170 187"});
}

TEST(JTagFileTest, SaveWritesWhatLoadingReadsBack) {
    auto big = std::make_shared<JTagFileSegment>(0x1000);
    // Twenty bytes overflow a line of 16, so the saved text must continue with the other 4 on a
    // second line.
    for (int i = 0; i < 20; ++i) big->Data->WriteByte(static_cast<std::uint8_t>(i));
    const JTagFile file({big});
    std::ostringstream out;
    file.Save(out);
    EXPECT_EQ(out.str(), "@1000\n00 01 02 03 04 05 06 07 08 09 0A 0B 0C 0D 0E 0F\n10 11 12 13\nq\n");

    Testing::TempFolder folder;
    const JTagFile sample = Load(Sample);
    sample.Save(folder.Path() / "image.txt");
    EXPECT_EQ(Testing::TempFolder::Read(folder.Path() / "image.txt"), "@F000\n01 02 03\n@F010\nAA BB\nq\n");
    // Saving normalises the text, so the comparison is between segments and not with the original
    // string.
    const JTagFile back(folder.Path() / "image.txt", std::nullopt, std::nullopt);
    EXPECT_EQ(Describe(back), Describe(sample));
}

TEST(JTagFileTest, TextSegmentsAndFailures) {
    const JTagFile file = Load("@F000\n41 42 43 00 44\nq\n");
    // Reading may start inside a segment and stops at the zero byte, so 42 43 00 44 gives "BC".
    EXPECT_EQ(file.ReadString(0xF001), "BC");
    // The last byte is at 0xF004, so this address lies just past the segment.
    EXPECT_THROW(file.ReadString(0xF005), ArgumentException);
    const auto& segment = *file.Segments()[0];
    EXPECT_TRUE(segment.Contains(segment.EndAddress()));
    EXPECT_FALSE(segment.Contains(segment.EndAddress() + 1));
    JTagFileSegment inner(0xF001);
    inner.Data->WriteByte(1);
    EXPECT_TRUE(inner.OverlapsWith(segment));
    EXPECT_FALSE(segment.OverlapsWith(inner));  // enclosing is not reported

    // A single digit and a pair with a non-hex character fail with different exception types.
    EXPECT_THROW(Load("@F000\n01 0\n"), ArgumentOutOfRangeException);
    EXPECT_THROW(Load("@F000\n0G\n"), FormatException);
    EXPECT_THROW(JTagFile({}).TotalLength(), InvalidOperationException);
    EXPECT_THROW(JTagFile("/nonexistent/image.txt", std::nullopt, std::nullopt), IOException);
    // An address line that is not hex opens no segment, so the bytes after it are dropped without
    // an exception.
    EXPECT_TRUE(Load("@nothex\n01 02\n").Segments().empty());
}
