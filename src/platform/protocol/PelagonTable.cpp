/*
 * Turns blocks of fixed-width integer cells into streams and back into bytes. Reading takes six
 * header bytes, then slices the data after them into one small stream per cell. Writing and
 * hashing share one cell writer, which accepts a value only in the exact integer type that the
 * table's cell type calls for. Cell type and width change together, so reading and writing agree
 * on the size of a cell.
 */
#include "platform/protocol/PelagonTable.hpp"

#include <fmt/format.h>

#include "core/Exceptions.hpp"
#include "core/io/MemoryStream.hpp"
#include "platform/protocol/IntegrityStrategies.hpp"

namespace Varnok::Pelagon {

namespace {

// Width of each cell type 1-8.
constexpr uint8_t Widths[] = {1, 2, 4, 8, 1, 2, 4, 8};

template <class T>
const T& As(const TableValue& value) {
    if (const auto* v = std::get_if<T>(&value)) return *v;
    throw InvalidCastException();
}

}  // namespace

PelagonTable::PelagonTable(IO::StreamBase& data, IO::StreamFactory streamCreator)
    : streamCreator_(std::move(streamCreator)) {
    auto& raw = data.BaseStream();
    const auto next = [&raw] { return static_cast<uint8_t>(raw.ReadByte()); };
    TableId = next();
    StartRow = next();
    StartColumn = next();
    EndRow = next();
    EndColumn = next();
    // Must come before the cells are read: it rejects an unknown type and sets width_, the size of
    // every slice below.
    SetDescriptor(next());
    // Both ends are inclusive, so rows 2 to 4 are three rows. An inverted range leaves Entries
    // empty; without this return the loops inside would read nothing and the outer one would never
    // end.
    if (EndRow < StartRow || EndColumn < StartColumn) return;
    while (data.HasData(width_)) {
        for (int r = 0; r <= EndRow - StartRow; ++r) {
            for (int c = 0; c <= EndColumn - StartColumn; ++c) {
                // The bytes are copied undecoded; the entry's own stream, made by streamCreator_,
                // interprets them later.
                std::vector<uint8_t> cell(width_, 0);
                raw.Read(cell);
                Entries.push_back(std::make_shared<PelagonTableEntry>(
                    StartRow + r, StartColumn + c, (*streamCreator_)(std::make_shared<IO::MemoryStream>(cell))));
            }
        }
    }
}

PelagonTable::PelagonTable(uint8_t dataType) { SetDescriptor(dataType); }

PelagonTable::PelagonTable(uint8_t dataType, IO::StreamFactory streamCreator)
    : streamCreator_(std::move(streamCreator)) {
    SetDescriptor(dataType);
}

void PelagonTable::SetDescriptor(uint8_t dataType) {
    // The check also guards the array index below: type 6 takes Widths[5], two bytes.
    if (dataType < 1 || dataType > 8) throw Exception(fmt::format("Data type {} not suported", dataType));
    dataType_ = dataType;
    width_ = Widths[dataType - 1];
}

void PelagonTable::WriteCell(IO::StreamBase& stream, const TableValue& value) const {
    switch (dataType_) {
        case 1:
        case 5: stream.WriteByte(As<uint8_t>(value)); break;
        case 2: stream.WriteUInt16(As<uint16_t>(value)); break;
        case 3: stream.WriteUInt32(As<uint32_t>(value)); break;
        case 4: stream.WriteUInt64(As<uint64_t>(value)); break;
        case 6: stream.WriteInt16(As<int16_t>(value)); break;
        case 7: stream.WriteInt32(As<int32_t>(value)); break;
        default: stream.WriteInt64(As<int64_t>(value)); break;
    }
}

void PelagonTable::WriteTableDataToStream(IO::StreamBase& stream, const std::vector<TableValue>& values) const {
    for (const uint8_t b : {TableId, StartRow, StartColumn, EndRow, EndColumn, dataType_}) stream.WriteByte(b);
    for (const auto& value : values) WriteCell(stream, value);
}

uint32_t PelagonTable::CalculateHash(const std::vector<TableValue>& values) const {
    if (!streamCreator_) throw InvalidOperationException("A table without a stream creator cannot hash its cells.");
    auto memory = std::make_shared<IO::MemoryStream>();
    // Cells pass through the creator's stream, so the hash covers them in the layout that stream
    // gives multi-byte values.
    const auto stream = (*streamCreator_)(memory);
    for (const auto& value : values) WriteCell(*stream, value);
    const auto crc = CRC32IntegrityStrategy().Calculate(memory->Buffer());
    // The first CRC byte is the lowest: 78 56 34 12 gives 0x12345678.
    return static_cast<uint32_t>(crc[0]) | static_cast<uint32_t>(crc[1]) << 8 | static_cast<uint32_t>(crc[2]) << 16 |
           static_cast<uint32_t>(crc[3]) << 24;
}

}  // namespace Varnok::Pelagon
