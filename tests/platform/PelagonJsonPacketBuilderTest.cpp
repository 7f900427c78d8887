// Requests described as flat JSON objects: member names, value types,
// structures, and members that are skipped or refused.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/Exceptions.hpp"
#include "core/io/BigEndianStream.hpp"
#include "platform/model/PelagonJsonPacketBuilder.hpp"
#include "platform/protocol/PelagonFramingPacket.hpp"
#include "platform/protocol/PelagonKeys.hpp"
#include "platform/protocol/PelagonPacket.hpp"
#include "support/core/TimeZone.hpp"

using namespace Varnok;
using namespace Varnok::Pelagon;
using Bytes = std::vector<uint8_t>;

namespace {

struct Entry {
    uint16_t Key;
    Bytes Value;
    // Comparing vectors of entries in EXPECT_EQ needs this operator.
    bool operator==(const Entry&) const = default;
};

// GoogleTest finds this function by its name and argument type and uses it in failure messages.
// Each byte is cast to int because a uint8_t would be printed as a character, and std::hex stays
// in force for the bytes after the key.
void PrintTo(const Entry& entry, std::ostream* os) {
    *os << "key " << std::hex << entry.Key << ":";
    for (const auto b : entry.Value) *os << ' ' << static_cast<int>(b);
}

// The entries of the built packet, decoded through the receive path.
std::vector<Entry> EntriesOf(const Bytes& frame) {
    // EXPECT_TRUE is used because the ASSERT macros cannot return from a function that has a
    // result. It does not stop the function, so the null case needs its own way out below.
    const auto framing = PelagonFramingPacket::Create(frame);
    EXPECT_TRUE(framing && framing->IsValid);
    if (!framing) return {};
    PelagonPacket packet(framing);
    std::vector<Entry> out;
    for (const auto& parameter : packet.Parameters) {
        const Bytes raw = parameter->ToRaw();
        // The raw form starts with two bytes of key and two of length. Skipping those four leaves
        // the value alone.
        out.push_back({parameter->KeyValue, Bytes(raw.begin() + 4, raw.end())});
    }
    return out;
}

// Runs the JSON through build and decode in one go, so the tests compare what a receiver would
// see, not the builder's inner state.
std::vector<Entry> Built(const std::string& json) { return EntriesOf(PelagonJsonPacketBuilder::Build(json)); }

}  // namespace

