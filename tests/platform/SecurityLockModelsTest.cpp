// The security-lock models and the meter-id table.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/io/BigEndianStream.hpp"
#include "platform/model/SecurityLockModels.hpp"
#include "sim/platform/KeyModelPackets.hpp"

using namespace Varnok;
using namespace Varnok::Pelagon;
using namespace Varnok::Pelagon::Model;
using Bytes = std::vector<uint8_t>;

namespace {

// A received packet of the given byte order with one raw value per entry.
std::shared_ptr<PelagonPacket> Packet(bool bigEndian, const std::vector<std::pair<uint16_t, Bytes>>& entries) {
    // The builder's default order is little-endian, so a stream creator is set only for the other
    // case. Value bytes are written raw either way; the order matters when a model decodes them.
    PelagonPacketBuilder builder;
    if (bigEndian) builder.SetStreamCreator(IO::StreamFactory(&IO::BigEndianStream::Create));
    // Entries keep their order and repeated keys are not merged, which the first-value and
    // last-value checks rely on. The size is narrowed to 16 bits, so a value must stay below 65536
    // bytes.
    for (const auto& [key, value] : entries)
        builder.Parameters.Add(
            key, [value](IO::StreamBase& s) { s.Write(value); }, static_cast<uint16_t>(value.size()));
    // Building the frame and parsing it again gives the models a packet that went through the
    // receive path.
    return std::make_shared<PelagonPacket>(PelagonFramingPacket::Create(builder.Build()));
}

// The packet is a temporary that ends with this statement; the returned shared pointer keeps the
// entry alive for the caller.
std::shared_ptr<const PelagonParameter> Parameter(bool bigEndian, uint16_t key, const Bytes& value) {
    return Packet(bigEndian, {{key, value}})->Parameters.at(0);
}

constexpr uint16_t LockedKeys = 0x100C;
constexpr uint16_t LockedTables = 0x100D;
constexpr uint16_t MeterIds = 0x0204;

// One 19-byte meter-id entry; the serial number is padded to 16 bytes with fill.
Bytes Entry(uint8_t dials, uint8_t mField, std::string serial, uint8_t tech, uint8_t fill = 0x00) {
    // Resizing also cuts a longer serial, so the entry is 1 + 1 + 16 + 1 = 19 bytes for any input.
    serial.resize(16, static_cast<char>(fill));
    Bytes entry{dials, mField};
    entry.insert(entry.end(), serial.begin(), serial.end());
    entry.push_back(tech);
    return entry;
}

// Lets a test put the two index bytes in front of whole or cut entries.
Bytes Concat(std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const auto& part : parts) out.insert(out.end(), part.begin(), part.end());
    return out;
}

}  // namespace

// The first two rows hold the same bytes. Read big-endian they give 0x1A05 and 0x0043 once 0x0000
// and 0xFFFF are dropped; read little-endian they give 0x051A and 0x4300, which match neither
// lock. Alarms depend on 0x1A05 and encoder digits on 0x0043. The fourth row shows that duplicates
// survive the sorting.
TEST(SecurityLockedKeysModel, DecodesKeysInTheFramesOrderSortedWithoutFill) {
    const struct {
        bool bigEndian;
        Bytes value;
        std::vector<uint16_t> keys;
        bool alarms, digits;
    } cases[] = {
        {true, {0x1A, 0x05, 0x00, 0x00, 0xFF, 0xFF, 0x00, 0x43}, {0x0043, 0x1A05}, true, true},
        {false, {0x1A, 0x05, 0x00, 0x00, 0xFF, 0xFF, 0x00, 0x43}, {0x051A, 0x4300}, false, false},
        {false, {0x05, 0x1A, 0x43, 0x00, 0x05}, {0x0043, 0x1A05}, true, true},  // the odd fifth byte is ignored
        {false, {0x05, 0x1A, 0x01, 0x00, 0x05, 0x1A}, {0x0001, 0x1A05, 0x1A05}, true, false},
        {false, {}, {}, false, false},
    };
    for (const auto& c : cases) {
        const SecurityLockedKeysModel model(Parameter(c.bigEndian, LockedKeys, c.value));
        EXPECT_EQ(model.LockedKeys, c.keys) << testing::PrintToString(c.value);
        EXPECT_EQ(model.AreAlarmsLocked(), c.alarms);
        EXPECT_EQ(model.DigitsFromEncoderLocked(), c.digits);
        EXPECT_EQ(model.IsLocked(PelagonExtendedKey::AlarmDriverConfiguration), c.alarms);
        ASSERT_TRUE(model.Parameter);
        // The empty row may have no data stream, so the position is checked only where there is
        // one.
        if (model.Parameter->HasData()) {
            EXPECT_EQ(model.Parameter->Data->BaseStream().Position(), 0);
        }
    }
    EXPECT_FALSE(SecurityLockedKeysModel().AreAlarmsLocked());
}

