// Reading a list of per-key models from the simulated endpoint, and the meter mode model.
#include <gtest/gtest.h>

#include "core/Exceptions.hpp"
#include "platform/model/IdentityModels.hpp"
#include "platform/model/SecurityLockModels.hpp"
#include "platform/protocol/PelagonKeys.hpp"
#include "platform/protocol/SerialPacketSession.hpp"
#include "programming/DeviceStatusModels.hpp"
#include "programming/FirmwareModel.hpp"
#include "programming/MeterModeModel.hpp"
#include "sim/platform/KeyModelPackets.hpp"
#include "sim/platform/ProgrammingKeyHandlers.hpp"
#include "sim/platform/SimulatedPelagonDevice.hpp"
#include "support/core/ManualClock.hpp"
#include "support/core/RecordingLog.hpp"
#include "transport/CrossOverRawCommunications.hpp"

using namespace Varnok;
using namespace Varnok::Ostrel::Domain::Model::Pelagon;
using namespace Varnok::Ostrel::Domain::Model::Pelagon::Data;
using namespace Varnok::Pelagon;
using namespace Varnok::Pelagon::Model;
using Testing::ReceivedPacket;
using Testing::ReceivedParameter;
using Keys = std::vector<uint16_t>;

namespace {

// Connects a session to a simulated endpoint. Tests read through the session and then look at the
// requests the device recorded, which shows how FirmwareModel groups its keys.
class FirmwareModelRead : public ::testing::Test {
protected:
    FirmwareModelRead() {
        device.AttachTo(host->CrossCommunications());
        Testing::AddEndpointKeyHandlers(device);
    }

    // The keys each request asked for, request by request.
    std::vector<Keys> AskedKeys() const {
        // Leaves out the device id key, so a request that holds nothing else appears as an empty
        // list instead of vanishing. Tests can therefore count requests as well as keys.
        std::vector<Keys> asked;
        for (const auto& request : device.Requests()) {
            Keys keys;
            for (const auto& parameter : request->Parameters) {
                if (parameter->KeyValue == PelagonCoreKey::DeviceID.Value()) continue;
                // A read names its keys without values; data here would mean that something was
                // being written.
                EXPECT_FALSE(parameter->HasData());
                keys.push_back(parameter->KeyValue);
            }
            asked.push_back(keys);
        }
        return asked;
    }

    Testing::ManualClock clock;
    std::shared_ptr<Testing::RecordingLog> log = std::make_shared<Testing::RecordingLog>();
    std::shared_ptr<Communication::CrossOverRawCommunications> host =
        std::make_shared<Communication::CrossOverRawCommunications>();
    Testing::SimulatedPelagonDevice device;
    // Stays below host, log and clock, because members are built in the order of their declaration
    // and the session takes all three.
    SerialPacketSession session{host, log, clock};
};

}  // namespace

// The models are added in mixed order. The two firmware version keys still go out first, one
// request each, and the other three follow together in the order they were added.
TEST_F(FirmwareModelRead, AsksForTheFirmwareVersionsAloneAndTheRestTogether) {
    FirmwareModel models;
    models.Add<MeterModeModel>()
        .Add<FirmwareVersionModel>()
        .Add<DeviceStatusModel>()
        .Add<FirmwareVersionStringModel>()
        .Add<HardwareVersionModel>();
    const auto reply = models.Read(session);
    ASSERT_NE(reply, nullptr);
    EXPECT_EQ(AskedKeys(), (std::vector<Keys>{{0x0008}, {0x0009}, {0x0200, 0x0014, 0x000A}}));

    EXPECT_EQ(models.Get<FirmwareVersionModel>()->ArmVersion->Version(), "1.11.1200");
    EXPECT_EQ(models.Get<FirmwareVersionStringModel>()->FullVersionString, "1.11.1200");
    const auto meterMode = models.Get<MeterModeModel>();
    EXPECT_TRUE(meterMode->IsQxn());
    // The meter mode model also picks up the hardware version, because both keys are answered in
    // the same shared reply.
    ASSERT_NE(meterMode->HardwareVersion, nullptr);
    EXPECT_EQ(meterMode->HardwareVersion->Major, 41807u);
    EXPECT_EQ(models.Get<DeviceStatusModel>()->StatusString(),
              "3-Wire Transaction Error, Kavlo Plus Meter Tamper, Tamper");
    // Asking for the base type returns the whole list, here five models. Asking for a kind that
    // was not added gives null.
    EXPECT_EQ(models.GetMany<PelagonData>().size(), 5u);
    EXPECT_EQ(models.Get<DeviceUptimeModel>(), nullptr);
}

