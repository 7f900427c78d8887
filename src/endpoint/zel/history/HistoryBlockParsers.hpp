#pragma once
// Parsers from a history block's stored bytes to its reads. Each copies
// exactly one block from the stream it is given, so later reads of that
// stream start after the block.
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "core/io/MemoryStream.hpp"
#include "core/io/StreamBase.hpp"
#include "core/services/ITimeProvider.hpp"
#include "endpoint/zel/history/HistoryBlock.hpp"

namespace Varnok::Communication::Teskar::Zel::Model {

// Decodes a read's 4-bit status into the read.
using HistoryStatusParser = std::function<void(TeskarProfileRead& read, std::uint8_t status)>;

// Constructors of the stream parsers fail with an argument-null error
// ("stream") for no stream and an argument error ("stream") when fewer bytes
// remain than one block holds.
class IntervalHistoryBlockParser : public IHistoryBlockParser {
public:
    static constexpr std::int32_t BlockLength = 77;

    // First-generation status meaning (TeskarProfileRead::ParseZelStatus).
    explicit IntervalHistoryBlockParser(IO::Stream& stream);
    IntervalHistoryBlockParser(IO::Stream& stream, HistoryStatusParser statusParser);
    explicit IntervalHistoryBlockParser(const std::shared_ptr<IO::Stream>& stream);
    IntervalHistoryBlockParser(const std::shared_ptr<IO::Stream>& stream, HistoryStatusParser statusParser);

    HistoryBlockType BlockType() const override { return HistoryBlockType::Interval; }
    std::shared_ptr<IHistoryBlockFormatter> Formatter() const override { return formatter_; }
    const std::shared_ptr<IO::MemoryStream>& RawData() const override { return rawData_; }
    // 24 reads: the first dated and full, the others 20-bit parts without a
    // date until HistoryBlock::FormatReadings completes them.
    std::vector<TeskarProfileRead> ParseReadings(HistoryBlock& block) override;

private:
    std::shared_ptr<IO::MemoryStream> rawData_;
    HistoryStatusParser statusParser_;
    std::shared_ptr<IHistoryBlockFormatter> formatter_;
};

class DailyHistoryBlockParser : public IHistoryBlockParser {
public:
    static constexpr std::int32_t DailyBlockLength = 92;
    static constexpr std::int32_t ReadCount = 23;

    // "Now" for the block dates comes from `timeProvider` (the system clock by default).
    explicit DailyHistoryBlockParser(IO::Stream& stream,
                                     std::shared_ptr<Services::ITimeProvider> timeProvider = nullptr);
    explicit DailyHistoryBlockParser(const std::shared_ptr<IO::Stream>& stream,
                                     std::shared_ptr<Services::ITimeProvider> timeProvider = nullptr);

    HistoryBlockType BlockType() const override { return HistoryBlockType::Daily; }
    std::shared_ptr<IHistoryBlockFormatter> Formatter() const override { return formatter_; }
    const std::shared_ptr<IO::MemoryStream>& RawData() const override { return rawData_; }
    // 23 reads, newest first, one day apart; sets the block's ProfileInterval to 1440.
    std::vector<TeskarProfileRead> ParseReadings(HistoryBlock& block) override;

    std::int32_t BufferLength() const { return bufferLength_; }

protected:
    // A subclass's block length must be known while the base copies the
    // block, before the subclass exists, so it is passed in.
    DailyHistoryBlockParser(IO::Stream* stream, std::shared_ptr<Services::ITimeProvider> timeProvider,
                            std::int32_t bufferLength);

    // The date of the block's first (newest) read: 06:00 UTC of today, or of
    // yesterday before 06:00, less 23 days per block number.
    virtual DateTime ComputeStartingTime(IO::StreamBase& reader, std::uint32_t blockNumber);

private:
    std::int32_t bufferLength_;
    std::shared_ptr<Services::ITimeProvider> timeProvider_;
    std::shared_ptr<IO::MemoryStream> rawData_;
    std::shared_ptr<IHistoryBlockFormatter> formatter_;
};

// A daily block stored with the device time of its first read in front.
// Its formatter is the plain daily one it inherits.
class PersistedDailyHistoryBlockParser : public DailyHistoryBlockParser {
public:
    static constexpr std::int32_t PersistedBlockLength = 96;

    explicit PersistedDailyHistoryBlockParser(IO::Stream& stream);
    explicit PersistedDailyHistoryBlockParser(const std::shared_ptr<IO::Stream>& stream);

protected:
    // The stored device time.
    DateTime ComputeStartingTime(IO::StreamBase& reader, std::uint32_t blockNumber) override;
};

// A block with no stored data; it is also its own formatter, writing nothing.
class EmptyHistoryBlockParser : public IHistoryBlockParser, public IHistoryBlockFormatter {
public:
    explicit EmptyHistoryBlockParser(HistoryBlockType blockType);

    HistoryBlockType BlockType() const override { return blockType_; }
    std::shared_ptr<IHistoryBlockFormatter> Formatter() const override;
    const std::shared_ptr<IO::MemoryStream>& RawData() const override { return rawData_; }
    // 24 invalid reads of 0 dated at the device epoch.
    std::vector<TeskarProfileRead> ParseReadings(HistoryBlock& block) override;
    void WriteTo(IO::Stream& stream, const HistoryBlock& block) override;

private:
    HistoryBlockType blockType_;
    std::shared_ptr<IO::MemoryStream> rawData_;
};

}  // namespace Varnok::Communication::Teskar::Zel::Model
