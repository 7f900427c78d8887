// The display-screen table as a per-key model: its read request, the decode
// of a table reply, the screens offered and the table written back.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/ByteArrayExtensions.hpp"
#include "core/text/StringExtensions.hpp"
#include "platform/protocol/PelagonPacketBuilder.hpp"
#include "programming/model/KavloProgrammingModel.hpp"
#include "programming/model/KavloScreensModel.hpp"
#include "sim/platform/KeyModelPackets.hpp"

using namespace Varnok;
using namespace Varnok::Ostrel::Domain::Model::Pelagon;
using Bytes = std::vector<uint8_t>;
using Varnok::Pelagon::PelagonPacketBuilder;

namespace {

// A table reply: table 5, rows 0 to 31 of column 0, one byte a cell.
Bytes TableReply(const Bytes& rows) {
    // The first five bytes repeat the request's range as table, first row, first column, last row,
    // last column; the sixth is the data type, which the decoder checks. The header announces 32
    // rows even when a case passes fewer, so short row lists are decoded too.
    Bytes value{0x05, 0x00, 0x00, 0x1F, 0x00, 0x01};
    value.insert(value.end(), rows.begin(), rows.end());
    return value;
}

void AddRaw(PelagonPacketBuilder& builder, uint16_t key, const Bytes& value) {
    // The value is captured by copy because the builder keeps the writer and runs it later, when
    // the caller's temporary vector is gone. The length is passed separately and has to match what
    // the writer puts out.
    builder.Parameters.Add(
        key, [value](IO::StreamBase& s) { s.Write(value); }, static_cast<uint16_t>(value.size()));
}

std::string Hex(const Bytes& bytes) { return ByteArrayExtensions::ToHexString(bytes); }

std::string Repeat(const char* hex, int count) {
    std::string text;
    for (int i = 0; i < count; ++i) text += std::string(" ") + hex;
    return text;
}

// The entries the builder holds: key, then the value's bytes.
std::vector<std::string> EntriesOf(const PelagonPacketBuilder& builder) {
    std::vector<std::string> entries;
    for (const auto& entry : builder.Parameters) {
        // An entry without a writer counts as an empty value, which is how the bare reply key
        // comes out as "0E02:". Running the writer here also checks the declared length against
        // the bytes really written.
        const auto value = entry.Value ? Varnok::Pelagon::WriteToArray(builder.StreamCreator(), entry.Value) : Bytes{};
        EXPECT_EQ(entry.Length, value.size());
        entries.push_back(fmt::format("{:04X}:{}", entry.KeyValue, Hex(value)));
    }
    return entries;
}

}  // namespace

TEST(KavloScreensModel, AsksForTheRangeAndItsReply) {
    KavloScreensModel model(KavloProgrammingModel::ScreenTableKey, 0, 0, 31, 0);
    PelagonPacketBuilder builder;
    // The read takes two entries: the request key with the range as its value, then the reply key
    // with no value. The model's own key is the reply's, 0x0E02, since that is what it later
    // decodes.
    EXPECT_TRUE(model.AppendReadBuilder(builder));
    EXPECT_EQ(EntriesOf(builder), (std::vector<std::string>{"0E01:05 00 00 1F 00", "0E02:"}));
    EXPECT_FALSE(model.IsValid());
    EXPECT_EQ(model.Key.Value(), 0x0E02);
}