TEST_F(FirmwareModelRead, AListOfOnlyTheFirmwareVersionStillSendsTheThirdPacket) {
    FirmwareModel models;
    models.Add<FirmwareVersionModel>();
    models.Read(session);
    // The firmware version goes out alone, and the request for the remaining keys is sent even
    // though none remain. Key 0x0009 is not asked for, since its model is not in the list.
    EXPECT_EQ(AskedKeys(), (std::vector<Keys>{{0x0008}, {}}));
}

TEST_F(FirmwareModelRead, SameKindTwiceIsReadTogetherAndGetManyKeepsTheOrder) {
    FirmwareModel models;
    models.Add<DeviceStatusModel>().Add<DeviceStatusModel>();
    models.Read(session);
    // Two models of one kind put their key in the request twice. Without a firmware model in the
    // list, this is the one request sent.
    EXPECT_EQ(AskedKeys(), (std::vector<Keys>{{0x0014, 0x0014}}));
    const auto both = models.GetMany<DeviceStatusModel>();
    ASSERT_EQ(both.size(), 2u);
    // With duplicates, Get returns the first one added. The second is filled from the reply as
    // well, as the next line shows.
    EXPECT_EQ(both[0], models.Get<DeviceStatusModel>());
    EXPECT_EQ(both[1]->StatusRaw, 0x0181);
}

TEST_F(FirmwareModelRead, WithoutALockModelTheLockFlagsStay) {
    FirmwareModel models;
    models.Add<MeterModeModel>().Add<DeviceStatusModel>();
    // Set by hand before the read. With no lock model in the list nothing is known about locks, so
    // Read must leave the flags as they are.
    models[0]->Locked = true;
    models.Read(session);
    EXPECT_TRUE(models[0]->Locked);
    EXPECT_FALSE(models[1]->Locked);
}

TEST_F(FirmwareModelRead, LocksComeFromTheLockedKeysReply) {
    // Keys are stored low byte first: 0x00, 0x02 is 0x0200, the meter mode, and 0x0C, 0x10 is
    // 0x100C, the locked-keys model's own key. Device status, 0x0014, is not among them.
    device.SetValue(PelagonExtendedKey::SecurityLockedKeys.Value(), {0x00, 0x02, 0x0C, 0x10, 0xFF, 0xFF});
    FirmwareModel models;
    models.Add<MeterModeModel>().Add<DeviceStatusModel>().Add<SecurityLockedKeysModel>().Add<FirmwareVersionModel>();
    // Starts out locked to show that the read also clears a flag when the reply does not list the
    // key.
    models[1]->Locked = true;
    models.Read(session);
    EXPECT_EQ(AskedKeys(), (std::vector<Keys>{{0x0008}, {0x0200, 0x0014, 0x100C}}));
    EXPECT_TRUE(models.Get<MeterModeModel>()->Locked);
    EXPECT_FALSE(models.Get<DeviceStatusModel>()->Locked);
    EXPECT_TRUE(models.Get<SecurityLockedKeysModel>()->Locked);
    // This model is read in a request of its own, but its flag is still settled by the lock list.
    EXPECT_FALSE(models.Get<FirmwareVersionModel>()->Locked);

    // A device that reports no locks unlocks what an earlier read locked.
    device.SetValue(PelagonExtendedKey::SecurityLockedKeys.Value(), {});
    models.Read(session);
    EXPECT_FALSE(models.Get<MeterModeModel>()->Locked);
    EXPECT_FALSE(models.Get<SecurityLockedKeysModel>()->Locked);
}

