// Valve status texts of the older endpoints and the valve parameters of the newer platform.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "core/services/FixedTimeProvider.hpp"
#include "domain/models/Valve.hpp"
#include "domain/models/ValveParameters.hpp"
#include "sim/platform/KeyModelPackets.hpp"

using namespace Varnok;
using namespace Varnok::Ostrel::Models;
namespace PM = Varnok::Pelagon::Model;
using Pelagon::PelagonCoreKey;
using Pelagon::PelagonSubKeyValueBuilder;

// The numeric cases sit on both sides of each limit, so moving a limit by one changes at least one
// expected text.
TEST(Valve, Humanizers) {
    // Positions 0 to 5 are restricted, 6 to 94 partial and 95 to 100 open. A value just outside 0
    // to 100 gets an error text and is not clamped to the nearest band.
    const std::pair<int32_t, const char*> positions[] = {{5, "Restricted"},      {0, "Restricted"},    {6, "Partial"},
                                                         {94, "Partial"},        {95, "Open"},         {100, "Open"},
                                                         {101, "Error Unknown"}, {-1, "Error Unknown"}};
    for (const auto& [position, text] : positions) EXPECT_EQ(Valve::HumanizePosition(position), text) << position;

    // A stroke count of 455 is still good, 456 to 467 is low, and 468 asks for replacement.
    const std::pair<int32_t, const char*> strokes[] = {{455, "GOOD"}, {456, "LOW"}, {467, "LOW"}, {468, "REPLACE"}};
    for (const auto& [count, text] : strokes) EXPECT_EQ(Valve::HumanizeBatteryStatus(count), text) << count;

    // Modes 0 and 11 share one text, so the mode number cannot be recovered from it.
    EXPECT_EQ(Valve::HumanizeOperatingMode(0), "Test");
    EXPECT_EQ(Valve::HumanizeOperatingMode(11), "Test");
    EXPECT_EQ(Valve::HumanizeOperatingMode(1), "Active");
    EXPECT_EQ(Valve::ValveProductCode(), 0x0500);
}

TEST(Valve, StatusTexts) {
    // Columns are the raw status, the current text and the old text. 0x0012 sets two bits but
    // prints its text once, bit 0 alone prints nothing, and 0x8000 adds the re-home text in the
    // current form while the old form leaves it out.
    const std::tuple<int32_t, const char*, const char*> cases[] = {
        {0x0000, "", ""},
        {0x0012, "Movement Error", "Movement Error"},
        {0x8044, "Magnetic Tamper,Locally Actuated,Re-Home Required", "Magnetic Tamper,Locally Actuated"},
        {0x0001, "", ""},
        {0x0056, "Movement Error,Magnetic Tamper,Locally Actuated", "Movement Error,Magnetic Tamper,Locally Actuated"},
    };
    for (const auto& [status, text, old] : cases) {
        EXPECT_EQ(Valve::HumanizeStatus(status), text) << status;
        EXPECT_EQ(Valve::HumanizeStatusOld(status), old) << status;
    }
    // 0xFFC2 holds bit 1 and bits 6 to 15 and prints nothing, so the five texts of 0x003F come
    // from bits 0, 2, 3, 4 and 5.
    EXPECT_EQ(Valve::HumanizeHostStatus(0x003F),
              "Post Open Flow,Movement Delay,Post Open Processing Error,Valve Tamper,Locally Actuated");
    EXPECT_EQ(Valve::HumanizeHostStatus(0xFFC2), "");
    // 0x0200 is part of 0xFFC2 above, so the table holds a text that HumanizeHostStatus does not
    // print.
    EXPECT_EQ(Valve::ValveHostStatusStrings.at(0x0200), "Maintenance Delay");
    EXPECT_EQ(Valve::ValveHostStatusStrings.size(), 7u);
}

TEST(Valve, StatusRecordText) {
    // The status word is printed in decimal: 0x8044 is 32768 + 68 = 32836. The uneven spacing
    // around the equals signs is part of the expected text.
    EXPECT_EQ((ValveStatus{100, 455, 19, 0x8044}).ToString(),
              "currentPosition = 100, strokeCount=455, customStatus = 19, valveStatus=32836");
}

