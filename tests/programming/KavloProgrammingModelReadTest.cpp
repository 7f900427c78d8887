// The read of an electronic meter for programming: the four request packets
// byte for byte against the simulated meter, and what the mappers make of
// replies in any order, with the key locks applied after the read.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <deque>
#include <functional>
#include <memory>
#include <vector>

#include "core/Exceptions.hpp"
#include "platform/model/FlowRateModel.hpp"
#include "platform/model/FlowTotalizerModel.hpp"
#include "platform/model/MeterAttributesModel.hpp"
#include "platform/model/PelagonLocalKey.hpp"
#include "platform/model/QuorinFunctionalTypeModel.hpp"
#include "platform/model/SecurityLockModels.hpp"
#include "platform/model/ThreeWireModels.hpp"
#include "platform/model/ThresholdModels.hpp"
#include "platform/protocol/PelagonKeys.hpp"
#include "platform/protocol/PelagonSubKeys.hpp"
#include "platform/protocol/SerialPacketSession.hpp"
#include "programming/model/KavloProgrammingModel.hpp"
#include "programming/model/PulseOutputConfigurationModel.hpp"
#include "sim/platform/KeyModelPackets.hpp"
#include "sim/platform/PelagonDevices.hpp"
#include "support/core/ManualClock.hpp"
#include "support/core/RecordingLog.hpp"
#include "transport/CrossOverRawCommunications.hpp"

namespace {

using namespace Varnok;
using namespace Varnok::Pelagon;
using namespace Varnok::Pelagon::Model;
using Varnok::Ostrel::Domain::Model::Pelagon::KavloProgrammingModel;
using Varnok::Ostrel::Domain::Model::Pelagon::Data::PulseOutputConfigurationModel;
using Bytes = std::vector<uint8_t>;
using Core = PelagonCoreKey;
using Extended = PelagonExtendedKey;
using Fill = std::function<void(PelagonPacketBuilder&)>;

// Records what is sent and answers from a script; an exhausted script is a silent meter.
class ScriptedSession : public IPacketSession {
public:
    // Each fill becomes a finished packet here, so the script is fixed before the first send. With
    // no argument the queue starts empty and the first Receive already gives null.
    explicit ScriptedSession(std::vector<Fill> replies = {}) {
        for (auto& reply : replies) replies_.push_back(Testing::ReceivedPacket(reply));
    }
    void Send(const PelagonPacketBuilder& packet) override { Sent.push_back(packet.Build()); }
    // Replies leave in script order whatever was sent, so a script has to follow the order of the
    // requests. Null stands for no answer, which FromSerial turns into a TimeoutException in
    // FailuresEndTheRead.
    std::shared_ptr<PelagonPacket> Receive() override {
        if (replies_.empty()) return nullptr;
        auto reply = replies_.front();
        replies_.pop_front();
        return reply;
    }
    // The handler is dropped, so scripted replies reach a reader only through Receive. Every
    // caller gets token 0, which is harmless because removal does nothing either.
    PacketToken AddPacketReceived(PacketReceivedHandler) override { return 0; }
    void RemovePacketReceived(PacketToken) override {}
    void Dispose() override {}

    std::vector<Bytes> Sent;

private:
    std::deque<std::shared_ptr<PelagonPacket>> replies_;
};

// Passes everything to the serial session and keeps the frames sent.
class RecordingSession : public IPacketSession {
public:
    // Only a reference is kept, so the inner session must outlive this one.
    explicit RecordingSession(IPacketSession& inner) : inner_(inner) {}
    void Send(const PelagonPacketBuilder& packet) override {
        // The frame is recorded before it is passed on, so it is in Sent even if the inner session
        // throws.
        Sent.push_back(packet.Build());
        inner_.Send(packet);
    }
    std::shared_ptr<PelagonPacket> Receive() override { return inner_.Receive(); }
    PacketToken AddPacketReceived(PacketReceivedHandler handler) override {
        return inner_.AddPacketReceived(std::move(handler));
    }
    void RemovePacketReceived(PacketToken token) override { inner_.RemovePacketReceived(token); }
    void Dispose() override {}

