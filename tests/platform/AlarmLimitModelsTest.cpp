// The flow-related alarm limits and the unit-name tables they read.
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/model/AlarmLimitModels.hpp"
#include "platform/model/PelagonDataModel.hpp"
#include "support/platform/KeyModelPackets.hpp"

using namespace Varnok;
using namespace Varnok::Pelagon;
using namespace Varnok::Pelagon::Model;
using Testing::ReceivedPacket;
using Testing::ReceivedParameter;

namespace {

// Builds a packet in which the wanted key comes second, behind a product code, so a model has to
// look its parameter up by key and cannot just take the first one.
std::shared_ptr<PelagonPacket> PacketWith(uint16_t key, const std::vector<uint8_t>& value) {
    return ReceivedPacket([&](PelagonPacketBuilder& b) {
        b.Parameters.Add(PelagonCoreKey::ProductCode, uint32_t{0x0702});
        // The value is written by a callback, so its length has to be given separately and must
        // match the bytes written. The callback holds its own copy of the bytes and does not
        // depend on the caller's vector.
        b.Parameters.Add(
            key, [value](IO::StreamBase& s) { s.Write(value); }, static_cast<uint16_t>(value.size()));
    });
}

// Every limit model the same way, so one table covers them all.
template <class M>
std::unique_ptr<AlarmLimitData> FromPacket(const std::shared_ptr<PelagonPacket>& packet) {
    // Returning the base type gives the instances for all models one signature, so that they fit
    // the plain function pointers in LimitCase.
    return std::make_unique<M>(packet);
}
template <class M>
std::unique_ptr<AlarmLimitData> FromParameter(const std::shared_ptr<const PelagonParameter>& parameter) {
    return std::make_unique<M>(parameter);
}

// Describes one limit model by its key and its two ways of construction, so that the test loop
// needs no template code.
struct LimitCase {
    const char* Name;
    uint16_t Key;
    std::unique_ptr<AlarmLimitData> (*ByPacket)(const std::shared_ptr<PelagonPacket>&);
    std::unique_ptr<AlarmLimitData> (*ByParameter)(const std::shared_ptr<const PelagonParameter>&);
    // The name the limit gives unit code 4.
    const char* UnitFourName;
};

// Unit code 4 is used because the two unit tables name it differently. The four flow limits give a
// rate, while ReverseTotal reads the volume table and gives US Gallons. A model wired to the wrong
// table therefore fails.
const LimitCase Limits[] = {
    {"LowFlow", 0xA2, FromPacket<LowFlowAlarmLimitModel>, FromParameter<LowFlowAlarmLimitModel>,
     "Cubic Meters per Minute"},
    {"HighFlow", 0xA3, FromPacket<HighFlowAlarmLimitModel>, FromParameter<HighFlowAlarmLimitModel>,
     "Cubic Meters per Minute"},
    {"NoUsage", 0xA6, FromPacket<NoUsageAlarmLimitModel>, FromParameter<NoUsageAlarmLimitModel>,
     "Cubic Meters per Minute"},
    {"Leak", 0xA7, FromPacket<LeakAlarmLimitModel>, FromParameter<LeakAlarmLimitModel>, "Cubic Meters per Minute"},
    {"ReverseTotal", 0xA8, FromPacket<ReverseTotalAlarmLimitModel>, FromParameter<ReverseTotalAlarmLimitModel>,
     "US Gallons"},
};

}  // namespace

// The leading 0x0A is unit 10. The last four bytes, 00 00 C8 42, are a little-endian float with
// the bit pattern 0x42C80000, which is 100.0.
TEST(AlarmLimitModels, HighFlowLimitDecodesUnitAndFloat) {
    HighFlowAlarmLimitModel model(PacketWith(0xA3, {0x0A, 0x00, 0x00, 0x00, 0xC8, 0x42}));
    EXPECT_EQ(model.Unit, 10);
    // Exact comparison works here because 100.0 has an exact float representation; the same goes
    // for the 1.0 and 10.0 used further down.
    EXPECT_EQ(model.Value, 100.0);
    EXPECT_TRUE(model.IsValid());
    EXPECT_EQ(model.UnitName(), "Gallons per Minute");
    EXPECT_EQ(model.Key.Value(), 0xA3);
    EXPECT_NE(model.Parameter, nullptr);
}

