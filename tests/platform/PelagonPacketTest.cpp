// Received packets, parameter lookups and acknowledgements, the key tables,
// the builder's edge rules and table blocks.
#include <gtest/gtest.h>

#include <memory>

#include "core/Exceptions.hpp"
#include "core/io/LittleEndianStream.hpp"
#include "core/io/MemoryStream.hpp"
#include "platform/PelagonTestBytes.hpp"
#include "platform/protocol/PelagonKeys.hpp"
#include "platform/protocol/PelagonPacketBuilder.hpp"
#include "platform/protocol/PelagonSubKeys.hpp"
#include "platform/protocol/PelagonTable.hpp"

namespace {

using namespace Varnok;
using namespace Varnok::Pelagon;
using Varnok::Testing::Bytes;

// Passed to the lists, parameters and tables below so that multi-byte values go low byte first: a
// uint16_t of 0x0203 becomes 03 02 in the expected bytes.
const IO::StreamFactory LE(&IO::LittleEndianStream::Create);

// A packet as a device would send it, through the real take-in.
PelagonPacket Receive(const std::function<void(PelagonPacketBuilder&)>& fill) {
    // The builder makes the frame bytes and the framing packet parses them again, so these tests
    // cover both directions. fill must be done before Build takes the parameters.
    PelagonPacketBuilder builder;
    fill(builder);
    return PelagonPacket(PelagonFramingPacket::Create(builder.Build()));
}

TEST(PelagonPacket, AcknowledgementProductCodeAndIdentifiers) {
    const auto packet = Receive([](PelagonPacketBuilder& b) {
        b.RespondingTo = 0x12;
        b.ResponseCode = PelagonResponseCode::OK;
        b.Parameters.Add(PelagonCoreKey::ProductCode, uint32_t{0x700});
    });
    EXPECT_EQ(packet.ResponseTo, 0x12);
    EXPECT_TRUE(packet.IsAcknowledge());
    EXPECT_EQ(packet.ProductCode(), 0x700u);
    EXPECT_EQ(packet.Technology(), Devices::Model::DeviceTechnology::Pelagon);
    EXPECT_EQ(packet.Device_Type(), Devices::Model::DeviceType::Endpoint);

    const auto refused = Receive([](PelagonPacketBuilder& b) { b.ResponseCode = PelagonResponseCode::IntegrityError; });
    EXPECT_FALSE(refused.IsAcknowledge());

    EXPECT_EQ(Constants::ProductCodeToType(0xC0000), Devices::Model::DeviceType::Gateway);
    EXPECT_EQ(Constants::ProductCodeToTechnology(0x0E01), Devices::Model::DeviceTechnology::NembraTr3);
    EXPECT_EQ(Constants::ProductCodeToTechnology(0x0203), Devices::Model::DeviceTechnology::TeskarMox);

    // The identifier may come as text or as a number, and both give the same decimal string.
    EXPECT_EQ(
        Receive([](PelagonPacketBuilder& b) { b.Parameters.Add(PelagonCoreKey::DeviceIDString, "12345"); }).DeviceId,
        "12345");
    EXPECT_EQ(
        Receive([](PelagonPacketBuilder& b) { b.Parameters.Add(PelagonCoreKey::DeviceID, uint32_t{12345}); }).DeviceId,
        "12345");
}

TEST(PelagonPacket, AnInvalidFrameGivesNoParametersAndNoAcknowledge) {
    PelagonPacketBuilder builder;
    builder.Parameters.Add(PelagonCoreKey::ProductCode, uint32_t{0x700});
    auto bytes = builder.Build();
    // The last byte belongs to the CRC-32, so the payload with its product code stays as built and
    // the frame still has to count as invalid.
    bytes.back() ^= 0x80;
    const PelagonPacket packet(PelagonFramingPacket::Create(bytes));
    EXPECT_TRUE(packet.Parameters.empty());
    EXPECT_FALSE(packet.ProductCode());
    // ServerError stands for having no usable frame, whether the CRC failed or, as on the next
    // line, the framing packet is null.
    EXPECT_EQ(packet.ResponseCode, PelagonResponseCode::ServerError);
    EXPECT_EQ(PelagonPacket(std::shared_ptr<PelagonFramingPacket>()).ResponseCode, PelagonResponseCode::ServerError);
}

TEST(PelagonPacket, TheIndexerHandsOutTheValueFromItsStart) {
    const auto packet = Receive([](PelagonPacketBuilder& b) {
        b.Parameters.Add(PelagonCoreKey::FirmwareVersion, uint32_t{0x01020304})
            .Add(PelagonCoreKey::PacketID, uint16_t{1})
            .Add(PelagonCoreKey::PacketID, uint16_t{2});
    });
    EXPECT_EQ(packet.Parameters[PelagonCoreKey::FirmwareVersion]->ReadUInt32(), 0x01020304u);
    // A second reader sees the value, not end-of-data bytes.
    EXPECT_EQ(packet.Parameters[PelagonCoreKey::FirmwareVersion]->ReadUInt32(), 0x01020304u);
    // A key present twice has no one value.
    EXPECT_EQ(packet.Parameters[PelagonCoreKey::PacketID], nullptr);
    // ContainsKey is true where the indexer gives null, so null from the indexer can mean repeated
    // as well as absent.
    EXPECT_TRUE(packet.Parameters.ContainsKey(PelagonCoreKey::PacketID.Value()));
}

TEST(PelagonPacket, KeyAndDeferredAcknowledgements) {
    auto packet = Receive([](PelagonPacketBuilder& b) {
        // Acknowledgements are four bytes, key then status, low byte first. Key 0x17 comes first
        // with status 1 and again with status 0, and the later one counts. The last two bytes, AA
        // BB, are a key without its status and give no entry for 0xBBAA.
        b.Parameters
            .Add(PelagonCoreKey::KeyAcknowledge, Bytes{0x17, 0x00, 0x01, 0x00, 0x17, 0x00, 0x00, 0x00, 0xAA, 0xBB})
            .Add(PelagonCoreKey::DeferredAcknowledge, Bytes{0x01, 0x07, 0x0D, 0x07, 0x05, 0x00, 0x3C, 0x00});
    });
    const auto later = packet.Parameters.GetKeyAcknowledge(0x17);
    ASSERT_TRUE(later);
    EXPECT_EQ(later->Status, 0);
    EXPECT_FALSE(packet.Parameters.GetKeyAcknowledge(0xBBAA));
    // The deferred value holds four 16-bit numbers: 01 07 is the key 0x0701, 0D 07 the key to
    // poll, 0x070D, 05 00 the least wait and 3C 00 the longest, 60.
    const auto deferred = packet.Parameters.GetDeferredKeyAcknowledge(0x0701);
    ASSERT_TRUE(deferred);
    EXPECT_EQ(deferred->PollKey, 0x070D);
    EXPECT_EQ(deferred->MinWait, 5);
    EXPECT_EQ(deferred->MaxWait, 60);
    EXPECT_TRUE(deferred->IsFor(PelagonExtendedKey::ValveHostCommand));
}

TEST(PelagonPacket, SubKeysAreBuiltAndExtracted) {
    PelagonValueBuilderList list(LE);
    list.AddSubKey(0x0030, [](PelagonSubKeyValueBuilder& b) {
        b.Add(FlowTotalizerSubKey::ChannelID, uint8_t{0x10}).Add(FlowTotalizerSubKey::ValueFloat32, uint16_t{0x0203});
    });
    const auto& entry = *list.begin();
    // A sub-key takes an identifier byte, a length byte and its value: 3 bytes for ChannelID and 4
    // for ValueFloat32. The value's width follows the C++ type passed, here uint16_t, and not the
    // key.
    EXPECT_EQ(entry.Length, 7);
    EXPECT_EQ(WriteToArray(LE, entry.Value), (Bytes{0x01, 0x01, 0x10, 0x02, 0x02, 0x03, 0x02}));

    PelagonParameter parameter(LE);
    parameter.Length = 7;
    parameter.Data = LE(std::make_shared<IO::MemoryStream>(Bytes{0x01, 0x01, 0x10, 0x02, 0x02, 0x03, 0x02}));
    const auto subKeys = parameter.ExtractSubKeys();
    ASSERT_EQ(subKeys.size(), 2u);
    EXPECT_EQ(subKeys[FlowTotalizerSubKey::ValueFloat32]->ReadUInt16(), 0x0203);

    // Sub-key 1 claims five bytes and one follows. The exception is caught by hand because its Key
    // must be that sub-key's identifier, which EXPECT_THROW cannot check.
    PelagonParameter cut(LE);
    cut.Length = 3;
    cut.Data = LE(std::make_shared<IO::MemoryStream>(Bytes{0x01, 0x05, 0x10}));
    try {
        cut.ExtractSubKeys();
        FAIL();
    } catch (const ParameterLengthMismatchException& e) {
        EXPECT_EQ(e.Key, 1u);
    }
}

TEST(PelagonBuilder, EdgeRules) {
    PelagonPacketBuilder numbered;
    numbered.SequenceNumber = 5;
    numbered.Parameters.Add(PelagonCoreKey::ProductCode);
    // The sequence number travels as a parameter of its own ahead of the others: key 7, length 2,
    // value 5. ProductCode follows as key 4 with length 0. In the length word 0xA00E the low
    // twelve bits are 14, the ten payload bytes and the four of the CRC.
    EXPECT_EQ(numbered.Build(),
              Testing::WithCrc32({0xA5, 0x0F, 0x0E, 0xA0, 0x07, 0x00, 0x02, 0x00, 0x05, 0x00, 0x04, 0x00, 0x00, 0x00}));

    PelagonValueBuilderList list(LE);
    list.Add(PelagonCoreKey::DeviceIDString, "AB").Add(PelagonCoreKey::PacketID).Add(PelagonCoreKey::PacketID);
    // The string is written with a closing zero that counts in the length, so two letters make 3.
    EXPECT_EQ(list.begin()->Length, 3);
    EXPECT_EQ(WriteToArray(LE, list.begin()->Value), (Bytes{0x41, 0x42, 0x00}));
    EXPECT_EQ(list.size(), 3u);

    try {
        // The length field has 16 bits, so 65536 is the first size that does not fit. Add refuses
        // it without waiting for Build.
        list.Add(PelagonCoreKey::DebugOutput, Bytes(65536));
        FAIL();
    } catch (const ArgumentException& e) {
        EXPECT_EQ(e.ParamName(), "value");
    }

    // 4091 payload bytes + CRC-32 is 4095: the largest frame; one more is refused.
    PelagonPacketBuilder largest;
    // Key and length take four bytes ahead of the value, so 4087 value bytes make 4091 of payload.
    // Even the Null key without a value then adds four more.
    largest.Parameters.Add(PelagonCoreKey::DebugOutput, Bytes(4087));
    EXPECT_EQ(largest.Build().size(), 4u + 4095u);
    largest.Parameters.Add(PelagonCoreKey::Null);
    EXPECT_THROW(largest.Build(), InvalidOperationException);
    // A length of exactly 4096 does not fit 12 bits either.
    PelagonPacketBuilder oneOver;
    // 4088 + 4 + 4 is 4096, or 0x1000, whose low twelve bits are zero; unchecked it would go out
    // as a length of 0.
    oneOver.Parameters.Add(PelagonCoreKey::DebugOutput, Bytes(4088));
    EXPECT_THROW(oneOver.Build(), InvalidOperationException);

    PelagonPacketBuilder light;
    light.IsLight = true;
    light.Parameters.Add(PelagonExtendedKey::RunNetworkSession);
    EXPECT_THROW(light.Build(), ArgumentOutOfRangeException);
}

TEST(PelagonKeys, LookupsStayInTheirClass) {
    EXPECT_FALSE(PelagonCoreKey::From(uint16_t{0x01}));
    EXPECT_EQ(PelagonCoreKey::From(uint16_t{0xDA})->Value(), PelagonCoreKey::DeferredAcknowledge.Value());
    EXPECT_EQ(PelagonExtendedKey::From(uint16_t{0x040D})->Value(), 0x040D);
    // Names are matched letter for letter, including case, so the spelling in the table is part of
    // the lookup.
    EXPECT_EQ(PelagonExtendedKey::From("ConfiguratoinLogRead")->Value(), 0x040D);
    EXPECT_FALSE(PelagonExtendedKey::From("configuratoinlogread"));
    EXPECT_EQ(PelagonExtendedKey::PulseOutputConfiguration.Value(), 0x0045);
    EXPECT_FALSE(PelagonCoreKey::From(uint16_t{0x0100}));
    EXPECT_EQ(PelagonCoreKey::Rows.size(), 88u);
    EXPECT_EQ(PelagonExtendedKey::Rows.size(), 270u);

    const std::optional<PelagonCoreKey> absent;
    // An absent key neither equals nor differs from a number, so KeyDiffers is not the negation of
    // KeyEquals.
    EXPECT_FALSE(KeyEquals(absent, 5));
    EXPECT_FALSE(KeyDiffers(absent, 5));
    EXPECT_TRUE(*PelagonCoreKey::From(uint16_t{4}) == PelagonCoreKey::ProductCode);
    EXPECT_FALSE(PelagonExtendedKey::PulseOutputConfiguration == PelagonCoreKey::ThreeWireConfiguration);
    EXPECT_FALSE(static_cast<const PelagonKey&>(MbusReportSubKey::LinkType) == FlowTotalizerSubKey::ChannelID);
    EXPECT_EQ(std::hash<PelagonKey>()(PelagonCoreKey::ProductCode),
              std::hash<PelagonKey>()(*PelagonCoreKey::From("ProductCode")));
}

TEST(PelagonTables, BlocksHashesAndWrites) {
    // The header is the table number, two start bytes, the last row, the last column and the cell
    // type: rows 0 to 31 of one column, so a full block has 32 cells.
    const auto block = [](Bytes cells, uint8_t type = 1) {
        Bytes b{5, 0, 0, 31, 0, type};
        b.insert(b.end(), cells.begin(), cells.end());
        return b;
    };
    const auto read = [](const Bytes& bytes) {
        IO::LittleEndianStream s(std::make_shared<IO::MemoryStream>(bytes));
        return PelagonTable(s, LE);
    };
    EXPECT_EQ(read(block(Bytes(32, 1))).Entries.size(), 32u);
    // With ten of the 32 cells present, the rest are filled up with zeros.
    const auto partial = read(block(Bytes(10, 1)));
    ASSERT_EQ(partial.Entries.size(), 32u);
    EXPECT_EQ(partial.Entries[31]->Data()->ReadByte(), 0);
    // Twice the cells of the range start over: cell 32 is row 0 again.
    const auto twice = read(block(Bytes(64, 1)));
    ASSERT_EQ(twice.Entries.size(), 64u);
    EXPECT_EQ(twice.Entries[32]->Row(), 0);
    // With no cell data at all nothing is filled up and the table has no entries.
    EXPECT_TRUE(read(block({})).Entries.empty());
    try {
        read(block({}, 9));
        FAIL();
    } catch (const Exception& e) {
        EXPECT_STREQ(e.what(), "Data type 9 not suported");
    }
    EXPECT_EQ(read(Bytes{1, 0, 0, 0, 0, 2, 0x34, 0x12}).Entries[0]->Data()->ReadUInt16(), 0x1234);

    // The hash is the CRC-32 of the cells' bytes, here of 61 62 63. For type 2 each cell counts as
    // two bytes, so three cells are hashed as six.
    EXPECT_EQ(PelagonTable(1, LE).CalculateHash({uint8_t{0x61}, uint8_t{0x62}, uint8_t{0x63}}), 0x352441C2u);
    const Bytes sixBytes{0x61, 0, 0x62, 0, 0x63, 0};
    EXPECT_EQ(PelagonTable(2, LE).CalculateHash({uint16_t{0x61}, uint16_t{0x62}, uint16_t{0x63}}),
              Testing::ReferenceCrc32(sixBytes));
    // The value's type must be that of the table; a uint16_t of 1 is not narrowed though it would
    // fit.
    EXPECT_THROW(PelagonTable(1, LE).CalculateHash({uint16_t{1}}), InvalidCastException);

    auto memory = std::make_shared<IO::MemoryStream>();
    IO::LittleEndianStream out(memory);
    PelagonTable(6, LE).WriteTableDataToStream(out, {int16_t{-1}, int16_t{2}});
    EXPECT_EQ(memory->ToArray(), (Bytes{0, 0, 0, 0, 0, 6, 0xFF, 0xFF, 0x02, 0x00}));
}

TEST(PelagonTables, EachCellTypeHasItsWidth) {
    struct Case {
        uint8_t Type;
        std::size_t Width;
        TableValue Value;
    };
    // Each value is made of the bytes 1, 2, 3 and so on from its low end, so it encodes to the
    // start of the counting block built below.
    const Case cases[] = {
        {3, 4, uint32_t{0x04030201}}, {4, 8, uint64_t{0x0807060504030201}}, {5, 1, uint8_t{0x01}},
        {6, 2, int16_t{0x0201}},      {7, 4, int32_t{0x04030201}},          {8, 8, int64_t{0x0807060504030201}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.Type));
        // One row of two cells: the second starts one width in.
        Bytes block{1, 0, 0, 0, 1, c.Type};
        for (std::size_t i = 0; i < 2 * c.Width; ++i) block.push_back(static_cast<uint8_t>(i + 1));
        IO::LittleEndianStream in(std::make_shared<IO::MemoryStream>(block));
        const PelagonTable table(in, LE);
        ASSERT_EQ(table.Entries.size(), 2u);
        // For width 4 the second cell starts with byte 5. Each entry's stream holds its own cell
        // and ends there.
        EXPECT_EQ(table.Entries[1]->Data()->ReadByte(), c.Width + 1);
        EXPECT_EQ(table.Entries[0]->Data()->BaseStream().Length(), static_cast<int64_t>(c.Width));

        auto memory = std::make_shared<IO::MemoryStream>();
        IO::LittleEndianStream out(memory);
        PelagonTable(c.Type, LE).WriteTableDataToStream(out, {c.Value});
        Bytes written{0, 0, 0, 0, 0, c.Type};
        written.insert(written.end(), block.begin() + 6, block.begin() + 6 + static_cast<std::ptrdiff_t>(c.Width));
        EXPECT_EQ(memory->ToArray(), written);
    }
}

}  // namespace
