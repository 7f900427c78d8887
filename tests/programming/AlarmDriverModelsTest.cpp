// The electronic meter's alarm driver status, alarm configuration and alarm
// icon models.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "core/Exceptions.hpp"
#include "platform/protocol/IntegrityStrategies.hpp"
#include "platform/protocol/PelagonPacketBuilder.hpp"
#include "programming/AlarmDriverModels.hpp"
#include "programming/ProgrammingJsonParseException.hpp"
#include "sim/platform/KeyModelPackets.hpp"
#include "support/core/DeepJson.hpp"

using namespace Varnok;
using namespace Varnok::Ostrel::Domain::Model::Pelagon::Data;
using Varnok::Testing::ReceivedPacket;
using Varnok::Testing::ReceivedParameter;
using Bytes = std::vector<uint8_t>;
using Alarm = AlarmDriverStatusModel::Alarm;
using Icon = DisplayActiveAlarmIconsModel::Statuses;

namespace {

// Builds one entry as number, length, value; SubKey(2, {1}) gives 02 01 01. The length is a single
// byte, so a value may have at most 255 bytes.
Bytes SubKey(uint8_t number, const Bytes& value) {
    Bytes out{number, static_cast<uint8_t>(value.size())};
    out.insert(out.end(), value.begin(), value.end());
    return out;
}
// Puts the entries one after another with no separator. Their order is kept, which the cases with
// repeated or reordered sub-keys rely on.
Bytes Join(std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const auto& part : parts) out.insert(out.end(), part.begin(), part.end());
    return out;
}
// Low byte first, the order the models read: 3600 becomes 10 0E 00 00.
Bytes U32(uint32_t v) { return {uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)}; }

// Holds the three sub-keys that decide which alarm it is and whether it is active; the counters
// and the display state are left out. Status(4, 1, 2) gives 01 01 04 02 01 01 03 01 02.
Bytes Status(uint8_t index, uint8_t configuration, uint8_t state) {
    return Join({SubKey(1, {index}), SubKey(2, {configuration}), SubKey(3, {state})});
}

}  // namespace

TEST(AlarmDriverStatusModel, DecodesEverySubKeyOfAnAlarm) {
    // Sub-key 0x20 is unknown to the model and has to be stepped over by its length, otherwise the
    // second sub-key 3 behind it would be misread.
    const AlarmDriverStatusModel model(ReceivedParameter(
        0x1A04, Join({SubKey(1, {5}), SubKey(2, {0x01}), SubKey(3, {2}), SubKey(4, U32(10)), SubKey(5, U32(20)),
                      SubKey(6, U32(30)), SubKey(7, {4}), SubKey(0x20, {9}), SubKey(3, {3})})));
    ASSERT_EQ(model.Alarms.size(), 1u);
    const auto& alarm = model.Alarms[0];
    EXPECT_EQ(alarm.AlarmIndex, 5);
    EXPECT_EQ(alarm.Configuration, 1);
    EXPECT_EQ(alarm.State, 3);  // given twice: the later stays
    EXPECT_EQ(alarm.DebounceCounter, 10u);
    EXPECT_EQ(alarm.ActiveCounter, 20u);
    EXPECT_EQ(alarm.ClearCounter, 30u);
    EXPECT_EQ(alarm.DisplayState, 4);
    EXPECT_EQ(alarm.AlarmName(), "Suspected Leak");
    // Active because bit 0 of the configuration is set and the state that stayed is 3.
    EXPECT_TRUE(model.HasActiveAlarms());
}

