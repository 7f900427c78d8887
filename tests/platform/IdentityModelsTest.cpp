// Identity, acknowledgement and local-key models.
#include <gtest/gtest.h>

#include "core/io/LittleEndianStream.hpp"
#include "core/io/MemoryStream.hpp"
#include "platform/model/AcknowledgeModels.hpp"
#include "platform/model/IdentityModels.hpp"
#include "platform/model/PelagonLocalKey.hpp"
#include "sim/platform/KeyModelPackets.hpp"

using namespace Varnok;
using namespace Varnok::Pelagon;
using namespace Varnok::Pelagon::Model;
using Testing::ReceivedPacket;
using Testing::ReceivedParameter;

namespace {

// Parse is called on a throwaway object and its return value is the result, so the cases below can
// use a parsed version as one expression.
FirmwareVersion Parsed(const std::string& text) { return FirmwareVersion().Parse(text); }

}  // namespace

TEST(FirmwareVersionModel, DecodesOneOrTwoGroups) {
    FirmwareVersionModel both(ReceivedParameter(0x08, {0x02, 0x04, 0x11, 0x00, 0x01, 0x00, 0x07, 0x00}));
    EXPECT_EQ(both.ArmVersion->Version(), "2.4.17");
    EXPECT_EQ(both.AsicVersion->Version(), "1.0.7");

    // Four bytes fill the ARM group and leave the ASIC version null. The swapped revision bytes 00
    // 11 read as 0x1100 = 4352, which pins the byte order.
    FirmwareVersionModel arm(ReceivedParameter(0x08, {0x02, 0x04, 0x00, 0x11}));
    EXPECT_EQ(arm.ArmVersion->Version(), "2.4.4352");
    EXPECT_FALSE(arm.AsicVersion);

    // Kept as the streams read: a cut second group still decodes, its missing byte set.
    FirmwareVersionModel cut(ReceivedParameter(0x08, {0x02, 0x04, 0x11, 0x00, 0x01, 0x00, 0x07}));
    // Asserted rather than expected, because the next line dereferences it. The low byte 0x07 is
    // read and the absent high byte counts as 0xFF, giving 0xFF07.
    ASSERT_TRUE(cut.AsicVersion);
    EXPECT_EQ(cut.AsicVersion->Revision, 0xFF07);

    // The stream constructor reads the same byte layout directly, without a parameter around it.
    // The text constructor below accepts a name in front of the numbers.
    IO::LittleEndianStream stream(std::make_shared<IO::MemoryStream>(std::vector<uint8_t>{3, 1, 0x10, 0}));
    EXPECT_EQ(FirmwareVersionModel(stream).ArmVersion->Version(), "3.1.16");
    EXPECT_EQ(FirmwareVersionModel(std::string("ARM 2.4.17")).ArmVersion->Version(), "2.4.17");
}

// Parsing does not fail on odd text. Missing or non-numeric parts become 0, four parts turn the
// whole version into 0.0.0, and a major number beyond one byte wraps: 300 - 256 = 44.
TEST(FirmwareVersion, ParseAndCompare) {
    const struct {
        const char* text;
        const char* version;
    } cases[] = {
        {"1.11.1200", "1.11.1200"}, {"ASIC 3.2", "3.2.0"}, {"", "0.0.0"},  {"1.2.3.4", "0.0.0"},
        {"300.1.1", "44.1.1"},      {"x.7.y", "0.7.0"},    {"5", "5.0.0"}, {"ARM", "0.0.0"},
    };
    for (const auto& c : cases) EXPECT_EQ(Parsed(c.text).Version(), c.version) << c.text;

    // The revision decides between equal major and minor numbers, while a higher major outranks
    // any minor or revision below it.
    EXPECT_LT(Parsed("1.11.1199"), Parsed("1.11.1200"));
    EXPECT_GT(Parsed("2.0.0"), Parsed("1.99.9999"));
    EXPECT_EQ(Parsed("1.2.3"), Parsed("1.2.3"));
    EXPECT_GE(Parsed("1.2.3"), Parsed("1.2.3"));
    // Fields that are unset on one side are left out of the comparison, so a version with just a
    // major of 1 compares as 0 with 1.5.5. A result of 0 therefore does not mean that both are the
    // same version.
    FirmwareVersion majorOnly;
    majorOnly.Major = 1;
    EXPECT_EQ(majorOnly.CompareTo(Parsed("1.5.5")), 0);
    // A version that was never filled has no text, unlike a parsed empty string, which gives
    // "0.0.0".
    EXPECT_FALSE(FirmwareVersion().Version());
}

TEST(FirmwareVersionStringModel, ParsesItsText) {
    // The closing zero byte ends the text and must not show up in FullVersionString.
    FirmwareVersionStringModel model(ReceivedParameter(0x09, {'1', '.', '2', '.', '3', 0}));
    EXPECT_EQ(model.FullVersionString, "1.2.3");
    EXPECT_EQ(model.FirmwareVersion()->Version(), "1.2.3");
    // Blank text and no text both give a null version, not 0.0.0, so callers have to test the
    // pointer.
    EXPECT_FALSE(FirmwareVersionStringModel(std::string("  ")).FirmwareVersion());
    EXPECT_FALSE(FirmwareVersionStringModel().FirmwareVersion());
}