    std::vector<Bytes> Sent;

private:
    IPacketSession& inner_;
};

// Wires a simulated device to a real SerialPacketSession through a crossover link, with the
// recorder on top. Member order matters: serial is built from host, log and clock, and session
// refers to serial, so each must be declared after what it uses. The constructor body runs once
// all members exist, which is why it can use host and device although they are declared below it.
struct SimulatedMeter {
    SimulatedMeter() {
        Testing::PlayKavloG2Meter(device);
        device.AttachTo(host->CrossCommunications());
    }
    Testing::ManualClock clock;
    std::shared_ptr<Testing::RecordingLog> log = std::make_shared<Testing::RecordingLog>();
    std::shared_ptr<Communication::CrossOverRawCommunications> host =
        std::make_shared<Communication::CrossOverRawCommunications>();
    Testing::SimulatedPelagonDevice device;
    SerialPacketSession serial{host, log, clock};
    RecordingSession session{serial};
};

// Adds one alarm entry; calling it again on the same builder adds another. Debounce is fixed at 30
// so that it cannot be mistaken for the clear duration, which is the value the tests expect in the
// alarm's Duration.
void AlarmConfiguration(PelagonPacketBuilder& b, uint8_t index, uint8_t configuration, uint32_t clear) {
    using S = AlarmDriverConfigurationSubKey;
    b.Parameters.AddSubKey(Extended::AlarmDriverConfiguration.Value(), [=](PelagonSubKeyValueBuilder& s) {
        s.Add(S::AlarmIndex, index);
        s.Add(S::Configuration, configuration);
        s.Add(S::DebounceDuration, uint32_t{30});
        s.Add(S::ClearDuration, clear);
    });
}

// Adds one encoder channel per call, so a meter with two channels takes two calls, and the order
// of the calls is the order in the reply.
void EncoderChannel(PelagonPacketBuilder& b, uint8_t channel, uint8_t dials) {
    b.Parameters.AddSubKey(Core::ThreeWireConfiguration.Value(), [=](PelagonSubKeyValueBuilder& s) {
        s.Add(ThreeWireConfigurationSubKey::ChannelID, channel);
        s.Add(ThreeWireConfigurationSubKey::DialCount, dials);
    });
}

// Builds a table reply of six header bytes followed by the screen ids. The fourth byte is the
// number of ids less one: {5, 255, 8} gives 5, 0, 0, 2, 0, 1, 5, 255, 8. The list must not be
// empty, as 0 - 1 would wrap to 255 in that byte.
void ScreenTable(PelagonPacketBuilder& b, const Bytes& ids) {
    Bytes block{5, 0, 0, static_cast<uint8_t>(ids.size() - 1), 0, 1};
    block.insert(block.end(), ids.begin(), ids.end());
    b.Parameters.Add(Extended::TableReadResponse, block);
}

// Writes the keys back to back as 16-bit values with no count in front. The lambda holds its own
// copy of the list, so it does not depend on the caller's temporary.
void LockedKeys(PelagonPacketBuilder& b, const std::vector<uint16_t>& keys) {
    b.Parameters.Add(Extended::SecurityLockedKeys.Value(), [keys](IO::StreamBase& s) {
        for (const auto key : keys) s.WriteUInt16(key);
    });
}

// Always channel 0, so two calls on one builder give the same key twice; FailuresEndTheRead relies
// on that.
void FlowRate(PelagonPacketBuilder& b, uint16_t unit) {
    b.Parameters.AddSubKey(Core::FlowRate.Value(), [=](PelagonSubKeyValueBuilder& s) {
        s.Add(FlowRateSubKey::ChannelID, uint8_t{0});
        s.Add(FlowRateSubKey::Unit, unit);
    });
}

// Each of the four packets answered by one scripted reply.
std::unique_ptr<KavloProgrammingModel> Read(Fill locks, Fill sensors = {}, Fill meter = {}, Fill table = {}) {
    // An empty std::function throws when called, so left-out replies are replaced by this one. It
    // yields a packet without parameters, which still counts as an answer, whereas a missing reply
    // would end the read with a timeout.
    const Fill none = [](PelagonPacketBuilder&) {};
    ScriptedSession session(
        {locks ? locks : none, sensors ? sensors : none, meter ? meter : none, table ? table : none});
    // The session ends with this function, so the returned model is examined after its session is
    // gone.
    return KavloProgrammingModel::FromSerial(session);
}

// Ids come in the order the model iterates its screens, not sorted: the simulated meter gives 25
// between 5 and 8. Expected lists have to follow that order.
std::vector<uint8_t> EnabledScreens(const KavloProgrammingModel& model) {
    std::vector<uint8_t> ids;
    for (const auto& [id, screen] : model.Screens)
        if (screen->Enabled) ids.push_back(id);
    return ids;
}

TEST(KavloProgrammingModelRead, AsksTheSimulatedMeterInFourPacketsAndFillsTheModel) {
    SimulatedMeter meter;
    const auto model = KavloProgrammingModel::FromSerial(meter.session);

    const auto& sent = meter.session.Sent;
    ASSERT_EQ(sent.size(), 4u);
    // The third byte counts what follows the four-byte header: four key-only entries of four bytes
    // plus the four closing bytes make 20, or 0x14. Keys go low byte first, so 0x0C, 0x10 is
    // 0x100C, the lock list.
    EXPECT_EQ(sent[0], (Bytes{0xA5, 0x0F, 0x14, 0xA0, 0x0C, 0x10, 0x00, 0x00, 0x0D, 0x10, 0x00, 0x00,
                              0x01, 0x0F, 0x00, 0x00, 0x03, 0x0F, 0x00, 0x00, 0x71, 0xAE, 0xFB, 0x57}));
    // Splits off the first and last four bytes. The frame must hold at least four, or the
    // iterators leave the vector.
    const auto ends = [](const Bytes& frame) {
        return std::pair(Bytes(frame.begin(), frame.begin() + 4), Bytes(frame.end() - 4, frame.end()));
    };
    // Nine and ten key-only entries of four bytes each.
    EXPECT_EQ(sent[1].size(), 4u + 9 * 4 + 4);
    // 0x28 is 40: nine entries of four bytes and the four closing bytes. The next packet has one
    // entry more, hence 0x2C.
    EXPECT_EQ(ends(sent[1]), std::pair(Bytes{0xA5, 0x0F, 0x28, 0xA0}, Bytes{0xF1, 0x39, 0x39, 0x8B}));
    EXPECT_EQ(sent[2].size(), 4u + 10 * 4 + 4);
    EXPECT_EQ(ends(sent[2]), std::pair(Bytes{0xA5, 0x0F, 0x2C, 0xA0}, Bytes{0x5D, 0x49, 0x54, 0xE3}));
    // This entry carries data: after the key 0x0E01 comes the length 5 and five bytes. That makes
    // 2 + 2 + 5 + 4 = 13, or 0x0D, in the third byte.
    EXPECT_EQ(sent[3], (Bytes{0xA5, 0x0F, 0x0D, 0xA0, 0x01, 0x0E, 0x05, 0x00, 0x05, 0x00, 0x00, 0x1F, 0x00, 0xEC, 0xEB,
                              0x64, 0x44}));

    EXPECT_TRUE(model->IsValid());
    EXPECT_EQ(model->SerialNumber, "K23051877");
    EXPECT_EQ(model->MeterSize, 4);
    EXPECT_EQ(model->VolumeUnitOfMeasure, 4);
    EXPECT_EQ(model->BillingBars, 4);
    EXPECT_EQ(model->Resolution, -2);
    EXPECT_EQ(model->RateOfFlowVolumeUnit, static_cast<int32_t>(VolumeUnit::USGallons));
    EXPECT_EQ(model->RateOfFlowTimeUnit, 1);
    // An optional holding 0 differs from an empty one: the meter did report a unit, and its number
    // is 0.
    EXPECT_EQ(model->TemperatureUnit, std::optional<uint16_t>(0));
    // 45.5 has an exact binary form, so plain equality holds without a tolerance.
    EXPECT_EQ(model->TemperatureThresholdHigh, 45.5);
    EXPECT_TRUE(model->IsMid);
    EXPECT_TRUE(model->HasPressureSensor);
    EXPECT_TRUE(model->HasEncoderOutput);
    ASSERT_TRUE(model->Pressure);
    EXPECT_EQ(model->Pressure->Channels().size(), 1u);
    EXPECT_EQ(EnabledScreens(*model), (std::vector<uint8_t>{5, 25, 8, 9, 10, 11, 14, 27}));
    EXPECT_EQ(model->Alarms.Count(), 10);
    EXPECT_TRUE(model->Alarms[4].Value);
    EXPECT_EQ(model->Alarms[4].Duration, 3600u);
    EXPECT_FALSE(model->Alarms[6].Value);
    EXPECT_EQ(model->Alarms[6].Duration, 600u);  // kept in the alarm, not in the flat field
    EXPECT_EQ(model->ProgramAlertDuration, std::nullopt);
    EXPECT_EQ(model->Alarms[0].Duration, std::nullopt);

    const auto encoder = model->GetValue<ThreeWireModel>();
    ASSERT_TRUE(encoder);
    ASSERT_TRUE(encoder->Channels);
    EXPECT_EQ(encoder->Channels->size(), 2u);
    // Both sides are pointers, so this asks for the very object in the store, not merely an equal
    // one.
    EXPECT_EQ(encoder->QuorinFunctionalType, model->GetValue<QuorinFunctionalTypeModel>());
    const auto pulses = model->GetValue<PulseOutputConfigurationModel>();
    ASSERT_TRUE(pulses);
    EXPECT_EQ(pulses->Channels.size(), 2u);
    // The reverse totalizer is not the net channel: only the net one is kept.
    ASSERT_EQ(model->GetValues<FlowTotalizerModel>().size(), 1u);
    EXPECT_EQ(model->GetValues<FlowTotalizerModel>()[0]->ChannelID, 2);

    // The meter lists 0x003E and 0x0043: only the encoder is stored of those.
    for (const auto& [key, value] : model->PelagonValues)
        EXPECT_EQ(value->Locked, key.Value() == Core::ThreeWireConfiguration.Value()) << key.Value();
}

TEST(KavloProgrammingModelRead, TheScreenTableEnablesTheCataloguesScreensItNames) {
    // 255 is in no catalogue entry; it must be skipped without an error and without stopping 8,
    // which follows it, from being enabled.
    const auto model = Read({}, {}, {}, [](PelagonPacketBuilder& b) { ScreenTable(b, {5, 255, 8}); });
    EXPECT_EQ(EnabledScreens(*model), (std::vector<uint8_t>{5, 8}));
    // The model holds the whole catalogue, enabled or not; the unknown 255 adds no twentieth
    // screen.
    EXPECT_EQ(model->Screens.Count(), 19);
    EXPECT_EQ(model->Screens[8]->Name, "Rate of Flow");
    // The catalogue's own screen stays off.
    EXPECT_FALSE(KavloProgrammingModel::ScreenLookupById()[8]->Enabled);
}

TEST(KavloProgrammingModelRead, AlarmConfigurationsSetTheAlarmsAndTheirFlatFields) {
    const auto model = Read({}, [](PelagonPacketBuilder& b) {
        AlarmConfiguration(b, 12, 1, 60);      // no such alarm
        AlarmConfiguration(b, 8, 0, 100);      // disabled: no flat duration
        AlarmConfiguration(b, 4, 0x03, 3600);  // bit 0 enables
        // The 70 is sent on purpose: alarm 5 takes the enable bit but keeps no duration, even when
        // the meter reports one.
        AlarmConfiguration(b, 5, 1, 70);       // without a duration
        AlarmConfiguration(b, 4, 0x02, 7200);  // the later one holds
    });
    // Five entries leave three alarms: 12 is dropped, and the second entry for 4 replaces the
    // first instead of adding to it.
    EXPECT_EQ(model->Alarms.Count(), 3);
    EXPECT_FALSE(model->Alarms.ContainsStoredKey(12));
    EXPECT_EQ(model->Alarms[8].Name, "Pressure");
    EXPECT_FALSE(model->PressureAlarmEnabled);
    EXPECT_EQ(model->PressureAlarmDuration, std::nullopt);
    // The alarm keeps its 100 even while disabled; only the flat field above stays empty.
    EXPECT_EQ(model->Alarms[8].Duration, 100u);
    // 0x02 has bit 0 clear, so the later entry switches off what 0x03 had switched on, and the
    // flat field below follows.
    EXPECT_FALSE(model->Alarms[4].Value);
    EXPECT_EQ(model->Alarms[4].Duration, 7200u);
    EXPECT_FALSE(model->ReverseFlowIndicatorEnabled);
    EXPECT_TRUE(model->LeakIndicatorEnabled);
    EXPECT_EQ(model->Alarms[5].Duration, std::nullopt);
}

TEST(KavloProgrammingModelRead, RepliesAreTakenInReplyOrder) {
    struct Case {
        const char* Name;
        Fill Sensors;
        Fill Meter;
    };
    // Bit 0 set is what makes EncoderChannel0() true further down.
    const auto functionalType = [](PelagonPacketBuilder& b) {
        b.Parameters.Add(Extended::QuorinFunctionalType, uint16_t{0x0001});
    };
    // The functional type comes first in the second reply, or alone in the third, after the
    // encoder has been stored. Either way the encoder must end up linked to it.
    const std::vector<Case> cases{
        {"encoder after the functional type",
         [=](PelagonPacketBuilder& b) {
             functionalType(b);
             EncoderChannel(b, 1, 8);
             EncoderChannel(b, 0, 6);
         },
         {}},
        {"encoder before the functional type",
         [](PelagonPacketBuilder& b) {
             EncoderChannel(b, 0, 6);
             EncoderChannel(b, 1, 8);
         },
         functionalType},
    };
    for (const auto& c : cases) {
        const auto model = Read({}, c.Sensors, c.Meter);
        const auto encoder = model->GetValue<ThreeWireModel>();
        ASSERT_TRUE(encoder) << c.Name;
        ASSERT_TRUE(encoder->QuorinFunctionalType) << c.Name;
        EXPECT_TRUE(encoder->QuorinFunctionalType->EncoderChannel0()) << c.Name;
        // Channel 1 arrives first in one case and second in the other, yet at(1) must give its 8
        // dials both times, not the 6 of channel 0.
        EXPECT_EQ(encoder->Channels->at(1)->DialCount, 8) << c.Name;
        EXPECT_TRUE(model->HasEncoderOutput) << c.Name;
    }

    // The first temperature that names the fluid channel's unit holds.
    const auto temperature = [](uint8_t channel, uint16_t unit) {
        return [=](PelagonPacketBuilder& b) {
            b.Parameters.AddSubKey(Core::Temperature.Value(), [=](PelagonSubKeyValueBuilder& s) {
                s.Add(TemperatureSubKey::ChannelID, channel);
                s.Add(TemperatureSubKey::Unit, unit);
            });
        };
    };
    // Channel 1 is not the fluid channel, so its unit 2 is passed over. Channel 0 then sets 1, and
    // its later 0 does not replace it, unlike the alarms, where the later entry wins.
    const auto model = Read({}, [&](PelagonPacketBuilder& b) {
        temperature(1, 2)(b);
        temperature(0, 1)(b);
        temperature(0, 0)(b);
    });
    EXPECT_EQ(model->TemperatureUnit, std::optional<uint16_t>(1));
}

TEST(KavloProgrammingModelRead, ExactlyTheListedKeysEndLocked) {
    // These values arrive in the second reply, after the lock list in the first, so locks applied
    // on arrival of the list would miss them. Three values are stored and at most two are listed,
    // so a read that locks everything fails too.
    const Fill values = [](PelagonPacketBuilder& b) {
        FlowRate(b, 10);
        b.Parameters.Add(Core::LowPressureAlarmLimit.Value(),
                         [](IO::StreamBase& s) { s.WriteUInt16(0).WriteSingle(1.5f); });
        b.Parameters.Add(Core::HighPressureAlarmLimit.Value(),
                         [](IO::StreamBase& s) { s.WriteUInt16(0).WriteSingle(9.5f); });
    };
    struct Case {
        const char* Name;
        Fill Locks;
        std::vector<uint16_t> Locked;
    };
    const std::vector<Case> cases{
        {"listed",
         [](PelagonPacketBuilder& b) {
             LockedKeys(b, {0x0031, 0x00A5});
         },
         {0x0031, 0x00A5}},
        {"the lock list itself", [](PelagonPacketBuilder& b) { LockedKeys(b, {0x100C}); }, {0x100C}},
        {"no list", [](PelagonPacketBuilder&) {}, {}},
        // An empty value stores no list: nothing is locked.
        {"empty list", [](PelagonPacketBuilder& b) { b.Parameters.Add(Extended::SecurityLockedKeys); }, {}},
    };
    for (const auto& c : cases) {
        const auto model = Read(c.Locks, values);
        std::vector<uint16_t> locked;
        for (const auto& [key, value] : model->PelagonValues)
            if (value->Locked) locked.push_back(key.Value());
        // Both sides are sorted, so the comparison does not depend on the order in which the store
        // iterates.
        std::sort(locked.begin(), locked.end());
        auto expected = c.Locked;
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(locked, expected) << c.Name;
    }
}

TEST(KavloProgrammingModelRead, UnusedKeysAndAnEmptyRequestChangeNothing) {
    ScriptedSession session;
    KavloProgrammingModel model;
    // With no keys nothing may be sent. The session has no replies either, so a read that waited
    // for one would find only null.
    KavloProgrammingModel::PreformReadMeterRequest(session, model, {});
    EXPECT_TRUE(session.Sent.empty());

    // The reply holds a key that was asked for and one that was not; neither has a place in the
    // model. The status names alarm 4, a known alarm, and still must not create it.
    ScriptedSession unused({[](PelagonPacketBuilder& b) {
        b.Parameters.AddSubKey(Extended::AlarmDriverStatus.Value(), [](PelagonSubKeyValueBuilder& s) {
            s.Add(AlarmDriverStatusSubKey::AlarmIndex, uint8_t{4});
        });
        b.Parameters.Add(Extended::DisplayActiveAlarmIcons, uint32_t{0x12});
    }});
    const std::array<PelagonKey, 1> keys{Extended::AlarmDriverStatus};
    KavloProgrammingModel::PreformReadMeterRequest(unused, model, keys);
    EXPECT_EQ(unused.Sent.size(), 1u);
    EXPECT_EQ(model.PelagonValues.Count(), 0);
    EXPECT_EQ(model.Alarms.Count(), 0);
    EXPECT_TRUE(EnabledScreens(model).empty());
}

TEST(KavloProgrammingModelRead, FailuresEndTheRead) {
    struct Case {
        const char* Name;
        Fill Sensors;
        Fill Meter;
    };
    const std::vector<Case> cases{
        {"a key stored twice",
         [](PelagonPacketBuilder& b) {
             FlowRate(b, 10);
             FlowRate(b, 11);
         },
         {}},
        {"the net totalizer without a unit",
         {},
         [](PelagonPacketBuilder& b) {
             b.Parameters.AddSubKey(Core::FlowTotalizer.Value(), [](PelagonSubKeyValueBuilder& s) {
                 s.Add(FlowTotalizerSubKey::ChannelID, uint8_t{2});
             });
         }},
    };
    // Any exception will do here, as the two cases fail in different places: one on storing a
    // second value under a key, the other on a net channel that lacks its unit.
    for (const auto& c : cases) EXPECT_ANY_THROW(Read({}, c.Sensors, c.Meter)) << c.Name;

    // A meter that stops answering.
    ScriptedSession silent({[](PelagonPacketBuilder&) {}});
    // The one scripted reply answers the lock request. The second request is sent and gets null,
    // so two frames are recorded and the last two requests are never made: each packet waits for
    // its answer.
    EXPECT_THROW(KavloProgrammingModel::FromSerial(silent), TimeoutException);
    EXPECT_EQ(silent.Sent.size(), 2u);
}

TEST(KavloProgrammingModelRead, TheStoreFindsValuesByKeyAndByKind) {
    KavloProgrammingModel model;
    const auto rate = model.AddKeyValue<FlowRateModel>(
        Testing::ReceivedParameter(Core::FlowRate.Value(), {0x01, 0x01, 0x00, 0x07, 0x02, 0x0A, 0x00}));
    // Low is added before high and comes first in the lookups by their common base type below, so
    // swapping these two calls would change what GetValue is expected to return.
    const auto low =
        model.AddKeyValue<PressureThresholdLowModel>(std::optional<uint16_t>(1), std::optional<float>(2.5f));
    const auto high =
        model.AddKeyValue<PressureThresholdHighModel>(std::optional<uint16_t>(0), std::optional<float>(9.0f));

    EXPECT_EQ(model.GetValue<FlowRateModel>(Core::FlowRate), rate);
    // The parameter ends in 0x0A, 0x00, which is 10 with the low byte first.
    EXPECT_EQ(rate->Unit(), std::optional<uint16_t>(10));
    // Another kind under the key gives none, not an error.
    EXPECT_EQ(model.GetValue<FlowTotalizerModel>(Core::FlowRate), nullptr);
    EXPECT_EQ(model.GetValue<FlowRateModel>(Core::FlowTotalizer), nullptr);
    EXPECT_EQ(model.GetValue<PressureThresholdModel>(), low);
    EXPECT_EQ(model.GetValues<PressureThresholdModel>(),
              (std::vector<std::shared_ptr<PressureThresholdModel>>{low, high}));
    EXPECT_TRUE(model.GetValues<SecurityLockedKeysModel>().empty());
    // The key follows from the type, so a second low threshold collides with the first even when
    // it carries no values.
    EXPECT_THROW(model.AddKeyValue<PressureThresholdLowModel>(), ArgumentException);
}

}  // namespace