TEST(SecurityLockModels, ProcessTakesTheLastValueAndIgnoresOtherKeys) {
    const auto packet = Packet(
        false,
        {{LockedKeys, {0x05, 0x1A}}, {LockedTables, {0x05}}, {LockedKeys, {0x43, 0x00}}, {LockedTables, {0x02, 0xFF}}});
    // The packet constructor decodes the first value of the key ...
    SecurityLockedKeysModel keys(packet);
    EXPECT_EQ(keys.LockedKeys, (std::vector<uint16_t>{0x1A05}));
    EXPECT_EQ(keys.Packet, packet);
    SecurityLockedTablesModel tables(packet);
    EXPECT_EQ(tables.AreScreensLocked(), true);
    // ... Process every one, so the last wins.
    keys.Process(packet);
    // The second value replaces the first instead of adding to it: 0x1A05 is gone.
    EXPECT_EQ(keys.LockedKeys, (std::vector<uint16_t>{0x0043}));
    tables.Process(packet);
    EXPECT_EQ(tables.LockedTables, (std::vector<uint8_t>{2}));
    // Table 5 decides the screen lock. The first value held it, the last holds only 2 after its
    // 0xFF fill is dropped.
    EXPECT_EQ(tables.AreScreensLocked(), false);

    // A parameter of another key changes nothing, not even Parameter.
    SecurityLockedKeysModel other(Parameter(false, LockedTables, {0x05, 0x1A}));
    // The bytes would decode to 0x1A05 if the key were not checked first.
    EXPECT_TRUE(other.LockedKeys.empty());
    EXPECT_FALSE(other.Parameter);
    SecurityLockedTablesModel otherTables(Parameter(false, LockedKeys, {0x05}));
    // The table list is optional, so a foreign key leaves it unset, not empty.
    EXPECT_FALSE(otherTables.LockedTables);
    EXPECT_FALSE(otherTables.Parameter);
}

TEST(SecurityLockedTablesModel, DropsOnlyFillAndSorts) {
    SecurityLockedTablesModel model;
    EXPECT_FALSE(model.AreScreensLocked());
    model = SecurityLockedTablesModel(Parameter(false, LockedTables, {0x05, 0xFF, 0x00}));
    // Unlike the locked keys, where 0x0000 counts as fill, table 0 is a real entry and stays; only
    // 0xFF is dropped.
    EXPECT_EQ(model.LockedTables, (std::vector<uint8_t>{0, 5}));
    EXPECT_EQ(model.AreScreensLocked(), true);
    // An empty value is a list with nothing locked, not an absent one.
    const SecurityLockedTablesModel empty(Parameter(false, LockedTables, {}));
    EXPECT_EQ(empty.LockedTables, std::vector<uint8_t>{});
    EXPECT_EQ(empty.AreScreensLocked(), false);
}

