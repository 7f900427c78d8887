#pragma once
// The flow-related alarm limits (low flow, high flow, no usage, leak and
// reverse total): each a unit code and a 32-bit float limit in that unit,
// a flow rate except for the reverse total, which is a volume.
#include <cstdint>
#include <optional>
#include <string>

#include "platform/model/PelagonDataModel.hpp"
#include "platform/model/ThresholdModels.hpp"
#include "platform/protocol/PelagonKeys.hpp"

namespace Varnok::Pelagon::Model {

// The same value layout and decoding as the thresholds; the limit adds the
// name of its unit.
class AlarmLimitData : public ThresholdModel {
public:
    virtual const PelagonDataModel::UnitNameTable& UnitNames() const { return PelagonDataModel::FlowRateUnitNames(); }
    // None when the limit is not valid or its code has no name.
    std::optional<std::string> UnitName() const;

    void VisitProperties(const PropertyVisitor& visit) const override;

protected:
    using ThresholdModel::ThresholdModel;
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