TEST(ValveParameters, FromAPartialReport) {
    // The packet carries two sub-keys under one key, which leaves the other blocks of the model
    // unset.
    const auto packet = Testing::ReceivedPacket([](Pelagon::PelagonPacketBuilder& b) {
        b.Parameters.AddSubKey(0x0700, [](PelagonSubKeyValueBuilder& s) {
            s.Add(PelagonCoreKey::DeviceID, uint32_t{12345678});
            s.Add(PelagonCoreKey::ValvePositionPercentage, uint8_t{100});
        });
    });
    const PM::ValveReportedParametersModel model(packet);
    const auto factory = ParametersOf(model);
    // The dump is compared as text, so the key order counts, unset members must appear as null,
    // and the numeric device ID must come out as a string.
    EXPECT_EQ(factory.DeviceID()->ToJson().dump(),
              R"({"Name":"Valve.Parameter.Device-ID","Group":"Valve","OrderName":0,"OrderGroup":1400,)"
              R"("ValueType":"string","Tags":null,"Permission":null,"Value":"12345678","Units":null})");
    EXPECT_EQ(factory.Position()->Value, "Open");
    EXPECT_EQ(*factory.Position()->Name, "Valve.Parameter.Position");
    // A block that was not reported gives a null parameter, not one with an empty value, so
    // callers must check before dereferencing.
    EXPECT_FALSE(factory.FirmwareVersions());
    EXPECT_FALSE(factory.OperatingMode());
    EXPECT_FALSE(factory.CustomStatus());
    EXPECT_FALSE(factory.BatteryLife());
    EXPECT_FALSE(factory.LastMovementTime());
}

TEST(ValveParameters, FromAFullReport) {
    Services::FixedTimeProvider now(DateTime(2024, 5, 1, 12, 0, 0, 0, DateTimeKind::Utc));
    PM::ValveReportedParametersModel model(now);
    model.FirmwareVersion = std::make_shared<PM::FirmwareVersionModel>(std::string("1.2.3"));
    model.OperatingMode = std::make_shared<PM::OperatingModeModel>();
    model.OperatingMode->OperatingMode = 40;
    model.CustomStatus = std::make_shared<PM::CustomStatusModel>(uint16_t{0x0013});
    // Low byte first, 0x00000E10 is 3600 seconds since the last movement and 0x01C8 is 456
    // strokes. The fixed noon clock minus one hour gives 11:00, and 456 falls in the low battery
    // band.
    model.ValveDiagnostics = std::make_shared<PM::ValveDiagnosticsModel>(
        Testing::ReceivedParameter(0x18, {0x10, 0x0E, 0, 0, 0xC8, 0x01}), now);
    const auto factory = ParametersOf(model);
    EXPECT_EQ(factory.FirmwareVersions()->Value, "1.2.3");
    EXPECT_EQ(*factory.FirmwareVersions()->Name, "Device.Parameter.Firmware-Version");
    // A mode that is present but not recognised, 40 here, still gives a parameter.
    EXPECT_EQ(factory.OperatingMode()->Value, "Unknown");
    EXPECT_EQ(factory.CustomStatus()->Value, "Movement Error");
    EXPECT_EQ(*factory.CustomStatus()->Name, "Valve.Parameter.Status-Indicators");
    EXPECT_EQ(factory.BatteryLife()->Value, "LOW");
    EXPECT_EQ(factory.BatteryLife()->ValueType, "battery-life");
    EXPECT_EQ(factory.LastMovementTime()->Value, "2024-05-01T11:00:00.0000000Z");
    EXPECT_EQ(factory.LastMovementTime()->ValueType, "date-time");

    // Blank texts give no parameter.
    model.CustomStatus->ValveStatusRaw = 0;
    // The factory was built before this change and still sees it, so it reads the model on each
    // call and keeps no earlier result.
    EXPECT_FALSE(factory.CustomStatus());
    model.OperatingMode->OperatingMode.reset();
    EXPECT_FALSE(factory.OperatingMode());
}

TEST(ValveParameters, HostStatusAlwaysGivesAParameter) {
    const PM::ValveHostStatusModel none(std::optional<uint16_t>(0));
    const auto empty = ParametersOf(none).ValveHostStatus();
    // Stops the test here if the pointer is null, because the next lines dereference it.
    ASSERT_TRUE(empty);
    EXPECT_FALSE(empty->Value);
    EXPECT_EQ(*empty->Name, "Valve.Parameter.Status-Indicators");
    // 0x85 is 0x80 + 0x04 + 0x01. This text joins with a comma and a space and puts the movement
    // delay first, unlike HumanizeHostStatus.
    EXPECT_EQ(ParametersOf(PM::ValveHostStatusModel(uint16_t{0x85})).ValveHostStatus()->Value,
              "Movement Delay, Post Open Flow, Re-Home");
}
