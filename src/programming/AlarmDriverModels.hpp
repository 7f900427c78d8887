#pragma once
// The electronic meter's alarm state: each alarm of its alarm driver (which,
// whether enabled, its state and counters), one alarm's configuration, and
// the alarm icons its display shows.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/EnumAttributes.hpp"
#include "core/EnumNames.hpp"
#include "domain/vocabulary/AlarmNames.hpp"
#include "platform/model/PelagonData.hpp"
#include "platform/protocol/PelagonKeys.hpp"

namespace Varnok::Ostrel::Domain::Model::Pelagon::Data {

using Varnok::Pelagon::PelagonExtendedKey;
using Varnok::Pelagon::Model::PelagonData;

// A model that takes one more alarm from each parameter it is given.
class IAlarmModel {
public:
    virtual ~IAlarmModel() = default;
    virtual IAlarmModel& AddAlarm(const PelagonData::ParameterPtr& parameter) = 0;
};

class AlarmDriverStatusModel : public PelagonData, public IAlarmModel {
public:
    VARNOK_CLASS_ENUM(States, std::uint8_t,
        Inactive = 0,
        Triggered = 1,
        Active = 2,
        WaitingToClear = 3);

    struct Alarm {
        using AlarmKey = Varnok::Ostrel::Programming::AlarmKey;

        Alarm() = default;
        // The sub-keys from the value's current position, in the order they come.
        explicit Alarm(const ParameterPtr& parameter);

        std::optional<uint8_t> AlarmIndex;
        std::optional<uint8_t> Configuration;
        std::optional<uint8_t> State;
        std::optional<uint32_t> DebounceCounter;
        std::optional<uint32_t> ActiveCounter;
        std::optional<uint32_t> ClearCounter;
        std::optional<uint8_t> DisplayState;

        // The display name of the index (an absent index counts as 0); none for
        // an index that names no alarm.
        std::optional<std::string> AlarmName() const;
        bool Enabled() const { return Configuration && (*Configuration & 0x01) != 0; }
    };

    static constexpr const PelagonExtendedKey& Key = PelagonExtendedKey::AlarmDriverStatus;

    AlarmDriverStatusModel() : PelagonData(Key) {}
    // The packet's first alarm only.
    explicit AlarmDriverStatusModel(const PacketPtr& packet) : PelagonData(Key) { ConstructFrom(packet); }
    explicit AlarmDriverStatusModel(const ParameterPtr& parameter) : PelagonData(Key) { ConstructFrom(parameter); }

    std::vector<Alarm> Alarms;

    AlarmDriverStatusModel& AddAlarm(const ParameterPtr& parameter) override;
    AlarmDriverStatusModel& AddAlarm(const Alarm& alarm);

    // The enabled alarms that are active or waiting to clear, in list order.
    std::vector<Alarm> ActiveAlarms() const;
    bool HasActiveAlarms() const { return !ActiveAlarms().empty(); }

    // The front end's alarm list ({"Data": [...]}): a malformed text is the
    // JSON parser's error, a missing "Data" a KeyNotFoundException, a bad item
    // a ProgrammingJsonParseException. The model is valid once built.
    static std::shared_ptr<AlarmDriverStatusModel> FromJsonString(const std::string& json);
    // Appends an alarm for every item that names one and says whether it is
    // enabled: waiting to clear when its "Value" (or that object's "Value")
    // is true, active when false.
    static void ParseAlarms(const nlohmann::ordered_json& array, AlarmDriverStatusModel& model);

    // One alarm for every parameter of the key, in packet order.
    void Process(const PacketPtr& packet) override;
    void VisitProperties(const Varnok::Pelagon::Model::PropertyVisitor& visit) const override;

protected:
    // Appends the parameter's alarm; the value is neither recorded nor rewound.
    void ProcessParameter(const ParameterPtr& parameter) override;
};

class AlarmDriverConfigurationModel : public PelagonData {
public:
    static constexpr const PelagonExtendedKey& Key = PelagonExtendedKey::AlarmDriverConfiguration;

    AlarmDriverConfigurationModel() : PelagonData(Key) {}
    explicit AlarmDriverConfigurationModel(const PacketPtr& packet) : PelagonData(Key) { ConstructFrom(packet); }
    explicit AlarmDriverConfigurationModel(const ParameterPtr& parameter) : PelagonData(Key) {
        ConstructFrom(parameter);
    }

    std::optional<uint8_t> AlarmIndex;
    std::optional<uint8_t> Configuration;
    std::optional<uint32_t> DebounceDuration;
    // Only for an enabled alarm.
    std::optional<uint32_t> ClearDebounce;

    bool Enabled() const { return Configuration && (*Configuration & 0x01) != 0; }
    // Sets or clears bit 0, the other bits kept; nothing without a configuration.
    void SetEnabled(bool value);
    bool IsValid() const override { return AlarmIndex && Configuration; }

    bool AppendPreprogramReadBuilder(Varnok::Pelagon::PelagonPacketBuilder& builder, Options options = {}) override;
    // Alarm configurations are not programmed through this model: NotSupportedException.
    bool AppendProgramBuilder(Varnok::Pelagon::PelagonPacketBuilder& builder, Options options = {}) override;

    void Process(const PacketPtr& packet) override { ProcessFirstParameter(packet); }
    void VisitProperties(const Varnok::Pelagon::Model::PropertyVisitor& visit) const override;

protected:
    void ProcessParameter(const ParameterPtr& parameter) override;
};

// clang-format off
VARNOK_DESCRIBED_ENUM(DisplayActiveAlarmIconsStatuses, std::uint16_t,
    (None, 0, "None"),
    (Ok, 1, "OK"),
    (DeviceAlarm, 2, "Device Alarm"),
    (ReverseFlow, 4, "Reverse Flow"),
    (NoUsage, 8, "No Usage"),
    (Leak, 16, "Leak"),
    (EndOfLife, 32, "End of Life"));
// clang-format on

class DisplayActiveAlarmIconsModel : public PelagonData {
public:
    using Statuses = DisplayActiveAlarmIconsStatuses;
    static constexpr const PelagonExtendedKey& Key = PelagonExtendedKey::DisplayActiveAlarmIcons;

    DisplayActiveAlarmIconsModel() : PelagonData(Key) {}
    explicit DisplayActiveAlarmIconsModel(const PacketPtr& packet) : PelagonData(Key) { ConstructFrom(packet); }
    explicit DisplayActiveAlarmIconsModel(const ParameterPtr& parameter) : PelagonData(Key) {
        ConstructFrom(parameter);
    }
    explicit DisplayActiveAlarmIconsModel(uint32_t activeAlarms) : PelagonData(Key), ActiveAlarmsRaw(activeAlarms) {}

    std::optional<uint32_t> ActiveAlarmsRaw;

    // The alarm icons lit, lowest bit first, without None and OK; none without a value.
    std::optional<std::vector<Statuses>> ActiveAlarmList() const;
    std::optional<std::vector<std::string>> ActiveAlarmDescriptions() const;
    // The descriptions sorted and joined with ", "; none without a value.
    std::optional<std::string> ActiveAlarmsString() const;
    std::optional<std::string> ToString() const { return ActiveAlarmsString(); }

    void Process(const PacketPtr& packet) override { ProcessFirstParameter(packet); }
    void VisitProperties(const Varnok::Pelagon::Model::PropertyVisitor& visit) const override;

protected:
    void ProcessParameter(const ParameterPtr& parameter) override;
};

}  // namespace Varnok::Ostrel::Domain::Model::Pelagon::Data
