// The network carrier model: a table of sub-key decoders.
#include <gtest/gtest.h>

#include <random>

#include "core/Exceptions.hpp"
#include "core/io/BigEndianStream.hpp"
#include "core/io/LittleEndianStream.hpp"
#include "core/io/MemoryStream.hpp"
#include "platform/model/NetworkCarrierInformationModel.hpp"
#include "support/platform/KeyModelPackets.hpp"

using namespace Varnok;
using namespace Varnok::Pelagon;
using namespace Varnok::Pelagon::Model;
using Testing::ReceivedPacket;
using Testing::ReceivedParameter;
using SK = Varnok::Pelagon::Model::NetworkCarrierInformationSubKey;

namespace {

// Wraps the sub-keys written by the callback into one parameter with key 0x0130, the first in the
// packet, and returns it in received form, ready for a model to decode.
std::shared_ptr<PelagonPacket> Carrier(const std::function<void(PelagonSubKeyValueBuilder&)>& fill) {
    return ReceivedPacket([&](PelagonPacketBuilder& b) { b.Parameters.AddSubKey(0x0130, fill); });
}

// Each value has an explicit type because the type picks the width that is written. The negative
// numbers show that signed fields keep their sign, and 0xBEEF, being above 0x7FFF, shows that the
// cell ID is read unsigned.
const auto FullReport = [](PelagonSubKeyValueBuilder& s) {
    s.Add(SK::CacheTime, int32_t{-5});
    s.Add(SK::Name, "Telco");
    s.Add(SK::Technology, uint8_t{8});
    s.Add(SK::RSSI, int16_t{-71});
    s.Add(SK::LTERSRP, int16_t{-101});
    s.Add(SK::LTERSRQ, int16_t{-12});
    s.Add(SK::ChannelNumber, uint16_t{5110});
    s.Add(SK::PhysicalCellId, uint16_t{0xBEEF});
    s.Add(SK::CeModeLevel, uint8_t{3});
    // Two enums share this name, one in Pelagon and one in Pelagon::Model. SK stands for the
    // second, so the full name is needed to reach PLMN in the first.
    s.Add(Varnok::Pelagon::NetworkCarrierInformationSubKey::PLMN, "310410");  // skipped
};

}  // namespace

TEST(NetworkCarrierInformationModel, DecodesEverySubKey) {
    const auto packet = Carrier(FullReport);
    const NetworkCarrierInformationModel model(packet->Parameters.at(0));
    EXPECT_EQ(model.CacheTime, -5);
    EXPECT_EQ(model.Name, "Telco");
    EXPECT_EQ(model.TechnologyRaw, 8);
    EXPECT_EQ(model.Technology(), "LTE-M");
    EXPECT_EQ(model.Rssi, -71);
    EXPECT_EQ(model.LteRsrp, -101);
    EXPECT_EQ(model.LteRsrq, -12);
    EXPECT_EQ(model.ChannelNumber, 5110);
    EXPECT_EQ(model.PhysicalCellId, 0xBEEF);
    // One byte holds both mode and level: 1 and 2 are mode A, 3 and 4 are mode B, and the level is
    // the byte less one. Here 3 gives "B" and 2.
    EXPECT_EQ(model.CeMode(), "B");
    EXPECT_EQ(model.CeLevel(), 2);
    // Decoding straight from an unsplit parameter fills the fields but leaves the model not valid,
    // so a filled field does not imply IsValid.
    EXPECT_FALSE(model.IsValid());
    EXPECT_EQ(model.Parameter, packet->Parameters.at(0));

    // Already split: the same values, and valid.
    packet->Parameters.at(0)->Data->SeekToBeginning();
    // The first model has already read this same data stream, so it must be rewound before the
    // sub-keys are split off it.
    const NetworkCarrierInformationModel split(packet->Parameters.at(0)->ExtractSubKeys());
    EXPECT_TRUE(split.IsValid());
    EXPECT_EQ(split.PhysicalCellId, 0xBEEF);
    EXPECT_EQ(split.Name, "Telco");

    // From the packet the value is decoded as well.
    EXPECT_EQ(NetworkCarrierInformationModel(packet).Rssi, -71);
}

TEST(NetworkCarrierInformationModel, OnlyTechnology) {
    // The bytes are one sub-key entry: the sub-key 0x02, the length 1, then the value 7, which the
    // table names "LTE".
    const NetworkCarrierInformationModel model(ReceivedParameter(0x0130, {0x02, 0x01, 0x07}));
    EXPECT_EQ(model.Technology(), "LTE");
    // These checks ask whether a value is present, not whether it is nonzero, so a field wrongly
    // filled with 0 would fail here too.
    EXPECT_FALSE(model.CacheTime || model.Name || model.Rssi || model.LteRsrp || model.LteRsrq || model.ChannelNumber ||
                 model.PhysicalCellId || model.CeModeLevel);
    EXPECT_FALSE(model.CeMode());
    EXPECT_FALSE(model.CeLevel());
}