TEST(PelagonJsonPacketBuilder, EachValueTypeWritesItsBytes) {
    struct Case {
        const char* Json;
        Entry Expected;
    };
    // Numbers go low byte first: 300 is 0x012C and becomes 2C 01. Dates are seconds since the
    // start of 2000 in UTC, so 00:01:40 is 100, or 0x64, and one day is 86400, or 0x00015180. The
    // sbyte type keeps the low byte of 300, an unknown type is written as zero-terminated text,
    // and key 0x0027 stays empty whatever type or value is given.
    const Case cases[] = {
        {R"({"0x0204_uint16": "300"})", {0x0204, {0x2C, 0x01}}},
        {R"({"0x0204_uint8": "0x1F"})", {0x0204, {0x1F}}},
        {R"({"0x0204_byte": "200"})", {0x0204, {0xC8}}},
        {R"({"0x0204_int8": "-1"})", {0x0204, {0xFF}}},
        {R"({"0x0204_sbyte": "300"})", {0x0204, {0x2C}}},
        {R"({"0x0204_int16": "-2"})", {0x0204, {0xFE, 0xFF}}},
        {R"({"0x0204_short": "258"})", {0x0204, {0x02, 0x01}}},
        {R"({"0x0204_int32": "-2"})", {0x0204, {0xFE, 0xFF, 0xFF, 0xFF}}},
        {R"({"0x0204_int": "1"})", {0x0204, {0x01, 0x00, 0x00, 0x00}}},
        {R"({"0x0204_uint32": "4000000000"})", {0x0204, {0x00, 0x28, 0x6B, 0xEE}}},
        {R"({"0x0204_str": "ab"})", {0x0204, {0x61, 0x62, 0x00}}},
        {R"({"0x0204_string": ""})", {0x0204, {0x00}}},
        {R"({"0x0204_hex": "01 02-CK"})", {0x0204, {0x01, 0x02, 0x03}}},
        {R"({"0x0204_raw": "0xA5"})", {0x0204, {0xA5}}},
        {R"({"0x0204_date": "2000-01-01T00:01:40Z"})", {0x0204, {0x64, 0x00, 0x00, 0x00}}},
        {R"({"0x0204_datetime": "2000-01-02T00:00:00Z"})", {0x0204, {0x80, 0x51, 0x01, 0x00}}},
        {R"({"0x0204_date": "2136-02-07T06:28:15Z"})", {0x0204, {0xFF, 0xFF, 0xFF, 0xFF}}},
        {R"({"0x0204_empty": "ignored"})", {0x0204, {}}},
        {R"({"0x0204_read": ""})", {0x0204, {}}},
        {R"({"0x0204_colour": "ab"})", {0x0204, {0x61, 0x62, 0x00}}},
        // A number member (not a string) is read from its JSON text.
        {R"({"0x0204_uint16": 300})", {0x0204, {0x2C, 0x01}}},
        // One key byte; blanks around the parts are trimmed.
        {R"({" 0x05 _ uint8 ": "7"})", {0x0005, {0x07}}},
        {R"({"DeviceSoftReset": ""})", {0x0027, {}}},
        {R"({"DeviceSoftReset_uint32": "5"})", {0x0027, {}}},
        {R"({"0x0027_uint32": "5"})", {0x0027, {}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Json);
        EXPECT_EQ(Built(c.Json), std::vector<Entry>{c.Expected});
    }
}

TEST(PelagonJsonPacketBuilder, StructuresWriteSubKeysFieldsAndOneEntryPerArrayElement) {
    // The value may be a JSON object or the text of one.
    for (const char* json : {R"({"0x0E01_subkey": {"01_uint8": "5", "02_str": "ab"}})",
                             R"({"0x0E01_subkey": "{\"01_uint8\": \"5\", \"02_str\": \"ab\"}"})"}) {
        SCOPED_TRACE(json);
        // Each member becomes a one-byte sub-key, a one-byte length and the value: 01 01 05 for
        // the number, then 02 03 61 62 00, where the length 3 counts the closing zero of "ab".
        EXPECT_EQ(Built(json), (std::vector<Entry>{{0x0E01, {0x01, 0x01, 0x05, 0x02, 0x03, 0x61, 0x62, 0x00}}}));
    }
    // A struct writes its fields one after another without number or length: 01 for the first, 02
    // 01 for 258. The 09 in the second name leaves no trace in the bytes.
    EXPECT_EQ(Built(R"({"0x0204_struct": {"01_uint8": "1", "09_uint16": "258"}})"),
              (std::vector<Entry>{{0x0204, {0x01, 0x02, 0x01}}}));
    // A struct inside sub-keys; a sub-key member without a valid name is skipped.
    EXPECT_EQ(Built(R"({"0x0E01_subkey": {"03_struct": {"01_uint8": "1", "02_uint16": "2"}, "zz": "1"}})"),
              (std::vector<Entry>{{0x0E01, {0x03, 0x03, 0x01, 0x02, 0x00}}}));
    // Both entries carry the same key, and within each the members are laid out as sub-keys, each
    // with its own number and length.
    EXPECT_EQ(Built(R"({"0x0205_array": [{"01_uint8": "1"}, {"01_uint8": "2", "02_uint8": "3"}]})"),
              (std::vector<Entry>{{0x0205, {0x01, 0x01, 0x01}}, {0x0205, {0x01, 0x01, 0x02, 0x02, 0x01, 0x03}}}));
    // An empty array writes no entry at all, which differs from an entry of length 0, the form a
    // read request has.
    EXPECT_EQ(Built(R"({"0x0205_array": []})"), std::vector<Entry>{});
}

TEST(PelagonJsonPacketBuilder, MembersKeepTheirOrderAndInvalidNamesAreSkipped) {
    // The skipped names lack a type, have three key bytes, have no key, have a third part, ask for
    // an update or are empty. The two that remain stay in the order written, 0x0301 before 0x0300,
    // and are not sorted by key.
    EXPECT_EQ(Built(R"({
        "0x0204": "1",
        "0x010203_uint8": "1",
        "zz_uint8": "1",
        "0x0204_uint8_x": "1",
        "0x0300_update": "1",
        "0x0301_uint8": "9",
        "0x0300_read": "",
        "": "1"
    })"),
              (std::vector<Entry>{{0x0301, {0x09}}, {0x0300, {}}}));
}

