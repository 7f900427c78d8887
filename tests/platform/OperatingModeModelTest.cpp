// The operating mode model: one number named three ways.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "core/io/BigEndianStream.hpp"
#include "core/io/MemoryStream.hpp"
#include "platform/model/OperatingModeModel.hpp"
#include "support/platform/KeyModelPackets.hpp"

using namespace Varnok;
using namespace Varnok::Pelagon;
using namespace Varnok::Pelagon::Model;
using Testing::ReceivedPacket;
using Testing::ReceivedParameter;

TEST(OperatingModeModel, NamesTheModeThreeWays) {
    struct Case {
        uint16_t mode;
        FirmwareOperatingModes firmware;
        std::string firmwareText, endpointText, meterText;
        bool canActivate;
    };
    using F = FirmwareOperatingModes;
    // The texts differ where the three views part: mode 4 is "RF Fixed" for the firmware but
    // "Active" for endpoint and meter, and 65535 is "Undefined" for the endpoint alone. Activation
    // is possible in the rows whose endpoint text is "Storage" or "Paused".
    const Case cases[] = {
        {0, F::Sleep, "Sleep", "Storage", "Storage", true},
        {1, F::Hibernate, "Hibernate", "Storage", "Storage", true},
        {2, F::WakeOnConsumption, "Wake on Consumption", "Paused", "Paused", true},
        {4, F::RfFixed, "RF Fixed", "Active", "Active", false},
        {8, F::PassThru, "Pass-Thru", "Pass-Thru", "Pass-Thru", false},
        {9, F::Active, "Active", "Active", "Active", false},
        {11, F::Storage, "Storage", "Storage", "Storage", true},
        {12, F::Simulation, "Simulation", "Simulation", "Simulation", false},
        {13, F::Undefined, "Unknown", "Unknown", "Unknown", false},
        {0x1234, F::Undefined, "Unknown", "Unknown", "Unknown", false},
        {65535, F::Undefined, "Unknown", "Undefined", "Unknown", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mode);
        // The low byte goes first, so 0x1234 is handed over as 0x34, 0x12.
        OperatingModeModel model(ReceivedParameter(0x17, {uint8_t(c.mode & 0xFF), uint8_t(c.mode >> 8)}));
        // The number is kept as received even when no enum value fits, so 13 stays readable here
        // while the named mode below becomes Undefined.
        EXPECT_EQ(model.OperatingMode, c.mode);
        EXPECT_EQ(model.FirmwareOperatingMode(), c.firmware);
        // The three enums are separate types with the same numbers, so they are compared as plain
        // integers.
        EXPECT_EQ(static_cast<uint16_t>(model.EndpointOperatingMode()), static_cast<uint16_t>(c.firmware));
        EXPECT_EQ(static_cast<uint16_t>(model.MeterOperatingMode()), static_cast<uint16_t>(c.firmware));
        EXPECT_EQ(model.OperatingModeString(), c.firmwareText);
        EXPECT_EQ(model.EndpointOperatingModeString(), c.endpointText);
        EXPECT_EQ(model.MeterOperatingModeString(), c.meterText);
        EXPECT_EQ(model.EndpointCanActivate(), c.canActivate);
        // The static form needs no model and must give the same text for the bare number.
        EXPECT_EQ(OperatingModeModel::GetMeterOperatingModeDescription(c.mode), c.meterText);
        EXPECT_EQ(model.GetProperty("EndpointOperatingModeString"), PropertyValue(c.endpointText));
    }
}

TEST(OperatingModeModel, WithoutValueNothingIsNamed) {
    // Three ways to have no mode: nothing to decode, a parameter without data, and a packet that
    // carries another key.
    for (const auto& model : {OperatingModeModel(), OperatingModeModel(ReceivedParameter(0x17, {})),
                              OperatingModeModel(ReceivedPacket([](PelagonPacketBuilder& b) {
                                  b.Parameters.Add(PelagonCoreKey::DeviceID, uint32_t{2});
                              }))}) {
        EXPECT_FALSE(model.OperatingMode);
        EXPECT_EQ(model.FirmwareOperatingMode(), FirmwareOperatingModes::Undefined);
        EXPECT_EQ(model.EndpointOperatingMode(), EndpointOperatingModes::Undefined);
        EXPECT_EQ(model.MeterOperatingMode(), MeterOperatingModes::Undefined);
        // A missing mode gives no text at all, while a present but unknown one gives "Unknown".
        // Callers can therefore tell the two apart by the text, though not by the enum, which is
        // Undefined in both cases.
        EXPECT_FALSE(model.OperatingModeString());
        EXPECT_FALSE(model.EndpointOperatingModeString());
        EXPECT_FALSE(model.MeterOperatingModeString());
        EXPECT_FALSE(model.EndpointCanActivate());
    }
}

TEST(OperatingModeModel, PacketByteOrderAndFirstEntry) {
    const auto packet = ReceivedPacket([](PelagonPacketBuilder& b) {
        // The same key is entered twice with different values; the first, 9, must win over 2.
        b.Parameters.Add(PelagonCoreKey::OperatingMode, uint16_t{9}).Add(PelagonCoreKey::OperatingMode, uint16_t{2});
    });
    OperatingModeModel model(packet);
    EXPECT_EQ(model.OperatingMode, 9);
    EXPECT_EQ(model.Packet, packet);
    // This reads the same value stream a second time, so it yields 9 again only if the constructor
    // did not leave the stream at its end.
    model.Process(packet);
    EXPECT_EQ(model.OperatingMode, 9);
    // The value is left rewound for the next reader.
    EXPECT_EQ(packet->Parameters.at(0)->Data->BaseStream().Position(), 0);

    // The parameter is put together by hand with a big-endian factory. Its bytes 0x00, 0x03 are
    // then 3; read low byte first they would be 768.
    auto big = std::make_shared<PelagonParameter>(IO::StreamFactory(IO::BigEndianStream::Create));
    big->KeyValue = 0x17;
    big->Length = 2;
    big->Data = IO::BigEndianStream::Create(std::make_shared<IO::MemoryStream>(std::vector<uint8_t>{0x00, 0x03}));
    EXPECT_EQ(OperatingModeModel(big).OperatingMode, 3);
}

TEST(ZelOperatingModes, Descriptions) {
    EXPECT_STREQ(Description(ZelOperatingModes::WakeOnComsumption), "Paused");
    EXPECT_STREQ(Description(ZelOperatingModes::DormantData), "Dormant Data");
    EXPECT_STREQ(Description(ZelOperatingModes::Unknown), "Unknown");
    // A number outside the enum gives a null pointer, not "Unknown", so a caller must check the
    // result before using it as a string.
    EXPECT_EQ(Description(static_cast<ZelOperatingModes>(13)), nullptr);
}
