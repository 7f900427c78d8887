#pragma once
// Table blocks: a header (TableId, StartRow, StartColumn, EndRow, EndColumn,
// DataType) and cells row by row, every cell one fixed-width integer type.
#include <cstdint>
#include <memory>
#include <optional>
#include <variant>
#include <vector>

#include "core/io/StreamBase.hpp"

namespace Varnok::Pelagon {

// A cell value: its type must be exactly the table's cell type (type 5 takes uint8_t).
using TableValue = std::variant<uint8_t, uint16_t, uint32_t, uint64_t, int16_t, int32_t, int64_t>;

class ITableEntry {
public:
    virtual ~ITableEntry() = default;
    virtual int32_t Column() const = 0;
    virtual int32_t Row() const = 0;
    virtual const std::shared_ptr<IO::StreamBase>& Data() const = 0;
};

class PelagonTableEntry final : public ITableEntry {
public:
    PelagonTableEntry(int32_t row, int32_t column, std::shared_ptr<IO::StreamBase> data)
        : row_(row), column_(column), data_(std::move(data)) {}
    int32_t Column() const override { return column_; }
    int32_t Row() const override { return row_; }
    const std::shared_ptr<IO::StreamBase>& Data() const override { return data_; }

private:
    int32_t row_;
    int32_t column_;
    std::shared_ptr<IO::StreamBase> data_;
};

class ITable {
public:
    virtual ~ITable() = default;
    uint8_t TableId = 0;
    uint8_t StartRow = 0;
    uint8_t StartColumn = 0;
    uint8_t EndRow = 0;
    uint8_t EndColumn = 0;
    std::vector<std::shared_ptr<ITableEntry>> Entries;
    virtual uint8_t DataType() const = 0;
    virtual void SetDataType(uint8_t dataType) = 0;
    virtual uint32_t CalculateHash(const std::vector<TableValue>& values) const = 0;
    virtual void WriteTableDataToStream(IO::StreamBase& stream, const std::vector<TableValue>& values) const = 0;
};

class PelagonTable final : public ITable {
public:
    // A block read from data; a cell type outside 1-8 fails with "Data type {0} not suported".
    PelagonTable(IO::StreamBase& data, IO::StreamFactory streamCreator);
    explicit PelagonTable(uint8_t dataType = 1);
    PelagonTable(uint8_t dataType, IO::StreamFactory streamCreator);

    uint8_t DataType() const override { return dataType_; }
    void SetDataType(uint8_t dataType) override { SetDescriptor(dataType); }
    void SetDescriptor(uint8_t dataType);

    // The CRC-32 of the values as cells, without header. Needs the stream creator.
    uint32_t CalculateHash(const std::vector<TableValue>& values) const override;
    // The header from the table's own fields, then every value (a value of
    // another type than the cells': InvalidCastException).
    void WriteTableDataToStream(IO::StreamBase& stream, const std::vector<TableValue>& values) const override;

private:
    void WriteCell(IO::StreamBase& stream, const TableValue& value) const;

    uint8_t dataType_ = 1;
    uint8_t width_ = 1;
    std::optional<IO::StreamFactory> streamCreator_;
};

struct PelagonTableHash {
    uint8_t TableId = 0;
    uint32_t Hash = 0;
    explicit PelagonTableHash(IO::StreamBase& stream) : TableId(stream.ReadByte()), Hash(stream.ReadUInt32()) {}
};

}  // namespace Varnok::Pelagon