// Two kinds of failure reach the caller differently: no answer gives a null reply and leaves the
// model without a value, while an error raised in the session comes out of Read as an exception.
TEST_F(FirmwareModelRead, ASilentDeviceLeavesTheModelsEmptyAndASessionErrorPassesThrough) {
    FirmwareModel models;
    models.Add<MeterModeModel>();
    device.FailNext(Testing::SimulatedPelagonDevice::Fault::Silent);
    EXPECT_EQ(models.Read(session), nullptr);
    EXPECT_FALSE(models.Get<MeterModeModel>()->Mode);

    // A frame cut short on a channel that then stays silent times out.
    device.FailNext(Testing::SimulatedPelagonDevice::Fault::CutFrame);
    EXPECT_THROW(models.Read(session), TimeoutException);
}

TEST(MeterModeModel, ModeAndEndpointType) {
    const std::pair<std::optional<uint8_t>, std::optional<std::string>> cases[] = {
        {0, "Encoder 3-Wire"}, {1, "Pulse/QXN Mode"}, {2, "Reed Switch"}, {7, "Unknown"}, {std::nullopt, std::nullopt}};
    for (const auto& [mode, type] : cases) {
        MeterModeModel model;
        model.Mode = mode;
        EXPECT_EQ(model.EndpointType(), type);
        // An empty mode compares as unequal to 1, so this line covers the case without a mode too.
        EXPECT_EQ(model.IsQxn(), mode == uint8_t{1});
    }
    const MeterModeModel parsed(ReceivedParameter(0x0200, {0x02}));
    EXPECT_EQ(parsed.Mode, 2);
    // A single parameter carries just the mode. The hardware version can come only from a packet
    // that holds both keys.
    EXPECT_EQ(parsed.HardwareVersion, nullptr);
}

TEST(MeterModeModel, PacketGivesModeAndHardwareVersion) {
    const MeterModeModel model(ReceivedPacket([](PelagonPacketBuilder& b) {
        // The part number is stored low byte first: 0xA34F is 41807. The dash number that follows
        // is 6, a pair that the list of offered hardware further down contains.
        b.Parameters.Add(PelagonCoreKey::HardwareVersion, std::vector<uint8_t>{0x4F, 0xA3, 0, 0, 6, 0, 0, 0});
        b.Parameters.Add(PelagonExtendedKey::MeterMode, uint8_t{0});
    }));
    EXPECT_EQ(model.Mode, 0);
    ASSERT_NE(model.HardwareVersion, nullptr);
    EXPECT_TRUE(model.HardwareVersion->IsTeskarVrem());
    EXPECT_TRUE(model.IsProgrammableHardware());

    // A packet with neither key leaves both fields empty, and missing hardware counts as not
    // programmable.
    const MeterModeModel without(
        ReceivedPacket([](PelagonPacketBuilder& b) { b.Parameters.Add(PelagonCoreKey::DeviceStatus, uint16_t{1}); }));
    EXPECT_FALSE(without.Mode);
    EXPECT_EQ(without.HardwareVersion, nullptr);
    EXPECT_FALSE(without.IsProgrammableHardware());
}

TEST(MeterModeModel, ProgramsTheModeOnlyWhenTheDeviceHasOne) {
    MeterModeModel edited(uint8_t{0});
    auto current = std::make_shared<MeterModeModel>(uint8_t{0});
    // The status model comes first to show that the search passes over models of other kinds.
    const std::vector<std::shared_ptr<PelagonData>> existing{std::make_shared<DeviceStatusModel>(), current};

    PelagonPacketBuilder builder;
    // The edited mode equals the current one and is still written, so an unchanged value is not
    // skipped.
    EXPECT_TRUE(edited.AppendToProgram(builder, existing));
    ASSERT_EQ(builder.Parameters.size(), 1u);
    const auto& entry = *builder.Parameters.begin();
    EXPECT_EQ(entry.KeyValue, 0x0200);
    EXPECT_EQ(WriteToArray(builder.StreamCreator(), entry.Value), (std::vector<uint8_t>{0x00}));

    PelagonPacketBuilder none;
    // The list shares this model, so clearing its mode here changes what the next call finds in
    // existing.
    current->Mode.reset();
    // Three reasons to refuse: the device's model has no mode, the device has no such model, and
    // the edited model has no mode. The same builder is used throughout to show that a refusal
    // adds nothing to it.
    EXPECT_FALSE(edited.AppendToProgram(none, existing));
    EXPECT_FALSE(edited.AppendToProgram(none, {}));
    EXPECT_FALSE(MeterModeModel().AppendToProgram(none, {std::make_shared<MeterModeModel>(uint8_t{1})}));
    EXPECT_EQ(none.Parameters.size(), 0u);
}