TEST(AlarmDriverStatusModel, ProcessTakesEveryAlarmOfThePacket) {
    // A parameter of another kind stands between the alarms, so collecting them must not stop at
    // the first key that does not match.
    const auto packet = ReceivedPacket([](Pelagon::PelagonPacketBuilder& b) {
        b.Parameters.Add(Pelagon::PelagonExtendedKey::AlarmDriverStatus, Status(0, 1, 0));
        b.Parameters.Add(Pelagon::PelagonCoreKey::DeviceID, uint32_t{7});
        b.Parameters.Add(Pelagon::PelagonExtendedKey::AlarmDriverStatus, Status(4, 1, 2));
        b.Parameters.Add(Pelagon::PelagonExtendedKey::AlarmDriverStatus, Status(9, 1, 3));
    });
    // The constructor takes the first alarm of a packet, while Process below takes all three. Code
    // that needs the full set has to call Process.
    AlarmDriverStatusModel firstOnly(packet);
    ASSERT_EQ(firstOnly.Alarms.size(), 1u);
    EXPECT_EQ(firstOnly.Alarms[0].AlarmIndex, 0);

    AlarmDriverStatusModel model;
    model.Process(packet);
    // A null packet is ignored; the three alarms already collected stay.
    model.Process(nullptr);
    ASSERT_EQ(model.Alarms.size(), 3u);
    EXPECT_EQ(model.Alarms[1].AlarmName(), "Reverse Flow");
    EXPECT_EQ(model.Alarms[2].AlarmName(), "Exceeding Max Flow");
    // AddAlarm appends to the list and does not replace what Process gathered, so the count goes
    // from three to four.
    model.AddAlarm(ReceivedParameter(0x1A04, Status(3, 1, 2)));
    EXPECT_EQ(model.Alarms.size(), 4u);
    // The active alarms keep the order in which they were added. Index 0 has state 0 and drops
    // out, which leaves 4, 9 and 3.
    const auto active = model.ActiveAlarms();
    ASSERT_EQ(active.size(), 3u);
    EXPECT_EQ(active[0].AlarmIndex, 4);
    EXPECT_EQ(active[2].AlarmIndex, 3);
}

TEST(AlarmDriverStatusModel, ActiveMeansEnabledAndActiveOrWaitingToClear) {
    // An alarm is active when bit 0 of its configuration is set and its state is 2 or 3.
    // Configuration 0x03 passes because the other bit does not matter, and 0x02 fails although it
    // is not zero. If either value is missing, the alarm is not active.
    const struct {
        std::optional<uint8_t> configuration;
        std::optional<uint8_t> state;
        bool active;
    } cases[] = {
        {0x01, 0, false}, {0x01, 1, false},         {0x01, 2, true},
        {0x01, 3, true},  {0x03, 2, true},          {0x00, 2, false},
        {0x02, 3, false}, {std::nullopt, 2, false}, {0x01, std::nullopt, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.configuration) + " " + testing::PrintToString(c.state));
        Alarm alarm;
        alarm.Configuration = c.configuration;
        alarm.State = c.state;
        // Each case gets a new model, since an active alarm from an earlier row would make
        // HasActiveAlarms true for the rows after it.
        AlarmDriverStatusModel model;
        model.AddAlarm(alarm);
        EXPECT_EQ(model.HasActiveAlarms(), c.active);
    }
}

TEST(AlarmDriverStatusModel, AlarmNames) {
    // A missing index is named like index 0, "Empty Pipe", so the name alone does not show that an
    // index was received. Index 10 and 0xFF have no name and give an absent one.
    const struct {
        std::optional<uint8_t> index;
        std::optional<std::string> name;
    } cases[] = {
        {0, "Empty Pipe"}, {std::nullopt, "Empty Pipe"}, {7, "Measurement Error"},
        {8, "Pressure"},   {10, std::nullopt},           {0xFF, std::nullopt},
    };
    for (const auto& c : cases) {
        Alarm alarm;
        alarm.AlarmIndex = c.index;
        EXPECT_EQ(alarm.AlarmName(), c.name) << testing::PrintToString(c.index);
    }
}

