/*
 * Reads and writes the list of screens a meter shows. For a read, the range given to the
 * constructor goes out as a table command, and the reply is decoded into screen ids that can be
 * turned into names. For a write, the caller sets flags in the map from Screens(), and
 * AppendProgramBuilder sends the flagged ids as a full table. The two directions are separate: ids
 * that were read do not set any flags, so the caller must do that before writing.
 */
#include "programming/model/KavloScreensModel.hpp"

#include "core/io/MemoryStream.hpp"
#include "core/text/StringExtensions.hpp"
#include "platform/protocol/PelagonTable.hpp"
#include "programming/model/KavloProgrammingModel.hpp"

namespace Varnok::Ostrel::Domain::Model::Pelagon {

using Varnok::Pelagon::PelagonExtendedKey;
using Varnok::Pelagon::PelagonPacketBuilder;
using Varnok::Pelagon::PelagonTable;
using Varnok::Pelagon::TableValue;

namespace {

constexpr std::size_t ScreenRows = 32;
constexpr std::uint8_t UnusedRow = 0xFF;

}  // namespace

// Only keeps the range for AppendReadBuilder; the model is not valid until a reply has been
// decoded.
KavloScreensModel::KavloScreensModel(std::uint8_t tableId, std::uint8_t startRow, std::uint8_t startCol,
                                     std::uint8_t endRow, std::uint8_t endCol)
    : PelagonData(Key), tableId(tableId), startRow(startRow), startCol(startCol), endRow(endRow), endCol(endCol) {}

// ConstructFrom is called in this body, after the base and the members are set up, so a virtual
// call made from it reaches this class's ProcessParameter.
KavloScreensModel::KavloScreensModel(const PacketPtr& packet) : PelagonData(Key) { ConstructFrom(packet); }

KavloScreensModel::KavloScreensModel(const ParameterPtr& parameter) : PelagonData(Key) { ConstructFrom(parameter); }

const std::map<std::uint8_t, std::string>& KavloScreensModel::ScreenValueNames() {
    static const std::map<std::uint8_t, std::string> names{
        {1, "All Segments On"},
        {5, "9 Digit Totalization"},
        {7, "6 Digit Totalization"},
        {8, "Rate Of Flow"},
        {9, "Pressure"},
        {10, "Temperature"},
        {11, "Alarm Code and Operating Mode"},
        {12, "Check Sum"},
        {14, "Firmware Version"},
        {17, "Last Program Date"},
        {19, "Reverse Flow Total"},
        {24, "Communication Status"},
    };
    return names;
}

// Built by turning ScreenValueNames round. The texts must stay unique, since emplace would drop
// the second of two equal ones.
const std::map<std::string, std::uint8_t>& KavloScreensModel::ScreenNamesValue() {
    static const auto names = [] {
        std::map<std::string, std::uint8_t> table;
        for (const auto& [id, name] : ScreenValueNames()) table.emplace(name, id);
        return table;
    }();
    return names;
}

std::string KavloScreensModel::HumanizeScreens(std::uint8_t id) {
    // 0 is handled apart from the name table, so Screens() does not offer "off" as a screen.
    if (id == 0) return "Display Screen Off";
    const auto& names = ScreenValueNames();
    const auto it = names.find(id);
    return it != names.end() ? it->second : std::string();
}

const std::string& KavloScreensModel::ScreenNames() {
    if (!screenNames_.empty()) return screenNames_;
    std::vector<std::string> names;
    // Ids without a text are left out: 8, 99, 9 gives "Rate Of Flow, Pressure".
    for (const auto id : screenValues_)
        if (auto name = HumanizeScreens(id); !name.empty()) names.push_back(std::move(name));
    screenNames_ = StringExtensions::DelimitStrings(names, ", ");
    return screenNames_;
}

// Built on first use and returned by reference, so the flags a caller sets are the ones
// AppendProgramBuilder later sees.
std::map<std::uint8_t, KavloScreensModel::ScreenEntry>& KavloScreensModel::Screens() {
    if (!screens_) {
        screens_.emplace();
        for (const auto& [id, name] : ScreenValueNames()) screens_->emplace(id, ScreenEntry(name, false, id));
    }
    return *screens_;
}

bool KavloScreensModel::AppendReadBuilder(PelagonPacketBuilder& builder, Options) {
    const std::vector<std::uint8_t> range{tableId, startRow, startCol, endRow, endCol};
    // The range is captured by value, so the writer does not depend on this model still existing
    // when it runs.
    builder.Parameters.Add(PelagonExtendedKey::TableReadCommand.Value(),
                           [range](IO::StreamBase& stream) { stream.Write(range); });
    // An earlier reply no longer counts; the flag comes back once the new one has been decoded.
    isValid_ = false;
    builder.Parameters.Add(Key);
    return true;
}

void KavloScreensModel::ProcessParameter(const ParameterPtr& parameter) {
    if (parameter) {
        // No value reads as an empty one, which the table decoder refuses.
        const auto data =
            parameter->Data ? parameter->Data : parameter->StreamCreator(std::make_shared<IO::MemoryStream>());
        // The stream may have been read before, so decoding starts from its beginning.
        data->SeekToBeginning();
        const PelagonTable table(*data, parameter->StreamCreator);
        for (const auto& entry : table.Entries) {
            const auto id = static_cast<std::uint8_t>(entry->Data()->ReadByte());
            // 0 ends the list: rows 7, 8, 0, 9 give 7 and 8.
            if (id == 0) break;
            screenValues_.push_back(id);
        }
        // Reached only if the whole table was decoded, as an exception above skips it.
        isValid_ = true;
    }
    PelagonData::ProcessParameter(parameter);
}

bool KavloScreensModel::AppendProgramBuilder(PelagonPacketBuilder& builder, Options) {
    std::vector<TableValue> values;
    // The map is ordered by id, so the rows go out in ascending id order, not in the order the
    // flags were set. The rest is padded: three shown screens leave 29 unused rows.
    for (const auto& [id, screen] : Screens())
        if (screen.Value) values.emplace_back(screen.Key);
    while (values.size() < ScreenRows) values.emplace_back(UnusedRow);
    auto table = std::make_shared<PelagonTable>(1, builder.StreamCreator());
    table->TableId = KavloProgrammingModel::ScreenTableKey;
    table->StartRow = 0;
    table->StartColumn = 0;
    table->EndRow = ScreenRows - 1;
    table->EndColumn = 0;
    // The writer holds the table by shared pointer and its own copy of the values, so both outlive
    // this call.
    builder.Parameters.Add(PelagonExtendedKey::TableWriteResponse.Value(),
                           [table, values](IO::StreamBase& stream) { table->WriteTableDataToStream(stream, values); });
    return true;
}

}  // namespace Varnok::Ostrel::Domain::Model::Pelagon
