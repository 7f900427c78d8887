// The modem reply items, the signal strength and the access point name of a
// cellular endpoint, with the parameters the endpoint read shows of them.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "core/Exceptions.hpp"
#include "domain/endpoint/AccessPoint.hpp"
#include "platform/model/IdentityModels.hpp"
#include "programming/ModemModels.hpp"
#include "sim/platform/KeyModelPackets.hpp"

using namespace Varnok;
using namespace Varnok::Ostrel::Domain::Model::Pelagon::Data;
using Varnok::Ostrel::Domain::Model::AccessPoint;
using Varnok::Testing::ReceivedPacket;
using Varnok::Testing::ReceivedParameter;
using Bytes = std::vector<uint8_t>;

namespace {

// The cache time 0x01020304, then the text and its NUL.
Bytes Reply(const std::string& text) {
    // The cache time goes least significant byte first: 04 03 02 01 reads back as 0x01020304, and
    // a reader with the wrong byte order would give 0x04030201. Four different bytes make such a
    // mix-up visible.
    Bytes out{0x04, 0x03, 0x02, 0x01};
    out.insert(out.end(), text.begin(), text.end());
    out.push_back(0);
    return out;
}

// For values that carry no cache time before their text, such as the access point name and the
// hardware version string. An empty text still gives one byte, the NUL, so the parameter is
// present with an empty string rather than missing.
Bytes TextValue(std::string_view text) {
    Bytes out(text.begin(), text.end());
    out.push_back(0);
    return out;
}

void ExpectEndpointParameter(const ModemParameterPtr& parameter, const char* name, const std::string& value,
                             bool restricted) {
    // A fatal assertion leaves only this helper, not the test that called it. It has to come first
    // because the lines below dereference the pointer.
    ASSERT_TRUE(parameter) << name;
    EXPECT_EQ(parameter->Name, name);
    EXPECT_EQ(parameter->Value, value);
    EXPECT_EQ(parameter->Group, "Endpoint");
    EXPECT_EQ(parameter->OrderGroup, 1100);
    EXPECT_EQ(parameter->ValueType, "string");
    // Permission and tag go together: a restricted parameter has both, an open one has neither.
    EXPECT_EQ(parameter->Permission,
              restricted ? std::optional<std::string>("KVAL:OST:TeskarEndpoint:Parameters") : std::nullopt);
    EXPECT_EQ(parameter->Tags, restricted ? std::optional<std::string>("KVAL") : std::nullopt);
}

}  // namespace

TEST(ModemReplyItems, DecodeTheCacheTimeAndTheReply) {
    const ModemModelModel model(ReceivedParameter(0x0107, Reply("+CGMM: ME910C1")));
    EXPECT_EQ(model.CacheTime, 0x01020304);
    EXPECT_EQ(model.ModelName, "+CGMM: ME910C1");
    // ModelName keeps the whole reply, while the parameter shows only what follows the colon. The
    // blank after the colon stays, hence the leading space in the expected text.
    ExpectEndpointParameter(model.Parameters().ModelName(), "Endpoint.Parameter.Modem-Model", " ME910C1", true);

    const ModemManufacturerModel maker(ReceivedParameter(0x0106, Reply("Telit")));
    EXPECT_EQ(maker.ManufacturerName, "Telit");
    ExpectEndpointParameter(maker.Parameters().ManufacturerName(), "Endpoint.Parameter.Modem-Manufacturer", "Telit",
                            true);

    // Unlike the model name, the ICCID is trimmed at both ends, of blanks as well as of the
    // carriage return and line feed.
    const ModemSimIccid sim(ReceivedParameter(0x0109, Reply("  89014103211118510720 \r\n")));
    ExpectEndpointParameter(sim.Parameters().SimIccid(), "Endpoint.Parameter.Modem-SIM-ICCID", "89014103211118510720",
                            true);

    // A packet's first entry of the key; nothing without one.
    const auto packet = ReceivedPacket([](Pelagon::PelagonPacketBuilder& b) {
        b.Parameters.Add(Pelagon::PelagonExtendedKey::ModemOperatorSelection, Reply("+COPS: 0,0,\"First\",7"));
    });
    EXPECT_EQ(ModemOperatorSelection(packet).Carrier(), "First");
    // The packet holds only the operator selection, so the monitor finds no entry of its own key
    // and leaves both fields empty instead of throwing.
    const ModemCellNetworkMonitor absent(packet);
    EXPECT_FALSE(absent.ModemValue || absent.CacheTime);
}

