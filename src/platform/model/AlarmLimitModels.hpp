#pragma once
// The flow-related alarm limits (low flow, high flow, no usage, leak and
// reverse total): each a unit code and a 32-bit float limit in that unit.
#include <cstdint>
#include <optional>
#include <string>

#include "platform/model/IdentityModels.hpp"
#include "platform/model/PelagonDataModel.hpp"
#include "platform/protocol/PelagonKeys.hpp"

namespace Varnok::Pelagon::Model {

class AlarmLimitData : public PelagonData {
public:
    // A flow-rate unit code, or for the reverse-total limit a volume-unit code.
    std::optional<uint16_t> Unit;
    std::optional<double> Value;

    bool IsValid() const override { return Unit.has_value() && Value.has_value(); }
    virtual const PelagonDataModel::UnitNameTable& UnitNames() const { return PelagonDataModel::FlowRateUnitNames(); }
    // None when the limit is not valid or its code has no name.
    std::optional<std::string> UnitName() const;

    void VisitProperties(const PropertyVisitor& visit) const override;

protected:
    explicit AlarmLimitData(const PelagonKey& key) : PelagonData(key) {}
    AlarmLimitData(const PelagonKey& key, const PacketPtr& packet) : PelagonData(key) { ConstructFrom(packet); }
    AlarmLimitData(const PelagonKey& key, const ParameterPtr& parameter) : PelagonData(key) {
        ConstructFrom(parameter);
    }

    void ProcessParameter(const ParameterPtr& parameter) override;
};

#define PELAGON_ALARM_LIMIT_CONSTRUCTORS(M)                              \
    M() : AlarmLimitData(Key) {}                                         \
    explicit M(const PacketPtr& packet) : AlarmLimitData(Key, packet) {} \
    explicit M(const ParameterPtr& parameter) : AlarmLimitData(Key, parameter) {}

class LowFlowAlarmLimitModel final : public AlarmLimitData {
public:
    static constexpr const PelagonCoreKey& Key = PelagonCoreKey::LowFlowAlarmLimit;
    PELAGON_ALARM_LIMIT_CONSTRUCTORS(LowFlowAlarmLimitModel)
};

class HighFlowAlarmLimitModel final : public AlarmLimitData {
public:
    static constexpr const PelagonCoreKey& Key = PelagonCoreKey::HighFlowAlarmLimit;
    PELAGON_ALARM_LIMIT_CONSTRUCTORS(HighFlowAlarmLimitModel)
};

class NoUsageAlarmLimitModel final : public AlarmLimitData {
public:
    static constexpr const PelagonCoreKey& Key = PelagonCoreKey::NoUsageAlarmLimit;
    PELAGON_ALARM_LIMIT_CONSTRUCTORS(NoUsageAlarmLimitModel)
};

class LeakAlarmLimitModel final : public AlarmLimitData {
public:
    static constexpr const PelagonCoreKey& Key = PelagonCoreKey::LeakAlarmLimit;
    PELAGON_ALARM_LIMIT_CONSTRUCTORS(LeakAlarmLimitModel)
};

class ReverseTotalAlarmLimitModel final : public AlarmLimitData {
public:
    static constexpr const PelagonCoreKey& Key = PelagonCoreKey::ReverseTotalAlarmLimit;
    PELAGON_ALARM_LIMIT_CONSTRUCTORS(ReverseTotalAlarmLimitModel)
    // The reverse total is a volume, not a rate.
    const PelagonDataModel::UnitNameTable& UnitNames() const override { return PelagonDataModel::VolumeUnitNames(); }
};

#undef PELAGON_ALARM_LIMIT_CONSTRUCTORS

}  // namespace Varnok::Pelagon::Model