TEST(PelagonJsonPacketBuilder, KeyParserFields) {
    // The parser keeps the name as given in KeyValue and the number taken from it in Key; the
    // value is carried along untouched.
    const PelagonJsonKeyParser parser("0x0204_read", "x");
    EXPECT_EQ(parser.Key, 0x0204);
    EXPECT_EQ(parser.KeyValue, "0x0204_read");
    EXPECT_EQ(parser.Type, "read");
    EXPECT_EQ(parser.Value, "x");
    // The command follows from the type: "read" becomes "get", "update" stays as it is, and a
    // value type such as uint8 gives "set".
    EXPECT_EQ(parser.CommandType, "get");
    EXPECT_TRUE(parser.IsValid());
    EXPECT_EQ(PelagonJsonKeyParser("0x0204_update", "").CommandType, "update");
    EXPECT_EQ(PelagonJsonKeyParser("0x0204_uint8", "").CommandType, "set");
    EXPECT_FALSE(PelagonJsonKeyParser("0x0204", "").IsValid());
    // Key and type are taken in separately, so the key is there even though the missing type makes
    // the name invalid. The reverse holds for "zz_read" below.
    EXPECT_EQ(PelagonJsonKeyParser("0x0204", "").Key, 0x0204);
    const PelagonJsonKeyParser noKey("zz_read", "");
    EXPECT_EQ(noKey.Key, std::nullopt);
    EXPECT_EQ(noKey.Type, "read");
    EXPECT_FALSE(noKey.IsValid());
    // A directly mapped name has the type "empty" whatever follows it. Even a third part, which
    // gets a numeric name skipped, does no harm here.
    EXPECT_EQ(PelagonJsonKeyParser("DeviceSoftReset_uint32_x", "").Type, "empty");
    // An update yields no builder, and the packet builder leaves such a member out. Callers must
    // therefore expect null from CreateBuilder even for a valid name.
    EXPECT_EQ(PelagonJsonPacketBuilder::CreateBuilder(PelagonJsonKeyParser("0x0204_update", "")), nullptr);
    EXPECT_EQ(PelagonJsonKeyParser::DirectlyMappedKeys(), std::vector<std::string>{"DeviceSoftReset"});
}

TEST(PelagonJsonPacketBuilder, DatesWithoutAZoneAreLocalTime) {
    // The zone must be set before the first date is parsed, since a date without an offset takes
    // its meaning from it.
    Testing::ScopedTimeZone zone(Testing::CentralEuropeanTime);
    // 01:01:40 in winter Central Europe is 00:01:40 UTC.
    EXPECT_EQ(Built(R"({"0x0204_date": "2000-01-01 01:01:40"})"), (std::vector<Entry>{{0x0204, {0x64, 0, 0, 0}}}));
    // A stated offset overrides the local zone, so this is the same moment as above and gives the
    // same 100 seconds.
    EXPECT_EQ(Built(R"({"0x0204_date": "2000-01-01T00:01:40+00:00"})"),
              (std::vector<Entry>{{0x0204, {0x64, 0, 0, 0}}}));
}