TEST(MeterIdTableModel, DecodesEntriesUpToTheActiveIndex) {
    const auto first = Entry(6, 8, "12345678", 1);
    const auto second = Entry(8, 10, "ABCDEFGH", 3, 0xFF);
    // The index bytes 01 00 select entry 1, so two entries are read and the accessors below answer
    // from the second one.
    MeterIdTableModel model(Parameter(false, MeterIds, Concat({{0x01, 0x00}, first, second})));
    EXPECT_EQ(model.ActiveIndex, 1);
    ASSERT_EQ(model.MeterIdTable.size(), 2u);
    // The explicit length keeps the padding zeros in the expected text, which would otherwise end
    // at the first of them.
    EXPECT_EQ(model.MeterIdTable[0].SerialNumber, std::string("12345678\0\0\0\0\0\0\0\0", 16));
    EXPECT_EQ(model.DialCount(), 8);
    EXPECT_EQ(model.MFieldSize(), 10);
    EXPECT_EQ(model.MeterTech(), 3);
    // Fill bytes stay part of the text (0xFF is no ASCII: '?').
    EXPECT_EQ(model.SerialNumber(), "ABCDEFGH????????");
    EXPECT_EQ(model.Parameter->Data->BaseStream().Position(), 0);

    // Big-endian index; an index past the entries read.
    const MeterIdTableModel big(Parameter(true, MeterIds, Concat({{0x00, 0x00}, first, second})));
    EXPECT_EQ(big.ActiveIndex, 0);
    // Index 0 needs one entry, so the second is left unread although the value holds it whole.
    ASSERT_EQ(big.MeterIdTable.size(), 1u);
    EXPECT_EQ(big.DialCount(), 6);
}

// The index is a signed 16-bit number: FF FF is -1 and 00 80 is -32768. An empty value must give a
// negative index as well. In all these cases no entry is read, even if one follows.
TEST(MeterIdTableModel, NoActiveEntryGivesNoValues) {
    const auto entry = Entry(6, 8, "12345678", 1);
    for (const Bytes& value : {Concat({{0xFF, 0xFF}, entry}), Bytes{}, Bytes{0x00, 0x80}}) {
        const MeterIdTableModel model(Parameter(false, MeterIds, value));
        EXPECT_LT(model.ActiveIndex, 0) << testing::PrintToString(value);
        EXPECT_TRUE(model.MeterIdTable.empty());
        EXPECT_FALSE(model.DialCount());
        EXPECT_FALSE(model.MFieldSize());
        EXPECT_FALSE(model.MeterTech());
        EXPECT_FALSE(model.SerialNumber());
        if (model.Parameter->HasData()) {
            EXPECT_EQ(model.Parameter->Data->BaseStream().Position(), 0);
        }
    }
    const MeterIdTableModel none;
    // A default model has index 0, not a negative one, so the accessors must also check that the
    // table holds that entry.
    EXPECT_EQ(none.ActiveIndex, 0);
    EXPECT_FALSE(none.SerialNumber());
}

// The count is bounded by the entries the value holds whole, and a later
// value replaces the list: neither filler entries nor stale ones are shown.
TEST(MeterIdTableModel, EntryCountIsBoundedByTheValueAndALaterValueReplaces) {
    const auto entry = Entry(6, 8, "12345678", 1);
    // FF 7F is 32767, which would call for 32768 entries, but the 19 bytes after the index hold
    // just one. The index is kept as sent, and since it points past the list there is no serial
    // number.
    MeterIdTableModel model(Parameter(false, MeterIds, Concat({{0xFF, 0x7F}, entry})));
    EXPECT_EQ(model.ActiveIndex, 32767);
    EXPECT_EQ(model.MeterIdTable.size(), 1u);
    EXPECT_FALSE(model.SerialNumber());

    // A cut second entry is not read.
    model.ProcessParameters({Parameter(false, MeterIds, Concat({{0x01, 0x00}, entry, {9, 9, '7'}}))});
    EXPECT_EQ(model.MeterIdTable.size(), 1u);
    // Index 1 asks for the second entry, of which only 3 of 19 bytes are there. The accessor gives
    // nothing instead of falling back to entry 0.
    EXPECT_FALSE(model.DialCount());

    model.ProcessParameters({Parameter(false, MeterIds, Concat({{0x00, 0x00}, Entry(4, 6, "X", 2)}))});
    ASSERT_EQ(model.MeterIdTable.size(), 1u);
    // The count stays at one, so the dial count tells the lists apart: 4 comes from the new entry,
    // 6 would be the stale one.
    EXPECT_EQ(model.DialCount(), 4);

    model.ProcessParameters({Parameter(false, MeterIds, {0xFF, 0xFF})});
    // A negative index clears the entries left by the value before it.
    EXPECT_TRUE(model.MeterIdTable.empty());
}
