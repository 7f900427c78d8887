// History blocks come from the device: every input must parse into reads or
// end in a clear error, complete without overflow, and write back unchanged
// where the layout is fully determined by the reads.
// Byte 0 picks the layout, bytes 1..10 are the endpoint's extended status
// (byte 3 doubling as the profile interval); the rest is consecutive blocks.
#include <nlohmann/json.hpp>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <sstream>
#include <vector>

#include "core/Exceptions.hpp"
#include "core/io/MemoryStream.hpp"
#include "core/services/FixedTimeProvider.hpp"
#include "endpoint/common/Status.hpp"
#include "endpoint/zel/history/HistoryBlock.hpp"
#include "endpoint/zel/history/HistoryBlockFormatters.hpp"
#include "endpoint/zel/history/HistoryBlockParsers.hpp"

namespace {

using namespace Varnok;
using namespace Varnok::Communication::Teskar;
using namespace Varnok::Communication::Teskar::Zel::Model;

// Spreads the low four bits of a status byte over the read's flags: 0x05, for example, sets leak
// and tamper and clears device error and reverse flow. The upper four bits survive only in
// RawStatus. Mode 1 hands this function to the parser both for the first parse and for the
// read-back.
void SecondGeneration(TeskarProfileRead& read, std::uint8_t status) {
    read.RawStatus = status;
    read.SetLeak((status & 0x1) != 0);
    read.DeviceError = (status & 0x2) != 0;
    read.SetTamper((status & 0x4) != 0);
    read.SetReverseFlow((status & 0x8) != 0);
}

// Copies the half-open range from..to of the whole buffer. Both are absolute stream positions,
// with from <= to, and the stream's own position does not move.
std::vector<std::uint8_t> Slice(const IO::MemoryStream& stream, std::int64_t from, std::int64_t to) {
    const auto& all = stream.Buffer();
    return {all.begin() + from, all.begin() + to};
}

// Traps instead of throwing, so a failed check cannot be swallowed by the handlers for library
// errors in the block loop.
void Check(bool condition) {
    if (!condition) __builtin_trap();
}

void Exercise(const HistoryBlock& block) {
    std::ostringstream csv;
    for (const auto& read : block.Reads()) {
        read.WriteCsv(csv);
        (void)read.ToJson().dump();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // One layout byte and ten status bytes are the minimum. At exactly 11 bytes the block stream
    // is empty.
    if (size < 11 || size > 4096) return 0;
    const std::uint8_t mode = data[0] & 0x3;
    const std::vector<std::uint8_t> statusBytes(data + 1, data + 11);
    // data[4] is index 3 of statusBytes, so the interval ranges from 0 to 255 and changes together
    // with the status.
    const std::int32_t interval = data[4];
    auto stream = std::make_shared<IO::MemoryStream>(std::span<const std::uint8_t>(data + 11, size - 11), false);
    // A fixed time keeps the daily parser repeatable: the same input gives the same result on
    // every run.
    auto clock = std::make_shared<Services::FixedTimeProvider>(DateTime(2024, 3, 10, 5, 0, 0, 0, DateTimeKind::Utc));

    std::shared_ptr<Status> status;
    try {
        // A refused status leaves the pointer null. The loop still runs, and FormatReadings then
        // gets that null.
        status = Status::Parse(statusBytes);
    } catch (const Varnok::Exception&) {
    }

    std::optional<HistoryBlock> previous;
    for (std::uint32_t number = 0; number < 8; ++number) {
        // Taken before the parser is built, because building it consumes the block. The bytes
        // between this position and the one afterwards are the raw block that later checks compare
        // with.
        const std::int64_t start = stream->Position();
        try {
            std::unique_ptr<IHistoryBlockParser> parser;
            switch (mode) {
                case 0: parser = std::make_unique<IntervalHistoryBlockParser>(stream); break;
                case 1: parser = std::make_unique<IntervalHistoryBlockParser>(stream, SecondGeneration); break;
                case 2: parser = std::make_unique<DailyHistoryBlockParser>(stream, clock); break;
                default: parser = std::make_unique<PersistedDailyHistoryBlockParser>(stream); break;
            }
            const std::vector<std::uint8_t> raw = Slice(*stream, start, stream->Position());
            HistoryBlock block(*parser, number);
            Check(block.Reads().size() == (mode < 2 ? 24u : 23u));

            if (mode < 2) {
                try {
                    // A refusal here is caught on its own, so the write-back below is still
                    // checked for this block. The first block has no predecessor and passes null.
                    block.FormatReadings(status, interval, previous ? &*previous : nullptr);
                } catch (const Varnok::Exception&) {
                }
            }
            // Written after FormatReadings, so in mode 0 the comparison also shows that formatting
            // left the stored bytes unchanged.
            const std::vector<std::uint8_t> written = block.ToArray();
            if (mode == 0) Check(written == raw);
            if (mode == 1) {
                // Flags may be lost in the first-generation layout; empty slots may not.
                auto back = std::make_shared<IO::MemoryStream>(written, false);
                HistoryBlock reread(IntervalHistoryBlockParser(back, SecondGeneration), number);
                for (std::size_t i = 0; i < reread.Reads().size(); ++i) {
                    Check(reread.Reads()[i].Valid == block.Reads()[i].Valid);
                }
            }
            if (mode == 2) Check(written == raw);
            if (mode == 3) {
                // The default output is 23 reads of 4 bytes, 92 in all, and must match the raw
                // block from offset 4 onwards. The size is tested first so that the comparison
                // covers exactly those bytes.
                Check(written.size() == 92 && std::equal(written.begin(), written.end(), raw.begin() + 4));
                // With this formatter the output includes the four leading bytes too, so it is
                // compared with the whole raw block, but only when the first read is valid.
                block.SetFormatter(std::make_shared<PersistedDailyHistoryBlockFormatter>());
                if (block.Reads().front().Valid) Check(block.ToArray() == raw);
            }
            Exercise(block);
            // Must come last, since the block is moved from here. A block that throws earlier ends
            // the loop and never becomes a predecessor.
            previous = std::move(block);
        } catch (const Varnok::Exception&) {
            // a short block or a date off the calendar is a clear refusal
            break;
        }
    }
    return 0;
}
