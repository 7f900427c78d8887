/*
 * Turns the stored bytes of a history block into reads, after first copying exactly one block out
 * of the caller's stream so that parsing can be repeated. The interval parser dates only its first
 * read and hands each status nibble to a replaceable function, while the daily parser dates its
 * valid reads by stepping back from ComputeStartingTime. The persisted variant overrides that one
 * step to take the time from the block itself. The empty parser needs no bytes and fills in
 * placeholder reads.
 */
#include "endpoint/zel/history/HistoryBlockParsers.hpp"

#include <span>
#include <string>

#include "core/Exceptions.hpp"
#include "core/io/LittleEndianStream.hpp"
#include "core/services/DateTimeProvider.hpp"
#include "endpoint/common/TeskarTime.hpp"
#include "endpoint/zel/history/HistoryBlockFormatters.hpp"
#include "endpoint/zel/history/HistoryDates.hpp"

namespace Varnok::Communication::Teskar::Zel::Model {

namespace {

constexpr std::int32_t IntervalReadCount = 24;
// Compared with the whole word before masking, so a reading of 0x0FFFFFFF still counts as valid
// unless all four status bits are set too.
constexpr std::uint32_t NoFirstRead = 0xFFFFFFFF;
constexpr std::uint32_t NoFurtherRead = 0xFFFFFF;
// The masks drop the four status bits on top, leaving 28 value bits of 32 here and 20 of 24 in
// PartMask, so a further read holds at most 1048575.
constexpr std::uint32_t FullMask = 0x0FFFFFFF;
constexpr std::uint32_t PartMask = 0xFFFFF;

// One block's bytes from the current position; the stream must hold them all,
// since a block cut short by the device would otherwise read as empty slots.
std::shared_ptr<IO::MemoryStream> CopyBlock(IO::Stream* stream, std::int32_t length) {
    if (stream == nullptr) throw ArgumentNullException("stream");
    const std::int64_t remaining = stream->Length() - stream->Position();
    if (remaining < length) {
        // A position beyond the end gives a negative remainder, which is reported as 0 bytes.
        throw ArgumentException("The stream holds " + std::to_string(remaining < 0 ? 0 : remaining) +
                                    " bytes where a history block needs " + std::to_string(length),
                                "stream");
    }
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(length));
    std::size_t done = 0;
    // Read may deliver less than asked, for example 40 bytes and then 37 of a 77-byte block, so it
    // is repeated on the unfilled tail. A result of 0 or less ends the loop with an error instead
    // of spinning.
    while (done < bytes.size()) {
        const std::int32_t n = stream->Read(std::span<std::uint8_t>(bytes).subspan(done));
        if (n <= 0) throw ArgumentException("The stream ended inside a history block", "stream");
        done += static_cast<std::size_t>(n);
    }
    return std::make_shared<IO::MemoryStream>(std::move(bytes));
}

void ParseFirstGeneration(TeskarProfileRead& read, std::uint8_t status) { read.ParseZelStatus(status); }

}  // namespace

// ---- interval ----

IntervalHistoryBlockParser::IntervalHistoryBlockParser(IO::Stream& stream)
    : IntervalHistoryBlockParser(stream, ParseFirstGeneration) {}

// An empty statusParser falls back to the first-generation meaning, because calling an empty
// std::function would throw during parsing.
IntervalHistoryBlockParser::IntervalHistoryBlockParser(IO::Stream& stream, HistoryStatusParser statusParser)
    : rawData_(CopyBlock(&stream, BlockLength)),
      statusParser_(statusParser ? std::move(statusParser) : HistoryStatusParser(ParseFirstGeneration)),
      formatter_(std::make_shared<IntervalHistoryBlockFormatter>()) {}

IntervalHistoryBlockParser::IntervalHistoryBlockParser(const std::shared_ptr<IO::Stream>& stream)
    : IntervalHistoryBlockParser(stream, ParseFirstGeneration) {}

// The pointer goes to CopyBlock unchecked, since CopyBlock itself rejects null before touching the
// stream.
IntervalHistoryBlockParser::IntervalHistoryBlockParser(const std::shared_ptr<IO::Stream>& stream,
                                                       HistoryStatusParser statusParser)
    : rawData_(CopyBlock(stream.get(), BlockLength)),
      statusParser_(statusParser ? std::move(statusParser) : HistoryStatusParser(ParseFirstGeneration)),
      formatter_(std::make_shared<IntervalHistoryBlockFormatter>()) {}

std::vector<TeskarProfileRead> IntervalHistoryBlockParser::ParseReadings(HistoryBlock&) {
    std::vector<TeskarProfileRead> reads;
    reads.reserve(IntervalReadCount);
    // Rewinding before and after parsing makes repeated calls give the same reads, even if a user
    // of RawData moved the shared position.
    rawData_->SetPosition(0);
    IO::LittleEndianStream reader(*rawData_);

    TeskarProfileRead first;
    first.ReadingDate = TeskarTime::ToTeskarTime(reader.ReadUInt32());
    const std::uint32_t head = reader.ReadUInt32();
    // An empty slot is still masked and decoded, so its reading is 0x0FFFFFFF with all status bits
    // set; callers must test Valid first.
    first.Valid = head != NoFirstRead;
    first.RawReading = static_cast<std::int32_t>(head & FullMask);
    first.FullReading = head & FullMask;
    // A head of 0x20000064, for example, gives reading 100 and status 2.
    statusParser_(first, static_cast<std::uint8_t>(head >> 28));
    reads.push_back(std::move(first));

    // The 4-byte time, the 4-byte head and 23 further reads of 3 bytes make up the 77 bytes, so
    // changing the count or a width breaks BlockLength.
    for (std::int32_t i = 1; i < IntervalReadCount; ++i) {
        const std::uint32_t value = reader.ReadUInt24();
        TeskarProfileRead read;
        read.Valid = value != NoFurtherRead;
        read.RawReading = static_cast<std::int32_t>(value & PartMask);
        // A value of 0x4003E8 splits into status 4 and part 1000.
        statusParser_(read, static_cast<std::uint8_t>(value >> 20 & 0xF));
        reads.push_back(std::move(read));
    }
    rawData_->SetPosition(0);
    return reads;
}