TEST(AlarmLimitModels, EachModelReadsOnlyItsOwnKeyAndNamesItsUnitFromItsTable) {
    for (const auto& limit : Limits) {
        SCOPED_TRACE(limit.Name);
        // Unit code 4, then 0x3F800000 in little-endian order, which is the float 1.0.
        const std::vector<uint8_t> value{0x04, 0x00, 0x00, 0x00, 0x80, 0x3F};
        const auto model = limit.ByPacket(PacketWith(limit.Key, value));
        EXPECT_EQ(model->Key.Value(), limit.Key);
        EXPECT_EQ(model->Unit, 4);
        EXPECT_EQ(model->Value, 1.0);
        EXPECT_EQ(model->UnitName(), limit.UnitFourName);

        // The second way in: the parameter is handed over directly, without a packet to search.
        const auto byParameter = limit.ByParameter(ReceivedParameter(limit.Key, value));
        EXPECT_EQ(byParameter->UnitName(), limit.UnitFourName);

        // Another limit's key in the packet is not this limit.
        const auto other = limit.ByPacket(PacketWith(limit.Key == 0xA3 ? 0xA2 : 0xA3, value));
        // The packet held 0xA2 for HighFlow and 0xA3 for the other four, so the key differs from
        // the model's own in each round. The bytes were well formed, so only the key can make the
        // model invalid and leave its fields unset.
        EXPECT_FALSE(other->IsValid());
        EXPECT_EQ(other->Unit, std::nullopt);
        EXPECT_EQ(other->Value, std::nullopt);
        EXPECT_EQ(other->UnitName(), std::nullopt);
    }
}

TEST(AlarmLimitModels, CodesWithoutANameGiveNoName) {
    // Flow-rate code 16 has no name, though the limit is valid.
    LeakAlarmLimitModel noName(ReceivedParameter(0xA7, {0x10, 0x00, 0x00, 0x00, 0x20, 0x41}));
    // Validity depends on the received value and not on the unit name: code 16 is missing from the
    // flow table, but the limit of 10.0 can still be read.
    EXPECT_TRUE(noName.IsValid());
    EXPECT_EQ(noName.Value, 10.0);
    EXPECT_EQ(noName.UnitName(), std::nullopt);
    // The volume table does have 16.
    ReverseTotalAlarmLimitModel custom(ReceivedParameter(0xA8, {0x10, 0x00, 0x00, 0x00, 0x20, 0x41}));
    EXPECT_EQ(custom.UnitName(), "Custom Volume Unit");

    // A key sent without a value.
    LowFlowAlarmLimitModel empty(ReceivedParameter(0xA2, {}));
    // The key was found, but with zero bytes there is no unit or float to decode, so presence
    // alone does not make a limit valid.
    EXPECT_FALSE(empty.IsValid());
}

// Both calls go to the same builder. The single parameter found afterwards must come from the read
// call, so the program call has to add nothing besides returning false.
TEST(AlarmLimitModels, ReadsAsKeyOnlyRequestAndNeverPrograms) {
    LowFlowAlarmLimitModel model;
    PelagonPacketBuilder builder;
    EXPECT_TRUE(model.AppendReadBuilder(builder));
    EXPECT_FALSE(model.AppendProgramBuilder(builder));
    // Stops the test before begin() is dereferenced on an empty list.
    ASSERT_EQ(builder.Parameters.size(), 1u);
    EXPECT_EQ(builder.Parameters.begin()->KeyValue, 0xA2);
    EXPECT_EQ(builder.Parameters.begin()->Length, 0);
}

// Access by name has its own value types: the unit comes back as std::uint64_t, the limit as a
// double, and a missing name as std::monostate, not as an empty string.
TEST(AlarmLimitModels, PropertiesByName) {
    HighFlowAlarmLimitModel model(ReceivedParameter(0xA3, {0x0A, 0x00, 0x00, 0x00, 0xC8, 0x42}));
    EXPECT_EQ(model.GetProperty("Unit"), PropertyValue(std::uint64_t{10}));
    EXPECT_EQ(model.GetProperty("Value"), PropertyValue(100.0));
    EXPECT_EQ(model.GetProperty("UnitName"), PropertyValue(std::string("Gallons per Minute")));
    EXPECT_EQ(model.GetProperty("IsValid"), PropertyValue(true));
    HighFlowAlarmLimitModel absent;
    EXPECT_EQ(absent.GetProperty("UnitName"), PropertyValue(std::monostate{}));
}

// The codes have gaps, so a table's size is not its highest code plus one. Flow has 24 entries
// with none at 16 and one at 24; volume has 12 entries with none at 7 and one at 16.
TEST(PelagonDataModel, UnitNameTables) {
    const auto& flow = PelagonDataModel::FlowRateUnitNames();
    EXPECT_EQ(flow.size(), 24u);
    EXPECT_EQ(flow.at(0), "Liters per Second");
    EXPECT_EQ(flow.at(15), "Imperial Gallons per Hour");
    EXPECT_EQ(flow.count(16), 0u);
    EXPECT_EQ(flow.at(24), "Custom Flow Rate Unit");
    const auto& volume = PelagonDataModel::VolumeUnitNames();
    EXPECT_EQ(volume.size(), 12u);
    EXPECT_EQ(volume.at(1), "HectoLiter");
    EXPECT_EQ(volume.count(7), 0u);
    EXPECT_EQ(volume.at(16), "Custom Volume Unit");
    EXPECT_EQ(PelagonDataModel::PressureUnitNames().at(1), "PSI");
    EXPECT_EQ(PelagonDataModel::PressureUnitNames().size(), 2u);
}