TEST(AlarmDriverConfigurationModel, DecodesByNumberAndTheClearDurationOnlyWhenEnabled) {
    // The second row sends the sub-keys in reverse, so the clear duration arrives before the
    // configuration that decides whether it is kept. The decision therefore cannot be made by
    // looking at what was read so far. In the third row configuration 0 drops a clear duration of
    // 3600 that was sent, while the debounce of 60 stays.
    const struct {
        Bytes value;
        std::optional<uint8_t> index;
        std::optional<uint8_t> configuration;
        std::optional<uint32_t> debounce;
        std::optional<uint32_t> clear;
    } cases[] = {
        {Join({SubKey(1, {4}), SubKey(2, {1}), SubKey(3, U32(60)), SubKey(4, U32(3600))}), 4, 1, 60u, 3600u},
        {Join({SubKey(4, U32(3600)), SubKey(3, U32(60)), SubKey(2, {3}), SubKey(1, {6})}), 6, 3, 60u, 3600u},
        {Join({SubKey(1, {4}), SubKey(2, {0}), SubKey(3, U32(60)), SubKey(4, U32(3600))}), 4, 0, 60u, std::nullopt},
        {Join({SubKey(1, {2}), SubKey(2, {1})}), 2, 1, std::nullopt, std::nullopt},
        {Join({SubKey(3, U32(60))}), std::nullopt, std::nullopt, 60u, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.value));
        const AlarmDriverConfigurationModel model(ReceivedParameter(0x1A05, c.value));
        EXPECT_EQ(model.AlarmIndex, c.index);
        EXPECT_EQ(model.Configuration, c.configuration);
        EXPECT_EQ(model.DebounceDuration, c.debounce);
        EXPECT_EQ(model.ClearDebounce, c.clear);
        // Index and configuration are both needed for a valid model; the two durations may be
        // missing, as in the fourth row.
        EXPECT_EQ(model.IsValid(), c.index && c.configuration);
    }
}

TEST(AlarmDriverConfigurationModel, EnabledWritesOnlyBitZero) {
    AlarmDriverConfigurationModel model;
    // With no configuration loaded there is no word to change, so SetEnabled leaves it absent
    // rather than inventing one with the other bits at zero.
    model.SetEnabled(true);
    EXPECT_FALSE(model.Configuration);
    model.Configuration = 0x03;
    // Clearing bit 0 of 0x03 leaves 0x02. Bit 1 has to survive, since the word carries more than
    // the enabled flag.
    model.SetEnabled(false);
    EXPECT_EQ(model.Configuration, 0x02);
    EXPECT_FALSE(model.Enabled());
    model.SetEnabled(true);
    EXPECT_EQ(model.Configuration, 0x03);

    Pelagon::PelagonPacketBuilder builder(std::make_shared<Pelagon::CRC32IntegrityStrategy>());
    // Reading the configuration back takes one request for key 0x1A05. The model can be asked for
    // but not written, so AppendProgramBuilder throws.
    EXPECT_TRUE(model.AppendPreprogramReadBuilder(builder));
    ASSERT_EQ(builder.Parameters.size(), 1u);
    EXPECT_EQ(builder.Parameters.begin()->KeyValue, 0x1A05);
    EXPECT_THROW(model.AppendProgramBuilder(builder), NotSupportedException);
}

TEST(DisplayActiveAlarmIconsModel, ListsTheLitIconsAndNamesThemAlphabetically) {
    // The list and the text differ in order: the text is sorted by name. In 0x3D bit 0 adds no
    // icon, so five set bits give four icons. A word with no known bit gives an empty list and an
    // empty text, while a missing word makes both absent.
    const struct {
        std::optional<uint32_t> raw;
        std::optional<std::vector<Icon>> list;
        std::optional<std::string> text;
    } cases[] = {
        {0x3D, std::vector<Icon>{Icon::ReverseFlow, Icon::NoUsage, Icon::Leak, Icon::EndOfLife},
         "End of Life, Leak, No Usage, Reverse Flow"},
        {0x02, std::vector<Icon>{Icon::DeviceAlarm}, "Device Alarm"},
        {0x10001, std::vector<Icon>{}, ""},
        {0x2F0000, std::vector<Icon>{}, ""},
        {std::nullopt, std::nullopt, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.raw));
        DisplayActiveAlarmIconsModel model;
        model.ActiveAlarmsRaw = c.raw;
        EXPECT_EQ(model.ActiveAlarmList(), c.list);
        EXPECT_EQ(model.ActiveAlarmsString(), c.text);
        EXPECT_EQ(model.ToString(), c.text);
    }
    const DisplayActiveAlarmIconsModel read(ReceivedParameter(0x0923, U32(0x24)));
    EXPECT_EQ(read.ActiveAlarmsRaw, 0x24u);
    // 0x24 has bits 2 and 5 set. The descriptions keep the order of the list, so "Reverse Flow"
    // comes before "End of Life", unlike in the sorted text.
    EXPECT_EQ(read.ActiveAlarmDescriptions(), (std::vector<std::string>{"Reverse Flow", "End of Life"}));
    EXPECT_FALSE(DisplayActiveAlarmIconsModel(ReceivedParameter(0x0923, {})).ActiveAlarmsRaw);
}