TEST(KavloScreensModel, DecodesTheScreenIdsUpToTheFirstZero) {
    struct Case {
        Bytes Rows;
        std::vector<uint8_t> Values;
        std::string Names;
    };
    // A zero ends the list, so {5, 8, 0, 9} gives 5 and 8, and a leading zero gives none. Ids
    // without a text, such as 2 and 255, stay in the values but are skipped in the names, leaving
    // no stray separator. A table with no ids is still a valid reply.
    const std::vector<Case> cases{
        {{5, 8, 0, 9}, {5, 8}, "9 Digit Totalization, Rate Of Flow"},
        {{5, 255, 8}, {5, 255, 8}, "9 Digit Totalization, Rate Of Flow"},
        {{0, 5, 8}, {}, ""},
        {{2, 24, 12}, {2, 24, 12}, "Communication Status, Check Sum"},
        {{}, {}, ""},
    };
    for (const auto& c : cases) {
        KavloScreensModel model(Testing::ReceivedParameter(0x0E02, TableReply(c.Rows)));
        EXPECT_EQ(model.ScreenValues(), c.Values) << Hex(c.Rows);
        EXPECT_EQ(model.ScreenNames(), c.Names) << Hex(c.Rows);
        EXPECT_TRUE(model.IsValid()) << Hex(c.Rows);
    }
}

TEST(KavloScreensModel, KeepsWhatItReadAndItsNamesOnceBuilt) {
    // Two replies under one key: building from a packet decodes the first and leaves out the 9 of
    // the second, while ProcessParameters below appends what it is given.
    const auto packet = Testing::ReceivedPacket([](PelagonPacketBuilder& b) {
        AddRaw(b, 0x0E02, TableReply({5, 8}));
        AddRaw(b, 0x0E02, TableReply({9}));
    });
    KavloScreensModel model(packet);
    EXPECT_EQ(model.ScreenValues(), (std::vector<uint8_t>{5, 8}));
    EXPECT_EQ(model.Packet, packet);
    EXPECT_EQ(model.ScreenNames(), "9 Digit Totalization, Rate Of Flow");

    // A second reply appends; the names stay as first built.
    model.ProcessParameters(
        std::vector<KavloScreensModel::ParameterPtr>{Testing::ReceivedParameter(0x0E02, TableReply({9}))});
    EXPECT_EQ(model.ScreenValues(), (std::vector<uint8_t>{5, 8, 9}));
    EXPECT_EQ(model.ScreenNames(), "9 Digit Totalization, Rate Of Flow");

    // Empty names are built again on the next read.
    KavloScreensModel empty(Testing::ReceivedParameter(0x0E02, TableReply({0})));
    EXPECT_EQ(empty.ScreenNames(), "");
    empty.ProcessParameters(
        std::vector<KavloScreensModel::ParameterPtr>{Testing::ReceivedParameter(0x0E02, TableReply({9}))});
    EXPECT_EQ(empty.ScreenNames(), "Pressure");
}

TEST(KavloScreensModel, AValueThatIsNoTableFailsAndChangesNothing) {
    KavloScreensModel model(Testing::ReceivedParameter(0x0E02, TableReply({5})));
    // The first value has data type 9 in its sixth byte; the empty one has no type byte and is
    // reported as type 255. Both are refused without touching the ids, so the 5 read earlier and
    // the valid state survive.
    for (const Bytes& bad : {Bytes{0x05, 0x00, 0x00, 0x1F, 0x00, 0x09, 0x08}, Bytes{}}) {
        try {
            model.ProcessParameters(
                std::vector<KavloScreensModel::ParameterPtr>{Testing::ReceivedParameter(0x0E02, bad)});
            ADD_FAILURE() << Hex(bad);
        } catch (const Exception& error) {
            EXPECT_EQ(std::string(error.what()),
                      bad.empty() ? "Data type 255 not suported" : "Data type 9 not suported");
        }
        EXPECT_EQ(model.ScreenValues(), (std::vector<uint8_t>{5}));
        EXPECT_TRUE(model.IsValid());
    }

    // A packet without a table reply leaves the model empty and not valid.
    const KavloScreensModel none(Testing::ReceivedPacket([](PelagonPacketBuilder& b) {
        AddRaw(b, 0x0E01, {0x05, 0x00, 0x00, 0x1F, 0x00});
    }));
    EXPECT_TRUE(none.ScreenValues().empty());
    EXPECT_FALSE(none.IsValid());
}