TEST(PelagonJsonPacketBuilder, TakesAJsonDocumentAsWellAsText) {
    // The ordered form matters: the plain nlohmann::json type sorts its members by name and would
    // put 0x0300 before 0x0301.
    const auto document = nlohmann::ordered_json::parse(R"({"0x0301_uint8": "9", "0x0300_uint8": "8"})");
    EXPECT_EQ(EntriesOf(PelagonJsonPacketBuilder::Build(document)), (std::vector<Entry>{{0x0301, {9}}, {0x0300, {8}}}));
    EXPECT_EQ(PelagonJsonPacketBuilder::Build("X", document),
              PelagonJsonPacketBuilder::Build("X", R"({"0x0301_uint8": "9", "0x0300_uint8": "8"})"));
}

TEST(PelagonJsonPacketBuilder, NumbersFollowThePacketByteOrder) {
    PelagonPacketBuilder builder;
    builder.SetStreamCreator(IO::StreamFactory(&IO::BigEndianStream::Create));
    // Uses the builder of a single member directly, because the static Build functions take no
    // byte order.
    SetParameterKeyBuilder(PelagonJsonKeyParser("0x0204_uint16", "300")).Process(builder);
    ASSERT_EQ(builder.Parameters.size(), 1u);
    const auto& entry = *builder.Parameters.begin();
    EXPECT_EQ(entry.KeyValue, 0x0204);
    EXPECT_EQ(entry.Length, 2);
    // The entry's value turns into bytes when it is written to a stream, so the order set on the
    // builder decides: 300 is 01 2C here and 2C 01 by default.
    EXPECT_EQ(WriteToArray(builder.StreamCreator(), entry.Value), (Bytes{0x01, 0x2C}));
}

TEST(PelagonJsonPacketBuilder, PacketIsCrc16WithTheDeviceIdWhenGiven) {
    const auto frame = PelagonJsonPacketBuilder::Build("A1", R"({"0x0204_uint8": "1"})");
    const auto framing = PelagonFramingPacket::Create(frame);
    ASSERT_TRUE(framing && framing->IsValid);
    // JSON requests carry the CRC-16, whereas a PelagonPacketBuilder left at its default uses the
    // CRC-32.
    EXPECT_EQ(framing->Integrity()->Identifier(), 0x1000);
    PelagonPacket packet(framing);
    EXPECT_EQ(packet.DeviceId, "A1");
    // The device ID travels as a parameter of its own next to the requested ones, and the packet's
    // DeviceId is read back from it.
    EXPECT_NE(packet.Parameters[PelagonCoreKey::DeviceIDString], nullptr);

    // An object without members still gives a whole frame with a matching check value, just with
    // no entries. Without a device ID argument no ID entry is added either.
    const auto anonymous = PelagonPacket(PelagonFramingPacket::Create(PelagonJsonPacketBuilder::Build("{}")));
    EXPECT_EQ(anonymous.DeviceId, std::nullopt);
    EXPECT_TRUE(anonymous.Parameters.empty());
}