TEST(AlarmDriverStatusModel, FromJsonStringTakesTheAlarmsToClear) {
    // Two of the four items become alarms. "Pressure" has Enabled true and gets configuration 1
    // and state 3; "No Usage" has no Enabled and gets configuration 0 and state 2. The disabled
    // item and the one without a name are left out, and their bare boolean values raise no error.
    const auto model = AlarmDriverStatusModel::FromJsonString(R"({"Data": [
        {"Name": "Pressure", "Enabled": true, "Value": {"Value": true}},
        {"Name": "Temperature", "Enabled": false, "Value": false},
        {"Name": "No Usage", "Value": {"Value": true}},
        {"Enabled": true, "Value": true}
    ]})");
    EXPECT_TRUE(model->IsValid());
    ASSERT_EQ(model->Alarms.size(), 2u);
    EXPECT_EQ(model->Alarms[0].AlarmIndex, 8);
    EXPECT_EQ(model->Alarms[0].State, 3);
    EXPECT_EQ(model->Alarms[0].Configuration, 1);
    EXPECT_EQ(model->Alarms[1].AlarmIndex, 1);
    EXPECT_EQ(model->Alarms[1].State, 2);
    EXPECT_EQ(model->Alarms[1].Configuration, 0);
    EXPECT_TRUE(AlarmDriverStatusModel::FromJsonString(R"({"Data": []})")->Alarms.empty());
}

TEST(AlarmDriverStatusModel, FromJsonStringFailures) {
    using Parse = Varnok::Ostrel::Domain::Model::Pelagon::ProgrammingJsonParseException;
    // Each item breaks Value in its own way: a bare boolean, no Value, a string, a number inside
    // the object, and an empty object. The inner value must be a real boolean; "true" and 1 are
    // not converted.
    const char* badItems[] = {
        R"({"Name": "Leak", "Enabled": true, "Value": false})",
        R"({"Name": "Pressure", "Enabled": true})",
        R"({"Name": "Pressure", "Enabled": true, "Value": "true"})",
        R"({"Name": "Pressure", "Enabled": true, "Value": {"Value": 1}})",
        R"({"Name": "Pressure", "Enabled": true, "Value": {}})",
    };
    for (const char* item : badItems) {
        SCOPED_TRACE(item);
        // The exception is caught by hand because its message, data and inner exception are
        // checked, which EXPECT_THROW alone cannot do.
        try {
            AlarmDriverStatusModel::FromJsonString(std::string(R"({"Data": [)") + item + "]}");
            ADD_FAILURE() << "no error";
        } catch (const Parse& e) {
            EXPECT_STREQ(e.what(), "Deserializing alarms");
            // Data holds the failing item by itself, not the whole document, so the caller can
            // show which entry was bad.
            EXPECT_EQ(e.Data(), nlohmann::ordered_json::parse(item));
            EXPECT_TRUE(e.InnerException());
        }
    }
    // Faults of the document as a whole are not wrapped: broken or too deeply nested text comes
    // out as the parser's own error, and a missing "Data" as KeyNotFoundException. Names are
    // case-sensitive, so "data" does not count.
    EXPECT_THROW(AlarmDriverStatusModel::FromJsonString(R"({"Data": [)"), nlohmann::json::parse_error);
    EXPECT_THROW(
        AlarmDriverStatusModel::FromJsonString(R"({"Data":)" + Varnok::Testing::DeepJsonValue() + R"(,"A":1})"),
        nlohmann::json::parse_error);
    EXPECT_THROW(AlarmDriverStatusModel::FromJsonString(R"({"data": []})"), KeyNotFoundException);
}
