// History blocks: the stored layouts read into profile reads and written back
// byte for byte, the completion of truncated interval reads, and the
// consumption and full-reading arithmetic behind it.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cstdint>
#include <cstdlib>
#include <limits>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "core/DateTime.hpp"
#include "core/Exceptions.hpp"
#include "core/io/MemoryStream.hpp"
#include "core/services/FixedTimeProvider.hpp"
#include "core/text/StringExtensions.hpp"
#include "endpoint/common/Status.hpp"
#include "endpoint/zel/history/ConsumptionCalculator.hpp"
#include "endpoint/zel/history/HistoryBlock.hpp"
#include "endpoint/zel/history/HistoryBlockFormatters.hpp"
#include "endpoint/zel/history/HistoryBlockParsers.hpp"
#include "endpoint/zel/history/TeskarProfileRead.hpp"
#include "support/core/TimeZone.hpp"
#include "support/core/Utc.hpp"

namespace {

using namespace Varnok;
using namespace Varnok::Communication::Teskar;
using namespace Varnok::Communication::Teskar::Zel::Model;
using Bytes = std::vector<std::uint8_t>;

// Spaces between the bytes are accepted, which lets the captures below be grouped by field.
Bytes Hex(std::string_view text) { return StringExtensions::FromHexString(text); }

using Varnok::Testing::Utc;

std::shared_ptr<IO::MemoryStream> StreamOf(const Bytes& bytes) { return std::make_shared<IO::MemoryStream>(bytes); }

// An interval block of 15-minute reads starting 2024-03-10 00:00 UTC: the
// first read just under a 20-bit boundary, the third past it, an empty slot
// in the fourth, and one flag of each kind.
const Bytes& IntervalCapture() {
    static const Bytes bytes =
        Hex("80 B4 7F 2D"  // 2024-03-10 00:00:00 UTC
            "F0 FF 1F 10"  // 0x1FFFF0, programmed
            "F8 FF 0F"     // part 0xFFFF8
            "04 00 80"     // part 0x00004, reverse flow
            "FF FF FF"     // no read
            "10 00 20"     // part 0x00010, device error
            "20 00 40"     // part 0x00020, tamper
            "25 00 00 2A 00 00 2F 00 00 34 00 00 39 00 00 3E 00 00 43 00 00 48 00 00 4D 00 00"
            "52 00 00 57 00 00 5C 00 00 61 00 00 66 00 00 6B 00 00 70 00 00 75 00 00 7A 00 00");
    return bytes;
}

// 23 daily reads, newest first, the third slot empty.
const Bytes& DailyCapture() {
    static const Bytes bytes =
        Hex("45 23 01 00"  // 0x12345
            "3F 23 01 10"  // 0x1233F, programmed
            "FF FF FF FF"  // no read
            "00 23 01 30"  // 0x12300, programmed and device error
            "F0 22 01 80 E0 22 01 00 D0 22 01 00 C0 22 01 00 B0 22 01 00 A0 22 01 00 90 22 01 00"
            "80 22 01 00 70 22 01 00 60 22 01 00 50 22 01 00 40 22 01 00 30 22 01 00 20 22 01 00"
            "10 22 01 00 00 22 01 00 F0 21 01 00 E0 21 01 00 D0 21 01 40");
    return bytes;
}

// A status whose roll-over the test chooses.
class RolloverStatus : public Status {
public:
    // The default length matters: FormatReadings refuses a status that is too short, and ten bytes
    // are enough for it.
    explicit RolloverStatus(std::uint32_t rollover, std::size_t length = 10)
        : Status(EndpointType::QXN, Bytes(length, 0)), rollover_(rollover) {}
    std::uint32_t EstimatedRollover() const override { return rollover_; }

private:
    std::uint32_t rollover_;
};

// The second-generation meaning of bit 0 (leak rather than programmed).
void SecondGeneration(TeskarProfileRead& read, std::uint8_t status) {
    read.RawStatus = status;
    read.SetLeak((status & 0x1) != 0);
    read.DeviceError = (status & 0x2) != 0;
    read.SetTamper((status & 0x4) != 0);
    read.SetReverseFlow((status & 0x8) != 0);
}

// ---- interval blocks ----

TEST(IntervalHistoryBlock, ParsesTheCaptureAndWritesItBackByteForByte) {
    auto stream = StreamOf(IntervalCapture());
    HistoryBlock block(IntervalHistoryBlockParser(stream), 7);

    EXPECT_EQ(block.BlockNumber(), 7u);
    EXPECT_EQ(block.BlockType(), HistoryBlockType::Interval);
    ASSERT_EQ(block.Reads().size(), 24u);

    const auto& first = block.Reads()[0];
    EXPECT_TRUE(first.Valid);
    EXPECT_EQ(first.ReadingDate, Utc(2024, 3, 10));
    // The first read has its whole value in the block, so raw and full reading agree and the date
    // is known straight after the parse.
    EXPECT_EQ(first.RawReading, 0x1FFFF0);
    EXPECT_EQ(first.FullReading, 0x1FFFF0u);
    EXPECT_EQ(first.RawStatus, 0x1);
    EXPECT_TRUE(first.Programming());

    struct Further {
        std::size_t index;
        bool valid;
        std::int32_t raw;
        std::uint8_t status;
    };
    // These reads hold just the 20-bit part and the nibble. The empty slot shows what FF FF FF
    // splits into: part 0xFFFFF and status 0xF.
    for (const Further& c :
         {Further{1, true, 0xFFFF8, 0x0}, Further{2, true, 0x00004, 0x8}, Further{3, false, 0xFFFFF, 0xF},
          Further{4, true, 0x00010, 0x2}, Further{5, true, 0x00020, 0x4}, Further{23, true, 0x0007A, 0x0}}) {
        SCOPED_TRACE(c.index);
        const auto& read = block.Reads()[c.index];
        EXPECT_EQ(read.Valid, c.valid);
        EXPECT_EQ(read.RawReading, c.raw);
        EXPECT_EQ(read.RawStatus, c.status);
        // Parsing alone cannot date or complete the later reads; that needs the interval and the
        // roll-over, which FormatReadings brings in.
        EXPECT_FALSE(read.ReadingDate.has_value());
        EXPECT_FALSE(read.FullReading.has_value());
    }
    EXPECT_TRUE(block.Reads()[2].ReverseFlow());
    EXPECT_TRUE(block.Reads()[4].DeviceError);
    EXPECT_TRUE(block.Reads()[5].Tamper());
    EXPECT_FALSE(block.Reads()[5].Leak());

    // The answer text of the first reads, member order included.
    std::string json;
    for (std::size_t i = 0; i < 4; ++i) json += block.Reads()[i].ToJson().dump() + "\n";
    // DeviceError is a member of its own and does not appear in Statuses, as the fourth line
    // shows: all four bits are set but three names are listed. That line also shows that an empty
    // slot still reports its raw bits and is marked by Valid alone.
    EXPECT_EQ(json, R"({"Consumption":null,"DeviceError":false,"FullReading":2097136,"Leak":false,"Programming":true,)"
                    R"("ReadingDate":"2024-03-10T00:00:00Z","RawReading":2097136,"RawStatus":1,"ReverseFlow":false,)"
                    R"("Statuses":["Programmed"],"Tamper":false,"Valid":true})"
                    "\n"
                    R"({"Consumption":null,"DeviceError":false,"FullReading":null,"Leak":false,"Programming":false,)"
                    R"("ReadingDate":null,"RawReading":1048568,"RawStatus":0,"ReverseFlow":false,"Statuses":[],)"
                    R"("Tamper":false,"Valid":true})"
                    "\n"
                    R"({"Consumption":null,"DeviceError":false,"FullReading":null,"Leak":false,"Programming":false,)"
                    R"("ReadingDate":null,"RawReading":4,"RawStatus":8,"ReverseFlow":true,"Statuses":["ReverseFlow"],)"
                    R"("Tamper":false,"Valid":true})"
                    "\n"
                    R"({"Consumption":null,"DeviceError":true,"FullReading":null,"Leak":false,"Programming":true,)"
                    R"("ReadingDate":null,"RawReading":1048575,"RawStatus":15,"ReverseFlow":true,)"
                    R"("Statuses":["Programmed","Tamper","ReverseFlow"],"Tamper":true,"Valid":false})"
                    "\n");

    EXPECT_EQ(block.ToArray(), IntervalCapture());
}

TEST(IntervalHistoryBlock, AllOnesIsTwentyFourEmptySlotsThatStillWriteBack) {
    const Bytes ones(77, 0xFF);
    auto stream = StreamOf(ones);
    HistoryBlock block(IntervalHistoryBlockParser(stream), 0);

    ASSERT_EQ(block.Reads().size(), 24u);
    for (const auto& read : block.Reads()) EXPECT_FALSE(read.Valid);
    // The time bytes are all ones too, and 0xFFFFFFFF seconds after 2000-01-01 is 2136-02-07
    // 06:28:15. The date is kept although the slot is empty, because the formatter takes the
    // block's time from the first read.
    EXPECT_EQ(block.Reads()[0].ReadingDate, Utc(2136, 2, 7, 6, 28).AddTicks(15 * TimeSpan::TicksPerSecond));
    // The status nibble is cut off, so 28 one bits remain of the 32.
    EXPECT_EQ(block.Reads()[0].FullReading, 0x0FFFFFFFu);
    EXPECT_EQ(block.ToArray(), ones);
}

TEST(IntervalHistoryBlock, ReadsOneBlockFromTheStreamPosition) {
    // Three bytes before the block and one after it show that the parser starts at the current
    // position and stops after its own 77 bytes, at 3 + 77 = 80.
    Bytes bytes = Hex("AA BB CC");
    bytes.insert(bytes.end(), IntervalCapture().begin(), IntervalCapture().end());
    bytes.push_back(0x55);
    IO::MemoryStream stream(bytes);
    stream.SetPosition(3);

    IntervalHistoryBlockParser parser(stream);
    EXPECT_EQ(stream.Position(), 80);
    EXPECT_EQ(parser.RawData()->ToArray(), IntervalCapture());
    // Parsing twice gives the same reads: the raw data is rewound.
    HistoryBlock a(parser, 0);
    HistoryBlock b(parser, 0);
    EXPECT_EQ(a.ToArray(), b.ToArray());
}

TEST(IntervalHistoryBlock, SecondGenerationBlockKeepsItsEmptySlotsEmpty) {
    // Bit 0 of the stored nibble means leak here; the writer only knows
    // "programmed", so the leak bit of a read is lost on the way back, but an
    // empty slot must not come back as a valid read 0xEFFFFF.
    Bytes bytes = IntervalCapture();
    auto stream = StreamOf(bytes);
    HistoryBlock block(IntervalHistoryBlockParser(stream, SecondGeneration), 0);
    EXPECT_TRUE(block.Reads()[0].Leak());
    EXPECT_FALSE(block.Reads()[0].Programming());

    Bytes expected = bytes;
    // Byte 7 is the top byte of the first reading, 0x10, with the status in its upper half. It is
    // the one byte that changes, since no other valid read in the capture has bit 0 set.
    expected[7] = 0x00;  // the first read's nibble 0x1 is gone
    EXPECT_EQ(block.ToArray(), expected);

    // Parsed once more, the slot must still be all ones. Written as 0xEFFFFF it would pass for a
    // read with three flags.
    auto back = StreamOf(block.ToArray());
    HistoryBlock reread(IntervalHistoryBlockParser(back, SecondGeneration), 0);
    EXPECT_FALSE(reread.Reads()[3].Valid);
}

TEST(HistoryBlockFormatters, AnEmptySlotIsWrittenAsTheEmptyMarker) {
    auto stream = StreamOf(IntervalCapture());
    HistoryBlock interval(IntervalHistoryBlockParser(stream), 0);
    // Clearing Valid is enough to empty a slot. The reads still hold their values and flags, and
    // the formatter has to ignore them.
    interval.Reads()[0].Valid = false;
    interval.Reads()[1].Valid = false;
    Bytes expected = IntervalCapture();
    // Bytes 4 to 7 are the first reading and 8 to 10 the second. The time in bytes 0 to 3 stays,
    // because the first read still has its date.
    std::fill(expected.begin() + 4, expected.begin() + 11, 0xFF);
    EXPECT_EQ(interval.ToArray(), expected);

    auto daily = StreamOf(DailyCapture());
    DailyHistoryBlockParser parser(daily, std::make_shared<Services::FixedTimeProvider>(Utc(2024, 3, 10, 5)));
    HistoryBlock block(parser, 0);
    block.Reads()[0].Valid = false;
    expected = DailyCapture();
    std::fill(expected.begin(), expected.begin() + 4, 0xFF);
    EXPECT_EQ(block.ToArray(), expected);
}

TEST(IntervalHistoryBlock, RefusesAMissingOrShortStream) {
    EXPECT_THROW(IntervalHistoryBlockParser(std::shared_ptr<IO::Stream>()), ArgumentNullException);
    // One byte less than the 77 of a whole block.
    const Bytes shortBlock(IntervalCapture().begin(), IntervalCapture().end() - 1);
    auto stream = StreamOf(shortBlock);
    try {
        IntervalHistoryBlockParser parser(stream);
        FAIL() << "a 76-byte block was accepted";
    } catch (const ArgumentException& e) {
        EXPECT_EQ(e.ParamName(), "stream");
    }
    // Nothing was consumed by the refusal.
    EXPECT_EQ(stream->Position(), 0);
}

TEST(IntervalHistoryBlock, FormatterRefusesABlockItCannotDate) {
    auto stream = StreamOf(IntervalCapture());
    HistoryBlock block(IntervalHistoryBlockParser(stream), 0);
    // The first four bytes of the block are the date of the first read. Without that date, or
    // without any reads, there is nothing to write there, and the formatter throws instead of
    // storing a made-up time.
    block.Reads()[0].ReadingDate.reset();
    EXPECT_THROW(block.ToArray(), InvalidOperationException);
    block.Reads().clear();
    EXPECT_THROW(block.ToArray(), InvalidOperationException);
}

// ---- completing interval reads ----

TEST(IntervalHistoryBlockReadings, DatesFullReadingsAndConsumptionAcrossAWrapAndAGap) {
    auto stream = StreamOf(IntervalCapture());
    HistoryBlock block(IntervalHistoryBlockParser(stream), 0);
    // Ten zero bytes: a QXN extended status, roll-over 10,000,000.
    const auto status = Status::Parse(Bytes(10, 0));
    // Each valid read is completed from the last valid one before it. Part 0x00004 after 0x1FFFF8
    // first gives 0x100004, almost a whole 20-bit span too low, so 0x100000 is added to get
    // 0x200004.
    block.FormatReadings(status, 15, nullptr);

    EXPECT_EQ(block.ProfileInterval, 15);
    struct Expected {
        std::size_t index;
        DateTime date;
        std::uint32_t full;
        std::optional<std::int32_t> consumption;
    };
    // The first read has no consumption because there is no earlier read to compare it with. The
    // read after the empty slot takes its step from slot 2, 0x200010 - 0x200004 = 12, and its date
    // from the slot distance, 00:30 plus twice 15 minutes.
    for (const Expected& c : {
             Expected{0, Utc(2024, 3, 10, 0, 0), 0x1FFFF0, std::nullopt},
             Expected{1, Utc(2024, 3, 10, 0, 15), 0x1FFFF8, 8},
             Expected{2, Utc(2024, 3, 10, 0, 30), 0x200004, 12},  // the 20-bit part wrapped
             Expected{4, Utc(2024, 3, 10, 1, 0), 0x200010, 12},   // two intervals after the gap
             Expected{5, Utc(2024, 3, 10, 1, 15), 0x200020, 16},
             Expected{23, Utc(2024, 3, 10, 5, 45), 0x20007A, 5},
         }) {
        SCOPED_TRACE(c.index);
        const auto& read = block.Reads()[c.index];
        EXPECT_EQ(read.ReadingDate, c.date);
        EXPECT_EQ(read.FullReading, c.full);
        EXPECT_EQ(read.Consumption, c.consumption);
    }
    const auto& gap = block.Reads()[3];
    // The empty slot stays without values; the missing reading is not interpolated.
    EXPECT_FALSE(gap.ReadingDate.has_value());
    EXPECT_FALSE(gap.FullReading.has_value());
    EXPECT_FALSE(gap.Consumption.has_value());
    // Completing does not change what is written back.
    EXPECT_EQ(block.ToArray(), IntervalCapture());
}

TEST(IntervalHistoryBlockReadings, PrecedingBlockCarriesDateAndReadingIntoTheNext) {
    auto firstStream = StreamOf(IntervalCapture());
    HistoryBlock preceding(IntervalHistoryBlockParser(firstStream), 0);
    RolloverStatus status(10'000'000);
    preceding.FormatReadings(&status, 15, nullptr);

    // The next block: its first slot empty, so its second read hangs on the
    // preceding block's last valid read (05:45, 0x20007A).
    Bytes next(77, 0xFF);
    const Bytes second = Hex("80 00 00");
    // The second read starts at byte 8, after 4 bytes of time and 4 of first reading. 80 00 00 is
    // part 0x00080 with no flags.
    std::copy(second.begin(), second.end(), next.begin() + 8);
    auto nextStream = StreamOf(next);
    HistoryBlock block(IntervalHistoryBlockParser(nextStream), 1);
    block.FormatReadings(&status, 15, &preceding);

    const auto& read = block.Reads()[1];
    // The slots are counted across the block border: from slot 23 of the preceding block over the
    // empty slot 0 to slot 1 makes two steps of 15 minutes.
    EXPECT_EQ(read.ReadingDate, Utc(2024, 3, 10, 6, 15));  // two intervals on
    EXPECT_EQ(read.FullReading, 0x200080u);
    EXPECT_EQ(read.Consumption, 6);
}

TEST(IntervalHistoryBlockReadings, FirstReadOfANewBlockGetsItsConsumptionFromThePrecedingBlock) {
    auto firstStream = StreamOf(IntervalCapture());
    HistoryBlock preceding(IntervalHistoryBlockParser(firstStream), 0);
    RolloverStatus status(10'000'000);
    preceding.FormatReadings(&status, 15, nullptr);

    // The copy keeps the stored time of the first block, and only its first reading changes.
    Bytes next = IntervalCapture();
    const Bytes head = Hex("8C 00 20 00");  // 0x20008C, no flags
    std::copy(head.begin(), head.end(), next.begin() + 4);
    auto nextStream = StreamOf(next);
    HistoryBlock block(IntervalHistoryBlockParser(nextStream), 1);
    block.FormatReadings(&status, 15, &preceding);
    // The first read has its full reading from the parse, but its consumption needs the last valid
    // read of the block before: 0x20008C - 0x20007A = 18.
    EXPECT_EQ(block.Reads()[0].Consumption, 0x8C - 0x7A);
}

TEST(IntervalHistoryBlockReadings, NothingIsInventedWithoutAKnownValidRead) {
    // An empty first slot and no preceding block: the later reads have no
    // anchor and keep what the parse gave them.
    Bytes bytes = IntervalCapture();
    // The slot becomes empty but keeps its date, and its bits still read as 0x0FFFFFFF. Neither
    // may serve as a starting point, or every later reading would be built on a value that was not
    // measured.
    std::fill(bytes.begin() + 4, bytes.begin() + 8, 0xFF);
    auto stream = StreamOf(bytes);
    HistoryBlock block(IntervalHistoryBlockParser(stream), 0);
    RolloverStatus status(10'000'000);
    block.FormatReadings(&status, 15, nullptr);

    // Later slots hold valid reads, yet a 20-bit part cannot anchor the others, since its upper
    // bits are unknown.
    for (std::size_t i = 1; i < block.Reads().size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_FALSE(block.Reads()[i].ReadingDate.has_value());
        EXPECT_FALSE(block.Reads()[i].FullReading.has_value());
        EXPECT_FALSE(block.Reads()[i].Consumption.has_value());
    }
}

TEST(IntervalHistoryBlockReadings, DeviceValuesThatWouldOverflowGiveResultsOrClearErrors) {
    // A roll-over of 0 (a register the device reports without dials) and an
    // interval of 0 still complete the block.
    auto stream = StreamOf(IntervalCapture());
    HistoryBlock block(IntervalHistoryBlockParser(stream), 0);
    RolloverStatus zero(0);
    block.FormatReadings(&zero, 0, nullptr);
    // With an interval of 0 every step adds no time, so the second read carries the time of the
    // first.
    EXPECT_EQ(block.Reads()[1].ReadingDate, Utc(2024, 3, 10));
    ASSERT_TRUE(block.Reads()[1].Consumption.has_value());
    // With no known wrap the consumption is the plain step between full readings.
    for (std::size_t i = 1; i < block.Reads().size(); ++i) {
        const auto& before = block.Reads()[i - 1];
        const auto& read = block.Reads()[i];
        // Pairs next to the empty slot are left out, because their step is not the difference
        // between neighbours.
        if (!before.Valid || !read.Valid || !read.Consumption || !before.FullReading || !read.FullReading) continue;
        EXPECT_EQ(*read.Consumption, static_cast<std::int32_t>(*read.FullReading - *before.FullReading)) << i;
    }

    // The largest interval: the dates leave the calendar, which is refused.
    auto again = StreamOf(IntervalCapture());
    HistoryBlock wide(IntervalHistoryBlockParser(again), 0);
    RolloverStatus status(10'000'000);
    // The interval is in minutes, and 2,147,483,647 of them are about 4,083 years. The second read
    // would fall around the year 6107 and the third beyond 10,000. The product must not wrap in 32
    // bits, or the dates would look plausible.
    EXPECT_THROW(wide.FormatReadings(&status, std::numeric_limits<std::int32_t>::max(), nullptr),
                 ArgumentOutOfRangeException);
}

TEST(IntervalHistoryBlockReadings, RefusesAMissingOrShortStatus) {
    auto stream = StreamOf(IntervalCapture());
    HistoryBlock block(IntervalHistoryBlockParser(stream), 0);
    try {
        // The cast picks the overload that takes a plain pointer; a bare nullptr would not say
        // which one is meant.
        block.FormatReadings(static_cast<const Status*>(nullptr), 15, nullptr);
        FAIL();
    } catch (const ArgumentNullException& e) {
        EXPECT_EQ(e.ParamName(), "extendedStatus");
    }
    // Two bytes are accepted by Parse, so the length has to be checked again when the readings are
    // completed.
    const auto shortStatus = Status::Parse(Bytes{0x00, 0x00});
    try {
        block.FormatReadings(shortStatus, 15, nullptr);
        FAIL();
    } catch (const ArgumentException& e) {
        EXPECT_EQ(e.ParamName(), "extendedStatus");
    }
    // Both refusals come before any read is changed, so the block is as the parse left it.
    EXPECT_FALSE(block.Reads()[1].FullReading.has_value());
}

TEST(HistoryBlockArithmetic, CalculateFullReading) {
    struct Case {
        std::int32_t previous, partial, rollover, interval, expected;
    };
    // The upper bits come from the previous reading and the lower 20 from the part, then one span
    // of 0x100000 is added or taken off if the step is too large. For 0x1FFFFE and part 2 that is
    // 0x100002, then 0x200002. From 9,999,999 with part 5 it is 0x900005, then 0xA00005, which is
    // past the roll-over of 10,000,000, so the part alone remains. A roll-over of 0 sets no upper
    // bound, as the second case shows.
    for (const Case& c : {
             Case{0x0100005, 0x00003, 0, 15, 0x0100003},          // small step back, same 20-bit span
             Case{0x01FFFFE, 0x00002, 0, 15, 0x0200002},          // the 20-bit part wrapped forward
             Case{0x0000002, 0xFFFFE, 0, 15, 0xFFFFE},            // back below zero, rebuilt from roll-over 0
             Case{0x0000003, 0xFFFFE, 10'000'000, 15, 0x9FFFFE},  // back below zero, rebuilt from the roll-over
             Case{0x0200002, 0xFFFFE, 0, 15, 0x01FFFFE},          // the 20-bit part wrapped backward
             Case{0x098967F, 0x00005, 10'000'000, 15, 0x00005},   // the register itself rolled over
             Case{0x0000000, 0x12345, 0, 0x7FFFFFFF, 0x12345},    // a huge limit does not wrap
             Case{-1, 0x00001, 0, 15, 0x7E00001},                 // a reading above the signed range
             Case{0x0123456, 0x7FF23460, 0, 15, 0x0123460},       // bits above the part are ignored
         }) {
        SCOPED_TRACE(testing::Message() << std::hex << c.previous << " " << c.partial << " " << std::dec << c.rollover
                                        << " " << c.interval);
        EXPECT_EQ(HistoryBlock::CalculateFullReading(c.previous, c.partial, c.rollover, c.interval), c.expected);
    }
}

// A register never shows its roll-over value: a reading rebuilt to exactly
// that value has wrapped, one below it has not.
TEST(HistoryBlockArithmetic, CalculateFullReadingAtTheRollOverValue) {
    struct Case {
        std::int32_t previous, partial, rollover, expected;
    };
    // In the third case 0x889680 is raised by one span to 0x989680, which is 10,000,000. The
    // wrapped result is the part, 0x89680, and not the remainder, which would be 0. In the fourth
    // the same steps end one lower, at 9,999,999, and nothing wraps.
    for (const Case& c : {
             Case{0x0FFFFF0, 0x00000, 0x1000000, 0x0000000},   // 0x1000000 is the roll-over itself
             Case{0x0FFFFF0, 0x00000, 0x1000001, 0x1000000},   // one below the roll-over stays
             Case{0x08FFFFF, 0x89680, 10'000'000, 0x0089680},  // 10,000,000 is the roll-over itself
             Case{0x08FFFFF, 0x8967F, 10'000'000, 9'999'999},  // the register's top reading stays
         }) {
        SCOPED_TRACE(testing::Message() << std::hex << c.previous << " " << c.partial << " " << std::dec << c.rollover);
        EXPECT_EQ(HistoryBlock::CalculateFullReading(c.previous, c.partial, c.rollover, 15), c.expected);
    }
}

TEST(HistoryBlockArithmetic, ConsumptionCalculator) {
    struct Case {
        std::uint32_t previous, next, max;
        std::int32_t expected;
    };
    // The candidates are the plain difference and that difference with the maximum added or taken
    // off; the smallest magnitude below the maximum wins. From 9990 to 10 they include -9980 and
    // -9980 + 9999 = 19. For 0 to 10 with maximum 5, the values 10, 15 and 5 are all too large,
    // which leaves 0. The sums need more than 32 bits: 5 + 0xFFFFFFFE would wrap to 3 there and
    // beat the correct 5.
    for (const Case& c : {
             Case{9990, 10, 9999, 19},                       // wrapped forward
             Case{100, 90, 9999, -10},                       // ran backward
             Case{100, 150, 9999, 50},                       // plain
             Case{10, 9990, 9999, -19},                      // wrapped backward
             Case{0, 10, 5, 0},                              // no candidate below the maximum
             Case{0, 10, 20, 10},                            // equal magnitudes: the first candidate wins
             Case{0x80000000u, 0, 0xFFFFFFFFu, 0x7FFFFFFF},  // the most negative candidate loses, no overflow
             Case{423242, 423247, 0xFFFFFFFEu, 5},           // a forward wrap past 32 bits is no nearer
             Case{0xFFFFFFFAu, 3, 0xFFFFFFFEu, 7},           // a real wrap of such a register
         }) {
        SCOPED_TRACE(testing::Message() << c.previous << " " << c.next << " " << c.max);
        EXPECT_EQ(ConsumptionCalculator::Calculate(c.previous, c.next, c.max), c.expected);
    }
}

// ---- daily blocks ----

TEST(DailyHistoryBlock, StartsAtSixInTheMorningUtcTwentyThreeDaysPerBlock) {
    struct Case {
        DateTime now;
        std::uint32_t blockNumber;
        DateTime firstRead;
    };
    // Before 06:00 UTC today's read does not exist yet, so the newest one is yesterday's; at
    // exactly 06:00 it counts. A block further back moves the start by 23 days: from March 9 to
    // February 15 for block 1, and from March 10 by 46 days to January 24 for block 2.
    for (const Case& c : {
             Case{Utc(2024, 3, 10, 5, 59), 0, Utc(2024, 3, 9, 6)},
             Case{Utc(2024, 3, 10, 5, 59), 1, Utc(2024, 2, 15, 6)},
             Case{Utc(2024, 3, 10, 5, 0), 0, Utc(2024, 3, 9, 6)},
             Case{Utc(2024, 3, 10, 6, 0), 0, Utc(2024, 3, 10, 6)},
             Case{Utc(2024, 3, 10, 23, 59), 2, Utc(2024, 1, 24, 6)},
         }) {
        SCOPED_TRACE(c.now.ToIsoString());
        auto stream = StreamOf(DailyCapture());
        DailyHistoryBlockParser parser(stream, std::make_shared<Services::FixedTimeProvider>(c.now));
        HistoryBlock block(parser, c.blockNumber);
        EXPECT_EQ(block.Reads()[0].ReadingDate, c.firstRead);
    }
}

TEST(DailyHistoryBlock, ParsesTheCaptureNewestFirstAndWritesItBack) {
    auto stream = StreamOf(DailyCapture());
    DailyHistoryBlockParser parser(stream, std::make_shared<Services::FixedTimeProvider>(Utc(2024, 3, 10, 5)));
    HistoryBlock block(parser, 0);

    EXPECT_EQ(block.BlockType(), HistoryBlockType::Daily);
    // The interval is one day in minutes, and it is known from the block type without a call to
    // FormatReadings.
    EXPECT_EQ(block.ProfileInterval, 1440);
    ASSERT_EQ(block.Reads().size(), 23u);
    struct Expected {
        std::size_t index;
        bool valid;
        std::optional<DateTime> date;
        std::uint32_t full;
        std::uint8_t status;
    };
    // Daily reads hold the whole 28-bit value, so raw and full reading agree throughout. An empty
    // slot gets no date but still uses up its day, which puts slot 3 on March 6, three days before
    // slot 0.
    for (const Expected& c : {
             Expected{0, true, Utc(2024, 3, 9, 6), 0x12345, 0x0},
             Expected{1, true, Utc(2024, 3, 8, 6), 0x1233F, 0x1},
             Expected{2, false, std::nullopt, 0x0FFFFFFF, 0xF},
             Expected{3, true, Utc(2024, 3, 6, 6), 0x12300, 0x3},  // the empty day still counts
             Expected{4, true, Utc(2024, 3, 5, 6), 0x122F0, 0x8},
             Expected{22, true, Utc(2024, 2, 16, 6), 0x121D0, 0x4},
         }) {
        SCOPED_TRACE(c.index);
        const auto& read = block.Reads()[c.index];
        EXPECT_EQ(read.Valid, c.valid);
        EXPECT_EQ(read.ReadingDate, c.date);
        EXPECT_EQ(read.FullReading, c.full);
        EXPECT_EQ(read.RawReading, static_cast<std::int32_t>(c.full));
        EXPECT_EQ(read.RawStatus, c.status);
    }
    EXPECT_TRUE(block.Reads()[1].Programming());
    EXPECT_TRUE(block.Reads()[3].DeviceError);
    EXPECT_TRUE(block.Reads()[4].ReverseFlow());
    EXPECT_TRUE(block.Reads()[22].Tamper());
    EXPECT_EQ(block.ToArray(), DailyCapture());
}

TEST(DailyHistoryBlock, ABlockNumberBeyondTheCalendarIsRefused) {
    auto stream = StreamOf(DailyCapture());
    DailyHistoryBlockParser parser(stream, std::make_shared<Services::FixedTimeProvider>(Utc(2024, 3, 10, 5)));
    // The dates are worked out when the block is built, not by the parser. 0xFFFFFFFF blocks of 23
    // days must be multiplied in more than 32 bits: there the product would wrap to -23 and give a
    // believable date 23 days ahead.
    EXPECT_THROW(HistoryBlock(parser, 0xFFFFFFFFu), ArgumentOutOfRangeException);
}

TEST(DailyHistoryBlock, RefusesAShortStream) {
    const Bytes shortBlock(91, 0);
    auto stream = StreamOf(shortBlock);
    // The braces are needed. With parentheses around the plain name, the statement would declare a
    // new variable called stream instead of building a parser from the existing one.
    EXPECT_THROW(DailyHistoryBlockParser{stream}, ArgumentException);
    EXPECT_THROW(DailyHistoryBlockParser{std::shared_ptr<IO::Stream>()}, ArgumentNullException);
}

TEST(PersistedDailyHistoryBlock, DatesFromTheStoredTimeAndWritesBackThroughItsOwnFormatter) {
    // The stored time counts seconds from 2000-01-01, like that of an interval block, and is
    // followed by a plain daily block: 4 + 92 = 96 bytes.
    Bytes bytes = Hex("E0 08 80 2D");  // 2024-03-10 06:00:00 UTC
    bytes.insert(bytes.end(), DailyCapture().begin(), DailyCapture().end());
    auto stream = StreamOf(bytes);
    PersistedDailyHistoryBlockParser parser(stream);
    EXPECT_EQ(parser.BufferLength(), 96);
    HistoryBlock block(parser, 5);  // the block number plays no part

    EXPECT_EQ(block.BlockType(), HistoryBlockType::Daily);
    ASSERT_EQ(block.Reads().size(), 23u);
    EXPECT_EQ(block.Reads()[0].ReadingDate, Utc(2024, 3, 10, 6));
    // The first read takes the stored time and the later ones go back a day per slot, so no clock
    // is needed.
    EXPECT_EQ(block.Reads()[3].ReadingDate, Utc(2024, 3, 7, 6));
    EXPECT_EQ(block.Reads()[0].FullReading, 0x12345u);

    // The parser's own formatter is the plain daily one: the time is dropped.
    EXPECT_EQ(block.ToArray(), DailyCapture());
    // Whoever wants the stored form back has to set this formatter; otherwise the result is 4
    // bytes shorter and can no longer be dated.
    block.SetFormatter(std::make_shared<PersistedDailyHistoryBlockFormatter>());
    EXPECT_EQ(block.ToArray(), bytes);

    // Without a date on the first read the stored time is 0.
    block.Reads()[0].ReadingDate.reset();
    Bytes undated = bytes;
    std::fill(undated.begin(), undated.begin() + 4, 0x00);
    // This differs from the interval formatter, which throws when the first read has no date.
    EXPECT_EQ(block.ToArray(), undated);
}

TEST(PersistedDailyHistoryBlock, NinetyFiveBytesAreRefused) {
    // Enough for a plain daily block of 92 bytes, but one short once the stored time is counted.
    const Bytes shortBlock(95, 0);
    auto stream = StreamOf(shortBlock);
    try {
        PersistedDailyHistoryBlockParser parser(stream);
        FAIL();
    } catch (const ArgumentException& e) {
        EXPECT_EQ(e.ParamName(), "stream");
    }
}

TEST(EmptyHistoryBlock, TwentyFourEmptyReadsAtTheEpochThatWriteNothing) {
    for (HistoryBlockType type : {HistoryBlockType::Interval, HistoryBlockType::Daily}) {
        HistoryBlock block(EmptyHistoryBlockParser(type), 3);
        EXPECT_EQ(block.BlockType(), type);
        // The count is the same for both types, although a real daily block has 23 reads.
        ASSERT_EQ(block.Reads().size(), 24u);
        for (const auto& read : block.Reads()) {
            EXPECT_FALSE(read.Valid);
            // The values are 0 and not absent, so code that needs to tell an empty block from a
            // real one must look at Valid.
            EXPECT_EQ(read.Consumption, 0);
            EXPECT_EQ(read.FullReading, 0u);
            EXPECT_EQ(read.ReadingDate, Utc(2000, 1, 1));
        }
        // There is no marker form for such a block: writing it gives zero bytes, not a row of
        // empty slots.
        EXPECT_TRUE(block.ToArray().empty());
    }
    EXPECT_EQ(EmptyHistoryBlockParser(HistoryBlockType::Daily).RawData()->Length(), 0);
}

// ---- profile reads ----

TEST(TeskarProfileRead, ZelStatusNibble) {
    struct Case {
        std::uint32_t nibble;
        bool programming, deviceError, tamper, reverseFlow;
    };
    for (const Case& c : {Case{0x0, false, false, false, false}, Case{0x1, true, false, false, false},
                          Case{0x2, false, true, false, false}, Case{0x4, false, false, true, false},
                          Case{0x8, false, false, false, true}, Case{0xF, true, true, true, true}}) {
        SCOPED_TRACE(c.nibble);
        TeskarProfileRead read;
        read.SetLeak(true);  // not the nibble's business
        // Starting from all four flags set makes every case prove that a 0 bit clears its flag as
        // well as that a 1 bit sets it.
        read.ParseZelStatus(0xF);
        read.ParseZelStatus(c.nibble);  // clears what the earlier nibble set
        EXPECT_EQ(read.RawStatus, c.nibble);
        EXPECT_EQ(read.Programming(), c.programming);
        EXPECT_EQ(read.DeviceError, c.deviceError);
        EXPECT_EQ(read.Tamper(), c.tamper);
        EXPECT_EQ(read.ReverseFlow(), c.reverseFlow);
        EXPECT_TRUE(read.Leak());
    }
}

TEST(TeskarProfileRead, EachIndicatorAtMostOnce) {
    TeskarProfileRead read;
    read.BoolStatusPropertyUpdate(StatusIndicator::Leak, true);
    // A repeated set must not add a second entry, since one removal would then leave the status
    // behind. Removing an absent one below has no effect.
    read.BoolStatusPropertyUpdate(StatusIndicator::Leak, true);
    read.SetTamper(true);
    EXPECT_EQ(read.Statuses, (std::vector<StatusIndicator>{StatusIndicator::Leak, StatusIndicator::Tamper}));
    read.SetLeak(false);
    read.SetLeak(false);
    EXPECT_EQ(read.Statuses, (std::vector<StatusIndicator>{StatusIndicator::Tamper}));
}

class ProfileReadText : public Varnok::Testing::CentralEuropeanTimeTest {};

TEST_F(ProfileReadText, CsvLine) {
    TeskarProfileRead read;
    read.Valid = true;
    read.FullReading = 0x20007A;
    read.Consumption = -5;
    read.ReadingDate = Utc(2024, 3, 10, 5, 45);
    read.ParseZelStatus(0x5);
    read.SetLeak(true);
    std::ostringstream out;
    read.WriteCsv(out);
    // The time is written in local time, one hour ahead of UTC on this date, so 05:45 becomes
    // 06:45. 0x20007A is 2097274, and a negative consumption keeps its sign. The line ends in CR
    // LF on every platform.
    EXPECT_EQ(out.str(), "2097274,-5,1,1,0,1,0,0,03/10/2024 06:45:00\r\n");

    TeskarProfileRead empty;
    empty.ParseZelStatus(0x2);
    std::ostringstream none;
    empty.WriteCsv(none);
    // Absent values leave their fields empty but keep the commas, so the columns do not shift. The
    // last two flags are the device error and one that is 1 for a read that is not valid, which is
    // why both are set here and both are 0 above.
    EXPECT_EQ(none.str(), ",,0,0,0,0,1,1,\r\n");
}

TEST_F(ProfileReadText, JsonInDeclaredOrder) {
    TeskarProfileRead read;
    read.Valid = true;
    read.FullReading = 0x1FFFF0;
    read.RawReading = 0x1FFFF0;
    read.ReadingDate = Utc(2024, 3, 10, 0, 15);
    read.ParseZelStatus(0x9);
    read.SetLeak(true);
    // The date stays in UTC although the fixture sets a local time zone, unlike in the CSV line.
    // Statuses follow the order in which they were set, so Leak comes after the two from the
    // nibble 0x9.
    EXPECT_EQ(read.ToJson().dump(),
              R"({"Consumption":null,"DeviceError":false,"FullReading":2097136,"Leak":true,"Programming":true,)"
              R"("ReadingDate":"2024-03-10T00:15:00Z","RawReading":2097136,"RawStatus":9,"ReverseFlow":true,)"
              R"("Statuses":["Programmed","ReverseFlow","Leak"],"Tamper":false,"Valid":true})");

    // A fresh read gives null for the optional members, while the raw reading and raw status are
    // plain numbers and give 0.
    EXPECT_EQ(TeskarProfileRead().ToJson().dump(),
              R"({"Consumption":null,"DeviceError":false,"FullReading":null,"Leak":false,"Programming":false,)"
              R"("ReadingDate":null,"RawReading":0,"RawStatus":0,"ReverseFlow":false,"Statuses":[],)"
              R"("Tamper":false,"Valid":false})");
}

}  // namespace