TEST(NetworkCarrierInformationModel, TechnologyAndCoverageTables) {
    // Codes 1 to 9 have names of their own. The rows for 10 and 255 show that codes past the table
    // get the same text as code 0 and do not fail.
    const std::pair<int, const char*> technologies[] = {
        {0, "Unknown"}, {1, "GSM (GPRS)"}, {2, "UMTS"},  {3, "EDGE"},       {4, "HSPA"},     {5, "CDMA 1xRTT"},
        {6, "HSPA+"},   {7, "LTE"},        {8, "LTE-M"}, {9, "LTE Nb-IoT"}, {10, "Unknown"}, {255, "Unknown"}};
    for (const auto& [raw, text] : technologies) {
        NetworkCarrierInformationModel model;
        // The raw field is set by hand with no parameter behind it, which works because the text
        // is worked out from it when asked for.
        model.TechnologyRaw = static_cast<uint8_t>(raw);
        EXPECT_EQ(model.Technology(), text) << raw;
    }
    // A missing technology still gives a text, unlike a missing coverage mode, which gives no
    // value.
    EXPECT_EQ(NetworkCarrierInformationModel().Technology(), "Unknown");

    // The rows 0 and 5 lie just outside the range 1 to 4, and there both mode and level are empty.
    const std::tuple<int, std::optional<std::string>, std::optional<int32_t>> levels[] = {
        {0, std::nullopt, std::nullopt}, {1, "A", 0}, {2, "A", 1}, {3, "B", 2}, {4, "B", 3},
        {5, std::nullopt, std::nullopt}};
    for (const auto& [level, mode, ceLevel] : levels) {
        NetworkCarrierInformationModel model;
        model.CeModeLevel = static_cast<uint8_t>(level);
        EXPECT_EQ(model.CeMode(), mode) << level;
        EXPECT_EQ(model.CeLevel(), ceLevel) << level;
    }
}

TEST(NetworkCarrierInformationModel, RepeatedEmptyAndCutEntries) {
    // The later of two technologies stays; an empty one reads past its end.
    EXPECT_EQ(
        NetworkCarrierInformationModel(ReceivedParameter(0x0130, {0x02, 0x01, 0x03, 0x02, 0x01, 0x06})).Technology(),
        "HSPA+");
    // A length of 0 leaves no byte to read. The decoder still takes one, and a read past the end
    // yields 0xFF, so the field is present and not empty.
    EXPECT_EQ(NetworkCarrierInformationModel(ReceivedParameter(0x0130, {0x08, 0x00})).CeModeLevel, 0xFF);
    // The entry claims five bytes but one remains. Unlike the empty entry above, a length beyond
    // the data is refused with an exception.
    EXPECT_THROW(NetworkCarrierInformationModel(ReceivedParameter(0x0130, {0x02, 0x05, 0x07})),
                 ParameterLengthMismatchException);

    // Without data and from a stream nothing is decoded.
    IO::LittleEndianStream stream(std::make_shared<IO::MemoryStream>(std::vector<uint8_t>{0x02, 0x01, 0x07}));
    EXPECT_FALSE(NetworkCarrierInformationModel(stream).TechnologyRaw);
    EXPECT_FALSE(NetworkCarrierInformationModel(ReceivedParameter(0x0130, {})).TechnologyRaw);
}

TEST(NetworkCarrierInformationModel, RandomReportsDecodeInEitherByteOrder) {
    // The seed is fixed, so a failing report comes back the same on the next run.
    std::mt19937 random(4163);
    for (int i = 0; i < 300; ++i) {
        const auto order = (i % 2) ? IO::StreamFactory(IO::BigEndianStream::Create)
                                   : IO::StreamFactory(IO::LittleEndianStream::Create);
        const int32_t cache = static_cast<int32_t>(random());
        // Narrowing keeps the low 16 bits of each draw, so negative values turn up as often as
        // positive ones.
        const int16_t rssi = random(), rsrp = random(), rsrq = random();
        const uint16_t channel = random(), cell = random();
        const uint8_t technology = random(), level = random();
        // Between 0 and 19 copies of a single letter, so empty names are covered too. Which of the
        // two draws is made first is up to the compiler, but the checks below hold either way.
        const std::string name(random() % 20, static_cast<char>('A' + random() % 26));
        PelagonSubKeyValueBuilder builder(order);
        // The sub-keys go in the reverse of the order used in FullReport, so decoding cannot
        // depend on where an entry stands.
        builder.Add(SK::CeModeLevel, level).Add(SK::PhysicalCellId, cell).Add(SK::ChannelNumber, channel);
        builder.Add(SK::LTERSRQ, rsrq).Add(SK::LTERSRP, rsrp).Add(SK::RSSI, rssi).Add(SK::Technology, technology);
        builder.Add(SK::Name, name).Add(SK::CacheTime, cache);
        auto bytes = std::make_shared<IO::MemoryStream>();
        builder.Build(*order(bytes));
        // The parameter and its data get the same factory as the builder. With mixed orders a
        // 16-bit value such as 0x0102 would come back as 0x0201.
        auto parameter = std::make_shared<PelagonParameter>(order);
        parameter->KeyValue = 0x0130;
        parameter->Length = static_cast<uint16_t>(bytes->ToArray().size());
        // A fresh stream over a copy of the bytes starts at position 0, whereas the one just
        // written stands at its end.
        parameter->Data = order(std::make_shared<IO::MemoryStream>(bytes->ToArray()));

        const NetworkCarrierInformationModel model(parameter);
        ASSERT_EQ(model.CacheTime, cache);
        ASSERT_EQ(model.Name, name);
        ASSERT_EQ(model.TechnologyRaw, technology);
        ASSERT_EQ(model.Rssi, rssi);
        ASSERT_EQ(model.LteRsrp, rsrp);
        ASSERT_EQ(model.LteRsrq, rsrq);
        ASSERT_EQ(model.ChannelNumber, channel);
        ASSERT_EQ(model.PhysicalCellId, cell);
        ASSERT_EQ(model.CeModeLevel, level);
    }
}
