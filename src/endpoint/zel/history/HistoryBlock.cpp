/*
 * Builds a history block from a parser, fills in what the stored reads leave out, and hands the
 * block to its formatter for writing. Completion is a single forward pass in which each valid read
 * becomes the base for the next, starting from the last valid read of the preceding block. Blocks
 * therefore have to be completed oldest first, or there is no full reading to carry on from.
 */
#include "endpoint/zel/history/HistoryBlock.hpp"

#include "core/Exceptions.hpp"
#include "endpoint/zel/history/ConsumptionCalculator.hpp"
#include "endpoint/zel/history/HistoryDates.hpp"

namespace Varnok::Communication::Teskar::Zel::Model {

namespace {

// PartSpan is one more than PartMask: the distance between two neighbouring full readings that
// share the same low 20 bits.
constexpr std::int64_t PartMask = 0xFFFFF;
constexpr std::int64_t PartSpan = 0x100000;
constexpr std::int64_t HighMask = 0x7F00000;

// The limit and the differences are taken in 64 bits: an interval of many
// minutes, or a preceding reading above the signed range, must not wrap.
std::int32_t FullReadingFromPart(std::int32_t previous, std::int32_t partial, std::int32_t rollover,
                                 std::int64_t interval) {
    // Borrows the high bits of the previous reading, then moves one span if the jump is too large.
    // With 15 minutes the limit is 27000: previous 0x1FFFF0 and part 0x00010 first give 0x100010,
    // which is 1048544 too low, so one span is added and the result is 0x200010.
    std::int64_t candidate = (previous & HighMask) | (partial & PartMask);
    const std::int64_t limit = interval * 1800;
    if (candidate - previous > limit) {
        candidate -= PartSpan;
        if (candidate < 0) {
            // Below zero the register ran backwards through its roll-over, so the high bits come
            // from its top value. With roll-over 10000000, previous 5 and part 0x8967E give
            // 0x98967E, which is 9999998.
            const std::int64_t top = rollover == 0 ? 0 : static_cast<std::int64_t>(rollover) - 1;
            candidate = (top & HighMask) | (candidate & PartMask);
        }
    } else if (previous - candidate > limit) {
        candidate += PartSpan;
        // Passing the roll-over means the register restarted near zero, so only the part remains:
        // from 9999990 with roll-over 10000000, part 5 gives 10485765 and then 5.
        if (rollover > 0 && candidate >= rollover) candidate &= PartMask;
    }
    return static_cast<std::int32_t>(candidate);
}

}  // namespace

HistoryBlock::HistoryBlock(IHistoryBlockParser& parser, std::uint32_t blockNumber)
    : blockNumber_(blockNumber), blockType_(parser.BlockType()), formatter_(parser.Formatter()) {
    // Runs last because the parser receives this block and may set its members; type, formatter
    // and defaults are in place by then, while reads_ is still empty.
    reads_ = parser.ParseReadings(*this);
}

HistoryBlock::HistoryBlock(const std::shared_ptr<IHistoryBlockParser>& parser, std::uint32_t blockNumber)
    : blockNumber_(blockNumber) {
    // Has to come before any use of the parser, which is why the members are set in the body and
    // not in the initialiser list.
    if (!parser) throw ArgumentNullException("parser");
    blockType_ = parser->BlockType();
    formatter_ = parser->Formatter();
    reads_ = parser->ParseReadings(*this);
}

void HistoryBlock::FormatReadings(const Status* extendedStatus, std::int32_t interval,
                                  const HistoryBlock* precedingBlock) {
    if (extendedStatus == nullptr) throw ArgumentNullException("extendedStatus");
    if (extendedStatus->RawData.size() < 10) {
        throw ArgumentException("The extended status must hold at least 10 bytes", "extendedStatus");
    }
    // Set only after both checks, so a rejected status leaves the block as it was.
    ProfileInterval = interval;
    const std::uint32_t rollover = extendedStatus->EstimatedRollover();

    std::optional<std::uint32_t> previousFullReading;
    std::optional<DateTime> previousDate;
    if (precedingBlock != nullptr) {
        for (auto it = precedingBlock->reads_.rbegin(); it != precedingBlock->reads_.rend(); ++it) {
            if (!it->Valid) continue;
            previousFullReading = it->FullReading;
            previousDate = it->ReadingDate;
            break;
        }
    }

    // A valid read that follows no known valid read keeps what it was parsed
    // with: without a previous date or full reading nothing can be derived.
    std::int64_t step = 1;
    for (TeskarProfileRead& read : reads_) {
        if (!read.Valid) {
            // An empty slot still takes up time. At 15 minutes, a valid read after one empty slot
            // has step 2, so it is dated 30 minutes on and may move by up to 54000.
            ++step;
            continue;
        }
        const std::int64_t minutes = step * static_cast<std::int64_t>(interval);
        if (!read.ReadingDate && previousDate) read.ReadingDate = Detail::AddMinutes(*previousDate, minutes);
        if (!read.FullReading && previousFullReading) {
            read.FullReading = static_cast<std::uint32_t>(
                FullReadingFromPart(static_cast<std::int32_t>(*previousFullReading), read.RawReading,
                                    static_cast<std::int32_t>(rollover), minutes));
        }
        if (!read.Consumption && read.FullReading && previousFullReading) {
            // A roll-over of 0 means the register's wrap is unknown; taking
            // rollover - 1 as the maximum would make every step read one short.
            read.Consumption =
                rollover == 0 ? static_cast<std::int32_t>(*read.FullReading - *previousFullReading)
                              : ConsumptionCalculator::Calculate(*previousFullReading, *read.FullReading, rollover - 1);
        }
        // Once a previous value is known the chain cannot break: the code above has filled in this
        // read's value if the parser had not.
        previousFullReading = read.FullReading;
        previousDate = read.ReadingDate;
        step = 1;
    }
}

// `interval` is the whole time since the previous reading, so with slots skipped pass their count
// times the profile interval.
std::int32_t HistoryBlock::CalculateFullReading(std::int32_t previousFullReading, std::int32_t partialRead,
                                                std::int32_t rollover, std::int32_t interval) {
    return FullReadingFromPart(previousFullReading, partialRead, rollover, interval);
}

void HistoryBlock::WriteTo(IO::Stream& stream) const {
    if (!formatter_) throw InvalidOperationException("The history block has no formatter");
    formatter_->WriteTo(stream, *this);
}

std::vector<std::uint8_t> HistoryBlock::ToArray() const {
    IO::MemoryStream stream;
    WriteTo(stream);
    return stream.ToArray();
}

}  // namespace Varnok::Communication::Teskar::Zel::Model