// The flags are not exclusive: 0x0600 is both Teskar and LTE, and 0x0702 is both Kavlo G2 and
// Quorin. A neighbouring code such as 0x0701 matches none, so the checks go by exact codes and not
// by the high byte.
TEST(ProductCodeModel, CodesToDeviceTypes) {
    const struct {
        uint32_t code;
        bool teskar, lte, randel, kavlo, quorin;
        const char* name;
    } cases[] = {
        {0x0600, true, true, false, false, false, "Teskar Endpoint"},
        {0x0603, true, false, false, false, false, "Teskar Endpoint"},
        {0x0D00, true, false, true, false, false, "Teskar Endpoint"},
        {0x0700, false, false, false, true, false, "Kavlo G2"},
        {0x0702, false, false, false, true, true, "Kavlo G2"},
        {0x0701, false, false, false, false, false, "Unknown"},
    };
    for (const auto& c : cases) {
        // The code travels as a little-endian 32-bit number: 0x0702 becomes 02 07 00 00. Two zero
        // bytes suffice for the upper half because the codes fit in 16 bits.
        ProductCodeModel model(
            ReceivedParameter(0x04, {static_cast<uint8_t>(c.code), static_cast<uint8_t>(c.code >> 8), 0, 0}));
        EXPECT_EQ(model.IsTeskar(), c.teskar) << c.code;
        EXPECT_EQ(model.IsLte(), c.lte) << c.code;
        EXPECT_EQ(model.IsRandel(), c.randel) << c.code;
        EXPECT_EQ(model.IsKavloG2(), c.kavlo) << c.code;
        EXPECT_EQ(model.IsQuorinIntegral(), c.quorin) << c.code;
        EXPECT_EQ(model.DeviceName(), c.name) << c.code;
    }
    // With no code decoded, the checks answer false instead of reading an empty value.
    const ProductCodeModel none;
    EXPECT_FALSE(none.IsTeskar() || none.IsKavloG2() || none.IsQuorinIntegral() || none.IsLte() || none.IsRandel());
}

// 60000000 lies inside the Randel range and 70000000 outside it. The first model finds its entry
// in a packet, the second is given the parameter directly.
TEST(DeviceIdModel, SerialNumberAndRandelRange) {
    const auto packet =
        ReceivedPacket([](PelagonPacketBuilder& b) { b.Parameters.Add(PelagonCoreKey::DeviceID, uint32_t{60000000}); });
    DeviceIdModel model(packet);
    EXPECT_TRUE(model.IsValid());
    EXPECT_TRUE(model.IsRandel());
    EXPECT_EQ(model.ToString(), "60000000");
    EXPECT_FALSE(DeviceIdModel(ReceivedParameter(0x05, {0x80, 0x1D, 0x2C, 0x04})).IsRandel());  // 70000000
    EXPECT_EQ(DeviceIdModel().ToString(), "");
    EXPECT_FALSE(DeviceIdModel().IsValid());
}

TEST(HardwareVersionModel, VariantsAndTexts) {
    // 41852 = 0xA37C, dash 6, revision 9.
    HardwareVersionModel vrem(ReceivedParameter(0x0A, {0x7C, 0xA3, 0, 0, 6, 0, 9, 0}));
    EXPECT_TRUE(vrem.IsTeskarVrem());
    EXPECT_FALSE(vrem.IsTeskarPardex());
    EXPECT_EQ(vrem.MajorMinor(), "41852-006");
    EXPECT_EQ(vrem.Version(), "41852-006.9");
    // 41866 = 0xA38A, dash 1.
    HardwareVersionModel r5(ReceivedParameter(0x0A, {0x8A, 0xA3, 0, 0, 1, 0, 0, 0}));
    EXPECT_TRUE(r5.IsTeskarKestR5());
    // The Pardex check is wider than the R5 one: this board passes both, while 41852-006 above
    // fails it.
    EXPECT_TRUE(r5.IsTeskarPardex());
    const HardwareVersionModel empty;
    // The two texts treat missing data differently: MajorMinor is null, while Version prints zeros
    // for the unset fields.
    EXPECT_FALSE(empty.MajorMinor());
    EXPECT_EQ(empty.Version(), "0-000.0");
}

// The text is split at dots and used when it has exactly three parts. "A.41807-002.3" yields
// 41807-002 from the middle; two parts or four parts yield null. The first part may be any of the
// prefixes used here.
TEST(HardwareVersionStringModel, MiddlePartOfThreeOnly) {
    // Adds the zero terminator that the wire text carries, which the string iterators leave out.
    const auto model = [](std::string text) {
        std::vector<uint8_t> bytes(text.begin(), text.end());
        bytes.push_back(0);
        return HardwareVersionStringModel(ReceivedParameter(0x0B, bytes));
    };
    EXPECT_EQ(model("A.41807-002.3").MajorMinor(), "41807-002");
    EXPECT_EQ(model("A.41807-002.3").MajorMinorRevision(), "41807-002.3");
    EXPECT_TRUE(model("A.41807-002.3").IsTeskarKests());
    EXPECT_TRUE(model("x.41807-004.1").IsTeskarVreas());
    EXPECT_FALSE(model("41807-002.3").MajorMinor());
    EXPECT_FALSE(model("a.b.c.d").MajorMinor());
    EXPECT_TRUE(HardwareVersionStringModel().Parts().empty());
}

