/*
 * Builds the payloads of the interval-history commands and decodes their replies through the
 * inherited SendRequest. Each payload starts with the unit byte, and Get adds the start index and
 * the number of records wanted.
 */
#include "endpoint/cellular/HistoricalIntervalCommand.hpp"

namespace Varnok::Communication::Teskar::Cellular {

namespace {

// Captures the unit by value, so the writer stays valid after this function has returned.
auto UnitByte(Unit unit) {
    return [unit](IO::StreamBase& writer) { writer.WriteByte(static_cast<uint8_t>(unit)); };
}

}  // namespace

uint16_t HistoricalIntervalCommand::Count(Unit unit) {
    return SendRequest(CellularIRCommand::GetHistoricalReadingsCount, UnitByte(unit),
                       [](IO::StreamBase& reader) { return reader.ReadUInt16(); });
}

SetResponse HistoricalIntervalCommand::Clear(Unit unit) {
    return SendRequest(CellularIRCommand::ClearHistoricalData, UnitByte(unit));
}

std::vector<TeskarCellularProfileRead> HistoricalIntervalCommand::Get(Unit unit, uint16_t startIndex, uint8_t count) {
    return SendRequest(
        CellularIRCommand::GetHistoricalData,
        [&](IO::StreamBase& writer) {
            writer.WriteByte(static_cast<uint8_t>(unit));
            writer.WriteUInt16(startIndex);
            writer.WriteByte(count);
        },
        [](IO::StreamBase& reader) {
            std::vector<TeskarCellularProfileRead> reads;
            int remaining = reader.ReadByte();
            // Ends when the announced count is used up or less than one whole record is left: a
            // count of 5 followed by the bytes of 3 records gives 3 reads.
            while (remaining-- > 0 && reader.HasData(static_cast<int32_t>(TeskarCellularProfileRead::RecordLength)))
                reads.emplace_back(reader.BaseStream());
            return reads;
        });
}

}  // namespace Varnok::Communication::Teskar::Cellular