TEST(ModemReplyItems, NoParameterForAnEmptyReply) {
    // The trimming leaves nothing of this reply, so it counts as empty although the value has text
    // bytes.
    EXPECT_FALSE(ModemSimIccid(ReceivedParameter(0x0109, Reply(" \t\r\n"))).Parameters().SimIccid());
    EXPECT_FALSE(ModemSimIccid().Parameters().SimIccid());
    // The value here still holds the cache time and a NUL. It is the empty text that suppresses
    // the parameter, not a missing value.
    EXPECT_FALSE(ModemModelModel(ReceivedParameter(0x0107, Reply(""))).Parameters().ModelName());
    EXPECT_FALSE(ModemManufacturerModel().Parameters().ManufacturerName());
}

TEST(ModemOperatorSelection, ReadsCarrierAndGenerationFromTheCopsReply) {
    // The carrier is the third comma-separated field without its quotes, the generation the
    // fourth. In the first row the generation is "7" alone, so the line end and the OK after it
    // are cut off. A reply with too few fields, or one of another command, gives empty results and
    // leaves all three flags false.
    const struct {
        std::string reply;
        std::optional<std::string> carrier;
        std::optional<std::string> generation;
        bool lte, threeG, gsm;
    } cases[] = {
        {"+COPS: 0,0,\"AT&T\",7\r\nOK", "AT&T", "7", true, false, false},
        {"+COPS: 0,0,\"AT&T\"", "AT&T", std::nullopt, false, false, false},
        {"+COPS: 0,0,\"Rogers\",2", "Rogers", "2", false, false, true},
        {"+COPS: 0,0,\"Bell\",5", "Bell", "5", false, true, false},
        {"+COPS: 0", std::nullopt, std::nullopt, false, false, false},
        {"+CSQ: 12,3", std::nullopt, std::nullopt, false, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.reply);
        const ModemOperatorSelection model(ReceivedParameter(0x010E, Reply(c.reply)));
        EXPECT_EQ(model.Carrier(), c.carrier);
        EXPECT_EQ(model.Generation(), c.generation);
        EXPECT_EQ(model.GenerationIsLte(), c.lte);
        EXPECT_EQ(model.GenerationIs3G(), c.threeG);
        EXPECT_EQ(model.GenerationIsGsm(), c.gsm);
    }
    EXPECT_FALSE(ModemOperatorSelection(ReceivedParameter(0x010E, Reply("+CSQ: 1"))).Cops());
    // A reply that begins with +COPS but lacks the colon is malformed and throws, whereas "+COPS:
    // 0" above is well formed and merely short.
    EXPECT_THROW(ModemOperatorSelection(ReceivedParameter(0x010E, Reply("+COPS 0,0"))).Carrier(), FormatException);
}

TEST(ModemCellNetworkMonitor, ReadsTheCellMonitorFields) {
    // Counted from zero, the signal strength is field 5 of the #RFSTS line, -7.5, and the carrier
    // is field 16, the last. RsrpFloat takes field 3 of the +RSRP line, -101.5, without the line
    // end and OK that follow.
    const ModemCellNetworkMonitor model(ReceivedParameter(
        0x010B, Reply("#RFSTS: \"310 410\",5110,12,-95,-62,-7.5,1A2B,FF,,0,3,2,3,0,ABCDEF,\"310410\",\"AT&T\"\r\n"
                      "+RSRP: 1,2,3,-101.5\r\nOK")));
    EXPECT_EQ(model.RfstsRssi(), -7.5f);
    EXPECT_EQ(model.RfstsCarrier(), "AT&T");
    EXPECT_EQ(model.RsrpFloat(), -101.5f);
    // The empty field between FF and 0 counts as one of the 17. Dropping it would shift every
    // later field and move the carrier away from its place.
    EXPECT_EQ(model.Rfsts()->size(), 17u);

    // Three #RFSTS fields are too few for either value, so both are empty. The +RSRP line does
    // have its fourth field, but "abc" is no number: a missing field gives nothing, an unreadable
    // one throws.
    const ModemCellNetworkMonitor shortOne(ReceivedParameter(0x010B, Reply("#RFSTS: 1,2,3\r\n+RSRP: 1,2,x,abc")));
    EXPECT_FALSE(shortOne.RfstsRssi());
    EXPECT_FALSE(shortOne.RfstsCarrier());
    EXPECT_THROW(shortOne.RsrpFloat(), FormatException);
    EXPECT_FALSE(ModemCellNetworkMonitor().Rsrp());
}