TEST(TextModels, ImeiAndMeterId) {
    // A little-endian 32-bit cache time comes before the text: 10 00 00 00 is 16, and the
    // characters after it run to the zero byte.
    ModemImeiModel imei(ReceivedParameter(0x0105, {0x10, 0, 0, 0, '3', '5', '9', 0}));
    EXPECT_EQ(imei.CacheTime, 16);
    EXPECT_EQ(imei.Imei, "359");
    MeterIDStringPrimaryModel meter(ReceivedParameter(0x3E, {'A', '1', 0}));
    EXPECT_TRUE(meter.IsValid());
    EXPECT_EQ(meter.SerialNumber, "A1");
    // A lone terminator is an empty serial number, which makes the model invalid.
    EXPECT_FALSE(MeterIDStringPrimaryModel(ReceivedParameter(0x3E, {0})).IsValid());
}

TEST(KeyAcknowledgeModel, SuccessAndUnsupported) {
    // Command key and status are little-endian 16-bit numbers. The value carries a second pair,
    // key 0x0018 with status 0xFF00, which does not affect the result: the model reads the first
    // pair.
    KeyAcknowledgeModel ok(ReceivedParameter(0x03, {0x17, 0x00, 0x00, 0x00, 0x18, 0x00, 0x00, 0xFF}));
    EXPECT_EQ(ok.CommandKey, 0x0017);
    EXPECT_EQ(ok.KeyStatus, 0);
    EXPECT_TRUE(ok.Success());
    EXPECT_FALSE(ok.UnsupportedKey());
    // Status bytes 00 FF read as 0xFF00, the code for an unsupported key. Read in the other order
    // they would give 0x00FF.
    KeyAcknowledgeModel refused(ReceivedParameter(0x03, {0x17, 0x00, 0x00, 0xFF}));
    EXPECT_EQ(refused.KeyStatus, 0xFF00);
    EXPECT_FALSE(refused.Success());
    EXPECT_TRUE(refused.UnsupportedKey());
    // The bytes would decode as a success, but the parameter has another key, so nothing is taken
    // from it. A missing status must not count as success.
    KeyAcknowledgeModel other(ReceivedParameter(0x04, {0x17, 0x00, 0x00, 0x00}));
    EXPECT_FALSE(other.CommandKey);
    EXPECT_FALSE(other.Success());
    EXPECT_FALSE(other.Parameter);
}

TEST(DeferredAcknowledgeModel, DecodesFourNumbers) {
    // Four little-endian 16-bit numbers in a row; 3C 00 is 60.
    DeferredAcknowledgeModel model(ReceivedParameter(0xDA, {0xDA, 0x00, 0x1C, 0x00, 0x05, 0x00, 0x3C, 0x00}));
    EXPECT_EQ(model.CommandKey, 0x00DA);
    EXPECT_EQ(model.PollKey, 0x001C);
    EXPECT_EQ(model.DoneNoShorter, 5);
    EXPECT_EQ(model.DoneNoLonger, 60);
    const auto packet =
        ReceivedPacket([](PelagonPacketBuilder& b) { b.Parameters.Add(PelagonCoreKey::ProductCode, uint32_t{1}); });
    // The packet has no deferred acknowledgement, so the fields stay unset.
    EXPECT_FALSE(DeferredAcknowledgeModel(packet).PollKey);
}

// A lookup by number or by name returns null when there is no such key, as for 0x0043.
TEST(PelagonLocalKey, LookupsAndClassEquality) {
    EXPECT_TRUE(PelagonLocalKey::From(uint16_t{0x0044})->Equals(PelagonLocalKey::PulseInputConfiguration));
    EXPECT_FALSE(PelagonLocalKey::From(uint16_t{0x0043}));
    EXPECT_EQ(PelagonLocalKey::From("QuorinProcessVariables")->Value(), 0x0F03);
    const PelagonKey& reading = PulseInputConfigurationSubKey::MeterReading;
    const PelagonKey& lock = QuorinProcessVariablesSubKey::LegallyRelevantLockState;
    EXPECT_TRUE(reading.Equals(PulseInputConfigurationSubKey::MeterReading));
    EXPECT_TRUE(PulseInputConfigurationSubKey::MeterReading.Equals(PulseInputConfigurationSubKey::MeterReading));
    // Both sub-keys have the same number but belong to different classes. Equality and the hash
    // take the class into account, so keys of different parents can share one container without
    // being mixed up.
    EXPECT_EQ(reading.Value(), lock.Value());
    EXPECT_FALSE(reading.Equals(lock));
    EXPECT_NE(std::hash<PelagonKey>()(reading), std::hash<PelagonKey>()(lock));
}