namespace {

std::shared_ptr<HardwareVersionModel> Hardware(uint32_t part, uint16_t dash) {
    auto model = std::make_shared<HardwareVersionModel>();
    model->Major = part;
    model->Minor = dash;
    return model;
}

}  // namespace

TEST(MeterModeModel, ProgrammingScreenEntryAsGoldenJson) {
    MeterModeModel model(uint8_t{2});
    model.HardwareVersion = Hardware(41807, 1);
    const auto items = model.Parameters();
    ASSERT_EQ(items.size(), 1u);
    ASSERT_TRUE(items[0]);
    // The whole text is compared, so field order counts. The id is the key 0x0200 in four hex
    // digits. The value 2 is kept although the selections list just 0 and 1.
    EXPECT_EQ(items[0]->ToJson().dump(),
              R"({"Name":"Endpoint.Parameter.Meter-Mode","NameOrder":0,"Group":"Endpoint","GroupOrder":1100,)"
              R"("Id":"0200","ParameterType":"Endpoint","Locked":false,"Value":{"Id":"0200","Value":"2",)"
              R"("ValueType":"string","Locked":false,"Selections":[{"Value":"0","Description":"Encoder 3-Wire"},)"
              R"({"Value":"1","Description":"Pulse/QXN Mode"}]}})");
}

TEST(MeterModeModel, OfferedOnlyForTheListedHardware) {
    // Part and dash number are judged as a pair: dash 3 is offered for 41839 but not for 41807 or
    // 41852. An unknown part is not offered even with dash 1.
    const std::tuple<uint32_t, uint16_t, bool> cases[] = {
        {41807, 1, true}, {41807, 2, true}, {41852, 1, true},  {41866, 1, true},  {41839, 3, true},  {41807, 5, true},
        {41807, 6, true}, {41852, 6, true}, {41807, 4, false}, {41807, 3, false}, {41852, 3, false}, {12345, 1, false},
    };
    for (const auto& [part, dash, offered] : cases) {
        MeterModeModel model(uint8_t{0});
        model.HardwareVersion = Hardware(part, dash);
        // Prints the pair on failure, since the loop has no trace to tell which case it was.
        EXPECT_EQ(model.Parameters().size(), offered ? 1u : 0u) << part << "-" << dash;
    }
    // Both the hardware and the mode are needed for an entry. Lacking one of them gives an empty
    // list, not an error.
    MeterModeModel noHardware(uint8_t{0});
    EXPECT_TRUE(noHardware.Parameters().empty());
    MeterModeModel noMode;
    noMode.HardwareVersion = Hardware(41807, 1);
    EXPECT_TRUE(noMode.Parameters().empty());
}

TEST(MeterModeModel, ParseAndAppendToReadAreNotImplemented) {
    MeterModeModel model;
    PelagonPacketBuilder builder;
    // These two calls throw instead of quietly doing nothing, so a caller that relies on them
    // finds out at once. AppendReadBuilder is supported and reports success.
    EXPECT_THROW(model.Parse(nlohmann::ordered_json::object()), NotSupportedException);
    EXPECT_THROW(model.AppendToRead(builder, {}), NotSupportedException);
    EXPECT_TRUE(model.AppendReadBuilder(builder));
}