TEST(NetworkSignalStrengthModel, DecodesTheCacheTimeAndTheSignedStrength) {
    // Four bytes of cache time, 0x00000010 or 16, then two bytes of strength, low byte first.
    // 0xFFA1 as a signed 16-bit number is 65441 - 65536 = -95; read unsigned it would be 65441.
    const NetworkSignalStrengthModel model(ReceivedParameter(0x0126, {0x10, 0, 0, 0, 0xA1, 0xFF}));
    EXPECT_EQ(model.CacheTime, 16);
    EXPECT_EQ(model.SignalStrength, -95);
    EXPECT_FALSE(NetworkSignalStrengthModel(ReceivedParameter(0x0126, {})).SignalStrength);
}

TEST(ModemAccessPointName, ApnAndRegionAsTheReadShowsThem) {
    // The expected texts are plain pointers taken with data(), so the comparisons rely on the
    // AccessPoint constants ending in a NUL.
    const struct {
        std::string raw;
        const char* apn;
        const char* region;
    } cases[] = {
        {"", "Automatic", "Automatic"},
        {std::string(AccessPoint::UsApns[0]), AccessPoint::UsApns[0].data(), "US"},
        {std::string(AccessPoint::UsApns[1]), AccessPoint::UsApns[1].data(), "US"},
        {std::string(AccessPoint::DefaultUsApn), AccessPoint::DefaultUsApn.data(), "US"},
        {std::string(AccessPoint::CanadaApn), AccessPoint::CanadaApn.data(), "Canada"},
        {"private.apn", "private.apn", "Unknown"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.raw);
        const ModemAccessPointName model(ReceivedParameter(0x0115, TextValue(c.raw)));
        // This holds for the empty row too: a present but empty name means Automatic, which
        // differs from having no name at all.
        EXPECT_TRUE(model.ApnHasValue);
        EXPECT_EQ(model.ApnRaw, c.raw);
        EXPECT_EQ(model.Apn(), c.apn);
        EXPECT_EQ(model.ApnRegion(), c.region);
        ExpectEndpointParameter(model.ApnParameter(), "Endpoint.Parameter.Access-Point-Name", c.apn, true);
        // The region is open to all readers, while the name itself is restricted.
        ExpectEndpointParameter(model.ApnRegionParameter(), "Endpoint.Parameter.Access-Point-Region", c.region, false);
    }
}

TEST(ModemAccessPointName, ProcessTakesTheApnAndItsHardwareVersions) {
    const auto withApn = ReceivedPacket([](Pelagon::PelagonPacketBuilder& b) {
        // Low byte first, 73 AF 00 00 is 0xAF73 = 44915 and 02 00 is 2, padded to 002. The last
        // pair, 1, does not appear in MajorMinor, just as the text form below loses its "A." and
        // ".1".
        b.Parameters.Add(Pelagon::PelagonCoreKey::HardwareVersion, Bytes{0x73, 0xAF, 0, 0, 2, 0, 1, 0});
        b.Parameters.Add(Pelagon::PelagonExtendedKey::ModemAccessPointName, TextValue("private.apn"));
        b.Parameters.Add(Pelagon::PelagonCoreKey::HardwareVersionString, TextValue("A.44915-002.1"));
    });
    ModemAccessPointName model;
    model.Process(withApn);
    EXPECT_EQ(model.Apn(), "private.apn");
    ASSERT_TRUE(model.HardwareVersion && model.HardwareVersionString);
    EXPECT_EQ(model.HardwareVersion->MajorMinor(), "44915-002");
    EXPECT_EQ(model.HardwareVersionString->MajorMinor(), "44915-002");
    // The list of regions stays at three for this hardware, although the screen entry offers only
    // two selections for 44915-002.
    EXPECT_EQ(model.ApnRegionValues.size(), 3u);

    // Without the APN key nothing is read, the hardware versions neither.
    const auto withoutApn = ReceivedPacket([](Pelagon::PelagonPacketBuilder& b) {
        b.Parameters.Add(Pelagon::PelagonCoreKey::HardwareVersionString, TextValue("A.44915-002.1"));
    });
    ModemAccessPointName none;
    none.Process(withoutApn);
    const ModemAccessPointName constructed(withoutApn);
    // Process and the packet constructor must agree, so both models pass the same checks. The cast
    // gives both list elements one pointer type, without which the loop's list would not compile.
    for (const ModemAccessPointName* m : {static_cast<const ModemAccessPointName*>(&none), &constructed}) {
        EXPECT_FALSE(m->ApnHasValue);
        EXPECT_FALSE(m->Apn());
        EXPECT_FALSE(m->ApnRegion());
        EXPECT_FALSE(m->ApnParameter());
        EXPECT_FALSE(m->ApnRegionParameter());
        EXPECT_FALSE(m->HardwareVersionString);
        EXPECT_TRUE(m->Parameters().empty());
    }
}