// ---- daily ----

DailyHistoryBlockParser::DailyHistoryBlockParser(IO::Stream& stream,
                                                 std::shared_ptr<Services::ITimeProvider> timeProvider)
    : DailyHistoryBlockParser(&stream, std::move(timeProvider), DailyBlockLength) {}

DailyHistoryBlockParser::DailyHistoryBlockParser(const std::shared_ptr<IO::Stream>& stream,
                                                 std::shared_ptr<Services::ITimeProvider> timeProvider)
    : DailyHistoryBlockParser(stream.get(), std::move(timeProvider), DailyBlockLength) {}

// The stream is copied here with the length passed in, and a null timeProvider is replaced by the
// system clock so ComputeStartingTime can use it unchecked.
DailyHistoryBlockParser::DailyHistoryBlockParser(IO::Stream* stream,
                                                 std::shared_ptr<Services::ITimeProvider> timeProvider,
                                                 std::int32_t bufferLength)
    : bufferLength_(bufferLength),
      timeProvider_(timeProvider ? std::move(timeProvider) : std::make_shared<Services::DateTimeProvider>()),
      rawData_(CopyBlock(stream, bufferLength)),
      formatter_(std::make_shared<DailyHistoryBlockFormatter>()) {}

DateTime DailyHistoryBlockParser::ComputeStartingTime(IO::StreamBase&, std::uint32_t blockNumber) {
    const DateTime now = timeProvider_->UtcNow();
    DateTime start = DateTime::SpecifyKind(now.Date(), DateTimeKind::Utc).AddTicks(6 * TimeSpan::TicksPerHour);
    // At 05:00 UTC on 10 March the newest read is that of 9 March 06:00; block 2 then starts 46
    // days before that.
    if (now < start) start = Detail::AddDays(start, -1);
    // Widening to 64 bits before multiplying keeps the product signed and exact for any block
    // number; AddDays then rejects a date outside the calendar.
    return Detail::AddDays(start, -static_cast<std::int64_t>(ReadCount) * blockNumber);
}

std::vector<TeskarProfileRead> DailyHistoryBlockParser::ParseReadings(HistoryBlock& block) {
    std::vector<TeskarProfileRead> reads;
    reads.reserve(ReadCount);
    rawData_->SetPosition(0);
    IO::LittleEndianStream reader(*rawData_);

    block.ProfileInterval = 1440;
    // This must come before the first slot is read, because an override may consume a leading time
    // from the same reader.
    DateTime date = ComputeStartingTime(reader, block.BlockNumber());
    for (std::int32_t i = 0; i < ReadCount; ++i) {
        const std::uint32_t value = reader.ReadUInt32();
        TeskarProfileRead read;
        read.Valid = value != NoFirstRead;
        // An empty slot stays undated but still uses up its day, so the reads after it keep their
        // right dates.
        if (read.Valid) read.ReadingDate = date;
        // The oldest slot of a block near the epoch has no earlier day.
        if (i + 1 < ReadCount) date = Detail::AddDays(date, -1);
        read.RawReading = static_cast<std::int32_t>(value & FullMask);
        read.FullReading = value & FullMask;
        read.ParseZelStatus(value >> 28);
        reads.push_back(std::move(read));
    }
    rawData_->SetPosition(0);
    return reads;
}

// ---- persisted daily ----

PersistedDailyHistoryBlockParser::PersistedDailyHistoryBlockParser(IO::Stream& stream)
    : DailyHistoryBlockParser(&stream, nullptr, PersistedBlockLength) {}

PersistedDailyHistoryBlockParser::PersistedDailyHistoryBlockParser(const std::shared_ptr<IO::Stream>& stream)
    : DailyHistoryBlockParser(stream.get(), nullptr, PersistedBlockLength) {}

// Consumes four bytes and leaves the reader at the first slot. The block number is ignored because
// the stored time is already absolute.
DateTime PersistedDailyHistoryBlockParser::ComputeStartingTime(IO::StreamBase& reader, std::uint32_t) {
    return TeskarTime::ToTeskarTime(reader.ReadUInt32());
}

// ---- empty ----

EmptyHistoryBlockParser::EmptyHistoryBlockParser(HistoryBlockType blockType)
    : blockType_(blockType), rawData_(std::make_shared<IO::MemoryStream>()) {}

std::shared_ptr<IHistoryBlockFormatter> EmptyHistoryBlockParser::Formatter() const {
    // Writing nothing needs no state, so an equal parser serves as the
    // formatter without the block holding a reference back to this one.
    return std::make_shared<EmptyHistoryBlockParser>(blockType_);
}

// Gives 24 reads whatever the block type and leaves the block itself untouched, including its
// ProfileInterval.
std::vector<TeskarProfileRead> EmptyHistoryBlockParser::ParseReadings(HistoryBlock&) {
    std::vector<TeskarProfileRead> reads(IntervalReadCount);
    for (TeskarProfileRead& read : reads) {
        read.Consumption = 0;
        read.FullReading = 0;
        read.ReadingDate = TeskarTime::StartDateTime();
        read.Valid = false;
    }
    return reads;
}

void EmptyHistoryBlockParser::WriteTo(IO::Stream&, const HistoryBlock&) {}

}  // namespace Varnok::Communication::Teskar::Zel::Model