// A value that does not parse must stop the packet, never be programmed as 0.
TEST(PelagonJsonPacketBuilder, ValuesThatDoNotParseAreRefusedNamingTheMember) {
    struct Case {
        const char* Json;
        const char* Named;
    };
    // Several values lie just beyond or well past a limit: 256 for a uint8, 70000 against 65535,
    // 40000 against 32767. Inside a structure the name expected is that of the inner member at
    // fault; when an array element fails, the test looks for the name of the array.
    const Case cases[] = {
        {R"({"0x0204_uint16": "abc"})", "\"0x0204_uint16\""},
        {R"({"0x0204_uint16": "70000"})", "\"0x0204_uint16\""},
        {R"({"0x0204_uint16": "-1"})", "\"0x0204_uint16\""},
        {R"({"0x0204_uint32": ""})", "\"0x0204_uint32\""},
        {R"({"0x0204_int32": "1.5"})", "\"0x0204_int32\""},
        {R"({"0x0204_int16": "40000"})", "\"0x0204_int16\""},
        {R"({"0x0204_int8": "x"})", "\"0x0204_int8\""},
        {R"({"0x0204_uint8": "256"})", "\"0x0204_uint8\""},
        {R"({"0x0204_uint8": "0x123"})", "\"0x0204_uint8\""},
        {R"({"0x0204_uint8": ""})", "\"0x0204_uint8\""},
        {R"({"0x0204_date": "yesterday"})", "\"0x0204_date\""},
        // One second past what 32 bits of seconds hold.
        {R"({"0x0204_date": "2136-02-07T06:28:16Z"})", "\"0x0204_date\""},
        {R"({"0x0204_datetime": "2200-01-01T00:00:00Z"})", "\"0x0204_datetime\""},
        {R"({"0x0204_hex": "0G"})", "\"0x0204_hex\""},
        {R"({"0x0204_hex": "012"})", "\"0x0204_hex\""},
        {R"({"0x0204_subkey": "not json"})", "\"0x0204_subkey\""},
        {R"({"0x0204_subkey": [1]})", "\"0x0204_subkey\""},
        {R"({"0x0204_array": {}})", "\"0x0204_array\""},
        {R"({"0x0204_array": [{}, 3]})", "\"0x0204_array\""},
        {R"({"0x0204_struct": {"01_uint8": "1", "bad": "2"}})", "\"bad\""},
        {R"({"0x0E01_subkey": {"01_uint16": "x"}})", "\"01_uint16\""},
        {R"({"0x0E01_subkey": {"03_struct": {"01_uint8": "300"}}})", "\"01_uint8\""},
        {R"({"0x0E01_array": [{"01_uint8": "1"}, {"01_uint8": "y"}]})", "\"0x0E01_array\""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Json);
        try {
            PelagonJsonPacketBuilder::Build(c.Json);
            // ADD_FAILURE records the fault and goes on with the remaining cases, while FAIL would
            // leave the test at the first one.
            ADD_FAILURE() << "built";
        } catch (const FormatException& ex) {
            // The expected names include their quotes, so a longer name that merely contains the
            // expected one does not match.
            EXPECT_NE(std::string(ex.what()).find(c.Named), std::string::npos) << ex.what();
        }
    }
    // The enclosing member is named too.
    try {
        PelagonJsonPacketBuilder::Build(R"({"0x0E01_subkey": {"01_uint16": "x"}})");
    } catch (const FormatException& ex) {
        // The inner fault comes first and the enclosing member is added at the end, which gives
        // the path from the inside out. Should nothing be thrown here, the same JSON in the table
        // above reports it.
        EXPECT_STREQ(ex.what(),
                     "The member \"01_uint16\" has the value \"x\", which is not an unsigned 16-bit number. (in the "
                     "member \"0x0E01_subkey\")");
    }
}

TEST(PelagonJsonPacketBuilder, CommandsThatAreNotOneObjectOrNotJsonAreRefused) {
    // These are an array, a string, a broken object, an empty text and a null. The broken texts
    // end in the same FormatException as the well-formed ones, so a caller need not know the
    // errors of the JSON library.
    for (const char* text : {"[1]", "\"0x0204_uint8\"", "{", "", "null"}) {
        SCOPED_TRACE(text);
        EXPECT_THROW(PelagonJsonPacketBuilder::Build(text), FormatException);
    }
    // A date before the device epoch fails with the device-time error.
    EXPECT_THROW(PelagonJsonPacketBuilder::Build(R"({"0x0204_date": "1999-12-31T23:59:59Z"})"),
                 ArgumentOutOfRangeException);
}