TEST(ModemAccessPointName, ScreenEntryTakesTheHardwareFromTheVersionThenTheText) {
    // The first row gives the version and the text different part numbers, so the result shows
    // that the version wins. An empty shown text means an entry without a hardware version, which
    // offers all three selections.
    const struct {
        const char* name;
        std::optional<Bytes> version;
        std::optional<std::string> text;
        std::optional<std::string> shown;  // none: no entry
        std::size_t selections;
    } cases[] = {
        {"the version", Bytes{0x73, 0xAF, 0, 0, 2, 0, 1, 0}, "A.34068-001.1", "44915-002", 2},
        {"the text", std::nullopt, "A.44915-002.1", "44915-002", 2},
        {"31846-004 by its text", std::nullopt, "A.31846-004.1", std::nullopt, 0},
        {"no hardware", std::nullopt, std::nullopt, "", 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto packet = ReceivedPacket([&](Pelagon::PelagonPacketBuilder& b) {
            // The name is added in every row, since without its key Process reads nothing and the
            // list would be empty for another reason.
            b.Parameters.Add(Pelagon::PelagonExtendedKey::ModemAccessPointName, TextValue(""));
            if (c.version) b.Parameters.Add(Pelagon::PelagonCoreKey::HardwareVersion, *c.version);
            if (c.text) b.Parameters.Add(Pelagon::PelagonCoreKey::HardwareVersionString, TextValue(*c.text));
        });
        ModemAccessPointName model;
        model.Process(packet);
        const auto items = model.Parameters();
        if (!c.shown) {
            EXPECT_TRUE(items.empty());
            continue;
        }
        ASSERT_EQ(items.size(), 1u);
        const auto json = items[0]->ToJson();
        // A missing HwVersion reads as null through the default. The row without hardware
        // therefore expects null, and an entry holding an empty string would fail.
        EXPECT_EQ(json.value("HwVersion", nlohmann::ordered_json()),
                  c.shown->empty() ? nlohmann::ordered_json() : nlohmann::ordered_json(*c.shown));
        EXPECT_EQ(json["Value"]["Selections"].size(), c.selections);
        EXPECT_EQ(json["Value"]["Value"], "");
    }
}

TEST(ModemAccessPointName, ProgramsOnlyAChosenRegion) {
    // A null pointer gives an empty list, that is, a device with no known hardware.
    auto existing = [](const char* hardware) {
        IProgrammableItem::ExistingData data;
        if (hardware != nullptr)
            data.push_back(std::make_shared<Pelagon::Model::HardwareVersionStringModel>(
                ReceivedParameter(0x000B, TextValue(hardware))));
        return data;
    };
    const auto written = [](ModemAccessPointName& model, const IProgrammableItem::ExistingData& data) {
        std::optional<std::string> apn;
        bool appended = false;
        const auto packet =
            ReceivedPacket([&](Pelagon::PelagonPacketBuilder& b) { appended = model.AppendToProgram(b, data); });
        if (const auto value = packet->Parameters[Pelagon::PelagonExtendedKey::ModemAccessPointName])
            apn = value->ReadString();
        // The returned flag must match the packet: true exactly when the name was really added.
        EXPECT_EQ(appended, apn.has_value());
        return apn;
    };

    ModemAccessPointName unset;
    EXPECT_EQ(written(unset, existing("A.34068-002.1")), std::nullopt);

    ModemAccessPointName chosen;
    EXPECT_TRUE(chosen.Parse(nlohmann::ordered_json::parse(R"({"Id": "0115", "Value": {"Value": "US"}})")));
    // Parse keeps the region's name, not an access point name. The name to write is found only in
    // AppendToProgram, from the hardware in the existing data, so one model gives different names
    // below.
    EXPECT_EQ(chosen.ApnRaw, "US");
    // Without a meter mode the part number's other-mode APN.
    EXPECT_EQ(written(chosen, existing("A.34068-002.1")), std::string(AccessPoint::DefaultUsApn));
    EXPECT_EQ(written(chosen, existing("A.35179-001.1")), std::string(AccessPoint::UsApns[1]));
    Pelagon::PelagonPacketBuilder builder;
    // A chosen region cannot be turned into a name without a part number, so this throws instead
    // of writing "US" or skipping the item.
    EXPECT_THROW(chosen.AppendToProgram(builder, existing(nullptr)), ArgumentNullException);

    EXPECT_FALSE(chosen.Parse(nlohmann::ordered_json::parse(R"({"Id": "0115"})")));
    EXPECT_FALSE(chosen.AppendToRead(builder, {}));
    // The builder is the one passed to the throwing call above, so this also shows that nothing
    // was added before the exception.
    EXPECT_EQ(builder.Parameters.size(), 0u);
}
