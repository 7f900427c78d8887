#pragma once
// One block of an endpoint's stored history: 24 interval readings or 23
// daily readings, with what it takes to complete the truncated readings and
// to write the block back in the layout it came in.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/io/MemoryStream.hpp"
#include "core/io/Stream.hpp"
#include "core/io/StreamBase.hpp"
#include "endpoint/common/Status.hpp"
#include "endpoint/zel/history/TeskarProfileRead.hpp"

namespace Varnok::Communication::Teskar::Zel::Model {

enum class HistoryBlockType : std::int32_t { Interval = 0, Daily = 1 };

class HistoryBlock;

class IHistoryBlockFormatter {
public:
    virtual ~IHistoryBlockFormatter() = default;
    // Writes the whole block into `stream` in its stored layout.
    virtual void WriteTo(IO::Stream& stream, const HistoryBlock& block) = 0;
};

class IHistoryBlockParser {
public:
    virtual ~IHistoryBlockParser() = default;
    virtual HistoryBlockType BlockType() const = 0;
    virtual std::shared_ptr<IHistoryBlockFormatter> Formatter() const = 0;
    // Exactly the block's bytes.
    virtual const std::shared_ptr<IO::MemoryStream>& RawData() const = 0;
    // The block's reads in stored order; may set members of `block` (a daily
    // parse sets its ProfileInterval).
    virtual std::vector<TeskarProfileRead> ParseReadings(HistoryBlock& block) = 0;
};

class HistoryBlock {
public:
    // Takes the parser's block type and formatter and parses its reads once.
    HistoryBlock(IHistoryBlockParser& parser, std::uint32_t blockNumber);
    HistoryBlock(IHistoryBlockParser&& parser, std::uint32_t blockNumber) : HistoryBlock(parser, blockNumber) {}
    // Fails with an argument-null error ("parser") for no parser.
    HistoryBlock(const std::shared_ptr<IHistoryBlockParser>& parser, std::uint32_t blockNumber);

    std::string AmrSerialNumber;
    // Minutes between reads.
    std::int32_t ProfileInterval = 0;
    std::int32_t ServiceId = 0;

    std::uint32_t BlockNumber() const { return blockNumber_; }
    HistoryBlockType BlockType() const { return blockType_; }
    const std::shared_ptr<IHistoryBlockFormatter>& Formatter() const { return formatter_; }
    void SetFormatter(std::shared_ptr<IHistoryBlockFormatter> formatter) { formatter_ = std::move(formatter); }
    // The list belongs to the block; its reads may be edited in place.
    std::vector<TeskarProfileRead>& Reads() { return reads_; }
    const std::vector<TeskarProfileRead>& Reads() const { return reads_; }

    // Completes the reads of an interval block: dates, full readings rebuilt
    // from their 20-bit parts and consumptions, carried on from the last valid
    // read of `precedingBlock` when there is one. Fails with an argument-null
    // error ("extendedStatus") for no status and an argument error
    // ("extendedStatus") for a status of fewer than 10 bytes.
    void FormatReadings(const Status* extendedStatus, std::int32_t interval, const HistoryBlock* precedingBlock);
    void FormatReadings(const std::shared_ptr<Status>& extendedStatus, std::int32_t interval,
                        const HistoryBlock* precedingBlock) {
        FormatReadings(extendedStatus.get(), interval, precedingBlock);
    }

    // A full reading from the previous one and the low 20 bits of the next,
    // assuming the register moved by less than 1800 per minute of `interval`.
    static std::int32_t CalculateFullReading(std::int32_t previousFullReading, std::int32_t partialRead,
                                             std::int32_t rollover, std::int32_t interval);

    // The block in its stored layout, through its formatter. Fails with an
    // invalid-operation error when the block has no formatter.
    void WriteTo(IO::Stream& stream) const;
    void WriteTo(IO::StreamBase& stream) const { WriteTo(stream.BaseStream()); }
    std::vector<std::uint8_t> ToArray() const;

private:
    std::uint32_t blockNumber_ = 0;
    HistoryBlockType blockType_ = HistoryBlockType::Interval;
    std::shared_ptr<IHistoryBlockFormatter> formatter_;
    std::vector<TeskarProfileRead> reads_;
};

}  // namespace Varnok::Communication::Teskar::Zel::Model
