/*
 * Packs reads back into their little-endian stored form, each word holding the raw value with four
 * status bits above it. An interval block is a time, one 4-byte word and then 3-byte words, so 24
 * reads take 77 bytes. Daily blocks are 4-byte words only, 92 bytes for 23 reads, and the
 * persisted form puts a 4-byte time in front. The words come from RawReading, so full readings
 * filled in later do not change them.
 */
#include "endpoint/zel/history/HistoryBlockFormatters.hpp"

#include "core/Exceptions.hpp"
#include "core/io/LittleEndianStream.hpp"
#include "endpoint/common/TeskarTime.hpp"

namespace Varnok::Communication::Teskar::Zel::Model {

namespace {

std::uint32_t Flags(const TeskarProfileRead& read) {
    return (read.Programming() ? 0x1u : 0u) | (read.DeviceError ? 0x2u : 0u) | (read.Tamper() ? 0x4u : 0u) |
           (read.ReverseFlow() ? 0x8u : 0u);
}

// An empty slot goes back as the empty marker, not as its value and flags:
// under another status meaning its flags would not rebuild the marker, and
// the slot would come back as a valid read.
std::uint32_t FullWord(const TeskarProfileRead& read) {
    if (!read.Valid) return 0xFFFFFFFF;
    return (static_cast<std::uint32_t>(read.RawReading) & 0x0FFFFFFF) | Flags(read) << 28;
}

// The flags sit directly above the 20-bit value: raw 0x12345 with only the tamper flag gives
// 0x412345.
std::uint32_t PartWord(const TeskarProfileRead& read) {
    if (!read.Valid) return 0xFFFFFF;
    return (static_cast<std::uint32_t>(read.RawReading) & 0xFFFFF) | Flags(read) << 20;
}

}  // namespace

void IntervalHistoryBlockFormatter::WriteTo(IO::Stream& stream, const HistoryBlock& block) {
    const auto& reads = block.Reads();
    if (reads.empty()) throw InvalidOperationException("The history block has no reads");
    // Checked before the first write, so a block without a start date leaves the stream untouched.
    if (!reads.front().ReadingDate) throw InvalidOperationException("Nullable object must have a value.");
    IO::LittleEndianStream writer(stream);
    writer.WriteUInt32(TeskarTime::ToRawTeskarTime(*reads.front().ReadingDate));
    writer.WriteUInt32(FullWord(reads.front()));
    for (std::size_t i = 1; i < reads.size(); ++i) writer.WriteUInt24(PartWord(reads[i]));
}

void DailyHistoryBlockFormatter::WriteTo(IO::Stream& stream, const HistoryBlock& block) {
    IO::LittleEndianStream writer(stream);
    for (const TeskarProfileRead& read : block.Reads()) writer.WriteUInt32(FullWord(read));
}

void PersistedDailyHistoryBlockFormatter::WriteTo(IO::Stream& stream, const HistoryBlock& block) {
    const auto& reads = block.Reads();
    // Unlike the interval form, a missing first read or date is no error here; ToRawTeskarTime
    // receives the empty optional and decides how it is encoded.
    const std::optional<DateTime> first = reads.empty() ? std::nullopt : reads.front().ReadingDate;
    IO::LittleEndianStream(stream).WriteUInt32(TeskarTime::ToRawTeskarTime(first));
    DailyHistoryBlockFormatter::WriteTo(stream, block);
}

}  // namespace Varnok::Communication::Teskar::Zel::Model
