// The programming screen built from a read model: which items appear, what
// they hold and lock, and the whole answer for the simulated meter.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/Exceptions.hpp"
#include "platform/model/FlowTotalizerModel.hpp"
#include "platform/model/MeterAttributesModel.hpp"
#include "platform/model/QuorinFunctionalTypeModel.hpp"
#include "platform/model/SecurityLockModels.hpp"
#include "platform/model/ThreeWireModels.hpp"
#include "platform/protocol/PelagonKeys.hpp"
#include "platform/protocol/PelagonSubKeys.hpp"
#include "platform/protocol/SerialPacketSession.hpp"
#include "programming/model/KavloProgrammingModel.hpp"
#include "sim/platform/KeyModelPackets.hpp"
#include "sim/platform/PelagonDevices.hpp"
#include "support/core/ManualClock.hpp"
#include "support/core/RecordingLog.hpp"
#include "support/golden/Golden.hpp"
#include "transport/CrossOverRawCommunications.hpp"

namespace {

using namespace Varnok;
using namespace Varnok::Pelagon;
using namespace Varnok::Pelagon::Model;
using Varnok::Ostrel::Domain::Model::Pelagon::KavloProgrammingModel;
using Varnok::Ostrel::ViewModel::AlarmWithDurationData;
using Varnok::Ostrel::ViewModel::GetProgramDataResponse;
using Json = nlohmann::ordered_json;
using Core = PelagonCoreKey;
using Extended = PelagonExtendedKey;

// Builds a one-parameter packet through the same packet helper the other tests use and takes its
// first parameter, so a key model is filled from received data and not by hand. The fill callback
// adds the sub-keys. The parameter comes back as a shared pointer, so it can be kept after the
// local packet is gone.
std::shared_ptr<const PelagonParameter> SubKeys(uint16_t key,
                                                const std::function<void(PelagonSubKeyValueBuilder&)>& fill) {
    const auto packet = Testing::ReceivedPacket([&](PelagonPacketBuilder& b) { b.Parameters.AddSubKey(key, fill); });
    return packet->Parameters.at(0);
}

// A 5/8" meter in US gallons, as a read leaves it.
void MeterOfSize4(KavloProgrammingModel& m) {
    // The size is given twice on purpose: as the model's own field, which the answer repeats in
    // its ExtraData, and as the nominal size inside the stored attributes. Keep the two equal when
    // changing either.
    m.MeterSize = 4;
    m.VolumeUnitOfMeasure = 4;
    m.AddKeyValue<MeterAttributesModel>(SubKeys(Core::MeterAttributes.Value(), [](PelagonSubKeyValueBuilder& s) {
        s.Add(MeterAttributesSubKey::NominalSize, uint16_t{4});
    }));
}

// Stores both channels whatever the functional type, so what the answer leaves out is the model's
// choice and not a gap in the data. The digit counts differ, 6 for channel 0 and 7 for channel 1,
// which lets a check tell from the value which channel an item came from.
void Encoder(KavloProgrammingModel& m, uint16_t functionalType) {
    const auto type = m.AddKeyValue<QuorinFunctionalTypeModel>(functionalType);
    m.SetFunctionalType(functionalType);
    const auto encoder = m.AddKeyValue<ThreeWireModel>();
    for (const uint8_t channel : {0, 1}) {
        auto model = std::make_shared<ThreeWireChannelModel>();
        model->ChannelId = channel;
        model->DialCount = static_cast<uint8_t>(6 + channel);
        encoder->Add(model);
    }
    // The encoder model needs the type as well as the programming model, which got its flags from
    // SetFunctionalType above. Both are fed from the same word so that they cannot disagree.
    encoder->QuorinFunctionalType = type;
}

// Goes through the serialized text and parses it again, so the checks see what a client would
// receive. Each call uses a new response, because ToResponse refuses one that already holds a
// meter size.
Json Answer(const KavloProgrammingModel& model) {
    GetProgramDataResponse response;
    model.ToResponse(response);
    return Json::parse(response.Json());
}

// Finds the first item with exactly this name, case included: "Rate of Flow" is a screen while
// "Rate Of Flow Unit" is a setting. The pointer leads into the answer and is good only as long as
// that answer lives. A null result means the item is absent, which several checks expect.
const Json* Item(const Json& answer, const std::string& name) {
    for (const auto& item : answer["Data"])
        if (item.value("Name", "") == name) return &item;
    return nullptr;
}

// Keeps the order of the answer, so a test can also check which item of a group comes last.
std::vector<std::string> Names(const Json& answer, const std::string& group) {
    std::vector<std::string> names;
    for (const auto& item : answer["Data"])
        if (item.value("Group", "") == group) names.push_back(item["Name"]);
    return names;
}

TEST(KavloProgrammingModelResponse, EachSettingAppearsAsTheModelHasIt) {
    struct Case {
        const char* Name;
        std::function<void(KavloProgrammingModel&)> Setup;
        std::function<void(const Json&)> Check;
    };
    // Each case changes the base meter in Setup and looks at the finished answer in Check. An
    // empty Setup means the base meter alone already shows the behaviour.
    const std::vector<Case> cases{
        {"billing units from resolution and bars",
         [](KavloProgrammingModel& m) {
             m.Resolution = -2;
             m.BillingBars = 7;
         },
         [](const Json& a) {
             EXPECT_EQ((*Item(a, "Billing Units"))["Value"]["Value"], 0);
             EXPECT_EQ((*Item(a, "Billing Units"))["Value"]["ValueType"], "number");
         }},
        {"the meter size as a number", [](KavloProgrammingModel&) {},
         [](const Json& a) { EXPECT_EQ(a["ExtraData"].dump(), R"({"MeterSize":4})"); }},
        {"rate-of-flow units without acre feet", [](KavloProgrammingModel&) {},
         [](const Json& a) {
             // This is a copy, so removing the entry with value 9 leaves the answer as it was.
             // What remains must equal the rate-of-flow list in content and order, which ties the
             // two lists together without spelling out the units here.
             auto units = (*Item(a, "Unit Of Measure"))["Value"]["Selections"];
             units.erase(std::remove_if(units.begin(), units.end(), [](const Json& u) { return u["Value"] == 9; }),
                         units.end());
             EXPECT_EQ((*Item(a, "Rate Of Flow Unit"))["Value"]["Selections"], units);
             EXPECT_FALSE((*Item(a, "Rate Of Flow Unit"))["Value"].contains("ValueType"));
         }},
        {"functional type 1: both encoder channels", [](KavloProgrammingModel& m) { Encoder(m, 0x0001); },
         [](const Json& a) {
             // With both channels shown, the plain name belongs to channel 0 and the "Dual" name
             // to channel 1. Just the first of them carries a ValueType.
             const auto& single = *Item(a, "Digits From Encoder");
             EXPECT_EQ(single["ChannelId"], 0);
             EXPECT_EQ(single["Value"]["Value"], 6);
             EXPECT_EQ(single["Value"]["ValueType"], "number");
             const auto& dual = *Item(a, "Digits From Encoder - Dual");
             EXPECT_EQ(dual["ChannelId"], 1);
             EXPECT_EQ(dual["Value"]["Value"], 7);
             EXPECT_FALSE(dual["Value"].contains("ValueType"));
         }},
        {"functional type 3: channel 1 alone", [](KavloProgrammingModel& m) { Encoder(m, 0x0003); },
         [](const Json& a) {
             // Channel 1 now takes the plain name, so the name alone does not tell the channel; a
             // reader has to use ChannelId. Channel 0 is in the model but does not appear.
             EXPECT_EQ(Item(a, "Digits From Encoder - Dual"), nullptr);
             const auto& only = *Item(a, "Digits From Encoder");
             EXPECT_EQ(only["ChannelId"], 1);
             EXPECT_EQ(only["Id"], "0043-04-01");
         }},
        {"no encoder read: nine digits, locked", [](KavloProgrammingModel&) {},
         [](const Json& a) {
             // Without an encoder model the item still appears, but it has no channel and its
             // value is fixed at 9.
             const auto& item = *Item(a, "Digits From Encoder");
             EXPECT_FALSE(item.contains("ChannelId"));
             EXPECT_EQ(item["Value"]["Value"], 9);
             EXPECT_EQ(item["Value"]["Locked"], true);
         }},
        {"a MID meter locks its event counter and segment tests", [](KavloProgrammingModel& m) { m.IsMid = true; },
         [](const Json& a) {
             for (const auto* name : {"Event Counter", "All Segments ON", "All Segments OFF"})
                 EXPECT_EQ((*Item(a, name))["Locked"], true) << name;
             // The counterpart: the MID lock is for particular screens and must not spread to the
             // rest.
             EXPECT_EQ((*Item(a, "Rate of Flow"))["Locked"], false);
         }},
        {"without MID no event counter", [](KavloProgrammingModel&) {},
         [](const Json& a) {
             EXPECT_EQ(Item(a, "Event Counter"), nullptr);
             EXPECT_EQ((*Item(a, "All Segments OFF"))["Locked"], false);
         }},
        {"no pressure sensor: no pressure screen or unit", [](KavloProgrammingModel&) {},
         [](const Json& a) {
             EXPECT_EQ(Item(a, "Pressure"), nullptr);
             EXPECT_EQ(Item(a, "Pressure Unit"), nullptr);
         }},
        {"an integral product code shows the communication status",
         [](KavloProgrammingModel& m) { m.ProductCode = std::make_shared<ProductCodeModel>(uint32_t{0x0702}); },
         [](const Json& a) { EXPECT_NE(Item(a, "Communication Status"), nullptr); }},
        {"another product code does not",
         [](KavloProgrammingModel& m) { m.ProductCode = std::make_shared<ProductCodeModel>(uint32_t{0x0700}); },
         [](const Json& a) { EXPECT_EQ(Item(a, "Communication Status"), nullptr); }},
        {"the flow choice without total consumption",
         [](KavloProgrammingModel& m) {
             // The lookup hands out the catalogue's own entry, which new models share. Enabling a
             // copy and putting it into this model's Screens keeps the change from reaching the
             // catalogue and the other cases.
             auto forward =
                 std::make_shared<KavloProgrammingModel::Screen>(*KavloProgrammingModel::ScreenLookupById()[25]);
             forward->Enabled = true;
             m.Screens.Set(25, forward);
         },
         [](const Json& a) {
             const auto& flow = *Item(a, "Flow");
             EXPECT_EQ(flow["Enabled"], true);
             // The two flow screens, 5 and 25, are merged into one item whose value is the id text
             // of the chosen screen. The default stays screen 5 even while 25 is chosen.
             EXPECT_EQ(flow["Value"]["Value"], KavloProgrammingModel::ScreenIds()[25]);
             EXPECT_EQ(flow["Value"]["DefaultValue"], KavloProgrammingModel::ScreenIds()[5]);
         }},
        {"both flow screens off", [](KavloProgrammingModel&) {},
         [](const Json& a) {
             const auto& flow = *Item(a, "Flow");
             EXPECT_EQ(flow["Enabled"], false);
             // With neither enabled the item is off but still holds a choice, and that is screen
             // 25, not the default.
             EXPECT_EQ(flow["Value"]["Value"], KavloProgrammingModel::ScreenIds()[25]);
         }},
        {"without the rate-of-flow screen no screen rule", [](KavloProgrammingModel& m) { m.Screens.Remove(8); },
         [](const Json& a) {
             // Screen 8 is "Rate of Flow". Taking it out must remove the rule from the whole
             // answer, not just from its own item.
             for (const auto& item : a["Data"]) EXPECT_FALSE(item.contains("OnChange")) << item["Name"];
         }},
        {"listed keys lock their settings",
         [](KavloProgrammingModel& m) {
             // The bytes are three keys of two bytes each, low byte first: 0x0030, 0x0031 and
             // 0x0043. Together they lock the four settings checked below.
             m.AddKeyValue<SecurityLockedKeysModel>(Testing::ReceivedParameter(Extended::SecurityLockedKeys.Value(),
                                                                               {0x30, 0x00, 0x31, 0x00, 0x43, 0x00}));
             Encoder(m, 0x0001);
         },
         [](const Json& a) {
             for (const auto* name : {"Unit Of Measure", "Billing Units", "Rate Of Flow Unit", "Rate Of Flow Time"})
                 EXPECT_EQ((*Item(a, name))["Value"]["Locked"], true) << name;
             // The encoder takes its lock from its own model, set after a read.
             EXPECT_EQ((*Item(a, "Digits From Encoder"))["Value"]["Locked"], false);
         }},
        {"no temperature unit read: no item", [](KavloProgrammingModel&) {},
         [](const Json& a) { EXPECT_EQ(Item(a, "Temperature Unit"), nullptr); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        // A new model for each case, filled with the base meter before Setup runs, so a case can
        // override the base and leaves nothing behind for the next one.
        KavloProgrammingModel model;
        MeterOfSize4(model);
        c.Setup(model);
        c.Check(Answer(model));
    }
}

TEST(KavloProgrammingModelResponse, OnlyTheRateOfFlowScreenGivesEveryScreenItsRule) {
    KavloProgrammingModel model;
    MeterOfSize4(model);
    const auto answer = Answer(model);
    const auto screens = Names(answer, "Screens");
    // Stops the test here if the group is empty: back() needs an element, and the loop below would
    // pass without checking anything.
    ASSERT_FALSE(screens.empty());
    EXPECT_EQ(screens.back(), "Flow");
    for (const auto& item : answer["Data"])
        if (item["Group"] == "Screens") {
            EXPECT_TRUE(item.contains("OnChange")) << item["Name"];
        }
    // The rule works with two marks on other items: the rate-of-flow screen is the one enabled by
    // default, and "All Segments OFF" is skipped when defaults are applied to the group.
    EXPECT_EQ((*Item(answer, "Rate of Flow"))["GroupEnabledDefault"], true);
    EXPECT_EQ((*Item(answer, "All Segments OFF"))["GroupEnabledDefaultSkip"], true);
}

TEST(KavloProgrammingModelResponse, WhatItCannotShowFails) {
    KavloProgrammingModel model;
    MeterOfSize4(model);
    GetProgramDataResponse response;
    // The response already holds a meter size, and ToResponse adds its own instead of overwriting,
    // so the duplicate is refused. A response can therefore take one model's answer.
    response.ExtraData["MeterSize"] = 9;
    EXPECT_THROW(model.ToResponse(response), ArgumentException);

    // Size 0x63 is not one the model knows, so its lookup throws and no item is built on a guessed
    // size.
    KavloProgrammingModel unknownSize;
    unknownSize.MeterSize = 0x63;
    GetProgramDataResponse other;
    EXPECT_THROW(unknownSize.ToResponse(other), KeyNotFoundException);
}

TEST(KavloProgrammingModelResponse, TheSimulatedMetersScreen) {
    Testing::ManualClock clock;
    auto log = std::make_shared<Testing::RecordingLog>();
    auto host = std::make_shared<Communication::CrossOverRawCommunications>();
    Testing::SimulatedPelagonDevice device;
    // The device gets its recorded meter before it is attached and before the session reads from
    // it. Clock, log, host and device are declared ahead of the session, so they are destroyed
    // after it.
    Testing::PlayKavloG2Meter(device);
    device.AttachTo(host->CrossCommunications());
    SerialPacketSession session(host, log, clock);

    const auto model = KavloProgrammingModel::FromSerial(session);
    // Sets the product code after the read, to a value for which no "Communication Status" item
    // appears, so the golden file does not depend on what the read left there.
    model->ProductCode = std::make_shared<ProductCodeModel>(uint32_t{0x0700});
    GetProgramDataResponse response;
    model->ToResponse(response);
    Testing::ExpectGolden("programming/golden/KavloG2ProgrammingScreen.json", response.Json());
}

}  // namespace