TEST(KavloScreensModel, TextsOfTheScreenIds) {
    std::string text;
    for (int id = 0; id <= 25; ++id) text += fmt::format("{}={};", id, KavloScreensModel::HumanizeScreens(id));
    EXPECT_EQ(text,
              "0=Display Screen Off;1=All Segments On;2=;3=;4=;5=9 Digit Totalization;6=;7=6 Digit Totalization;"
              "8=Rate Of Flow;9=Pressure;10=Temperature;11=Alarm Code and Operating Mode;12=Check Sum;13=;"
              "14=Firmware Version;15=;16=;17=Last Program Date;18=;19=Reverse Flow Total;20=;21=;22=;23=;"
              "24=Communication Status;25=;");
    // Equal sizes together with the lookup below make the two maps exact inverses: two ids sharing
    // one text would leave the name map smaller.
    EXPECT_EQ(KavloScreensModel::ScreenNamesValue().size(), KavloScreensModel::ScreenValueNames().size());
    for (const auto& [id, name] : KavloScreensModel::ScreenValueNames())
        EXPECT_EQ(KavloScreensModel::ScreenNamesValue().at(name), id);
}

TEST(KavloScreensModel, WritesTheShownScreensAsTheScreenTable) {
    struct Case {
        std::vector<uint8_t> SwitchedOn;
        std::string Value;
    };
    const std::string header = "05 00 00 1F 00 01";
    // The ids go out in ascending order whatever order they were switched on in, and FF fills the
    // table up to 32 rows: two ids leave 30 fillers, five leave 27. With nothing switched on, a
    // table of 32 fillers is still written.
    const std::vector<Case> cases{
        {{8, 1}, header + " 01 08" + Repeat("FF", 30)},
        {{1, 8}, header + " 01 08" + Repeat("FF", 30)},
        {{}, header + Repeat("FF", 32)},
        {{24, 12, 5, 1, 19}, header + " 01 05 0C 13 18" + Repeat("FF", 27)},
    };
    for (const auto& c : cases) {
        KavloScreensModel model(Testing::ReceivedParameter(0x0E02, TableReply({9, 10})));
        // The reference is needed so that the switches set below reach the model. They start off
        // although the reply held 9 and 10, so the written table follows the switches and not what
        // was read.
        auto& screens = model.Screens();
        ASSERT_EQ(screens.size(), 12u);
        for (const auto& [id, screen] : screens) {
            EXPECT_FALSE(screen.Value) << int(id);
            EXPECT_EQ(screen.Key, id);
            EXPECT_EQ(screen.Name, KavloScreensModel::HumanizeScreens(id));
        }
        for (const auto id : c.SwitchedOn) screens.at(id).Value = true;
        PelagonPacketBuilder builder;
        EXPECT_TRUE(model.AppendProgramBuilder(builder));
        EXPECT_EQ(EntriesOf(builder), std::vector<std::string>{"0E03:" + c.Value});
    }
}

TEST(KavloScreensModel, TheWrittenTableAloneInAPacket) {
    KavloScreensModel model(5, 0, 0, 31, 0);
    model.Screens().at(8).Value = true;
    model.Screens().at(1).Value = true;
    PelagonPacketBuilder builder;
    model.AppendProgramBuilder(builder);
    // 03 0E is the write key 0x0E03, low byte first, and 26 00 is the length 38: six header bytes
    // plus 32 rows.
    EXPECT_EQ(Hex(builder.Build()),
              "A5 0F 2E A0 03 0E 26 00 05 00 00 1F 00 01 01 08" + Repeat("FF", 30) + " 19 B0 07 F1");
}

TEST(ScreenTableModel, IsBoundToItsKeyAlone) {
    // A key alone is enough to build the model, but without a decoded reply it is not valid.
    const ScreenTableModel model(Varnok::Pelagon::PelagonExtendedKey::TableReadResponse);
    EXPECT_EQ(model.Key, Varnok::Pelagon::PelagonExtendedKey::TableReadResponse);
    EXPECT_FALSE(model.IsValid());
}
