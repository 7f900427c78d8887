/*
 * Declares two models that decode packet parameters: one holds a flow-rate unit as a raw code and
 * splits it into volume and time through shared static tables, the other holds a single 32-bit
 * reading. Both take their data in through ProcessParameter, and their getters read what it
 * stored.
 */
#pragma once
// The flow-rate unit of FlowRate (0x31) and the register reading of
// CurrentMeterReading (0x0C).
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "platform/model/IdentityModels.hpp"
#include "platform/model/Units.hpp"

namespace Varnok::Pelagon::Model {

class FlowRateModel : public PelagonData {
public:
    using FlowRateUnits = Model::FlowRateUnits;
    using FlowRateValue = std::tuple<FlowRateUnits, Model::VolumeUnit, Model::TimeUnit>;

    static constexpr const PelagonCoreKey& Key = PelagonCoreKey::FlowRate;
    PELAGON_MODEL_CONSTRUCTORS(FlowRateModel)

    const std::optional<uint8_t>& ChannelId() const { return channelId_; }
    // The code as received, kept even when the table has no row for it.
    const std::optional<uint16_t>& Unit() const { return unit_; }

    std::optional<std::string> UnitName() const;
    // For a code outside the table: VolumeUnit::Unknown and TimeUnit::Seconds.
    Model::VolumeUnit VolumeUnit() const;
    std::optional<std::string> VolumeUnitName() const;
    Model::TimeUnit TimeUnit() const;
    std::optional<std::string> TimeUnitName() const;

    // The source of both lookups below; all three return references to tables that are built once
    // and shared.
    static const std::vector<FlowRateValue>& FlowRateValues();
    static const std::map<uint16_t, FlowRateValue>& FlowRateLookup();
    static const std::map<std::pair<Model::VolumeUnit, Model::TimeUnit>, FlowRateUnits>& FlowRateCodeLookup();
    // The code of a (volume, time) pair; KeyNotFoundException for a pair without one.
    static FlowRateUnits FlowRateCode(Model::VolumeUnit volume, Model::TimeUnit time);

    void VisitProperties(const PropertyVisitor& visit) const override;

protected:
    void ProcessParameter(const ParameterPtr& parameter) override;

private:
    // The table row for the stored code, or null when there is none; the table owns the row.
    const FlowRateValue* Entry() const;

    std::optional<uint8_t> channelId_;
    // Absent until a unit sub-key has been decoded, and then the name getters return none.
    std::optional<uint16_t> unit_;
};

class CurrentMeterReadingModel : public PelagonData {
public:
    static constexpr const PelagonCoreKey& Key = PelagonCoreKey::CurrentMeterReading;
    PELAGON_MODEL_CONSTRUCTORS(CurrentMeterReadingModel)

    std::optional<uint32_t> Value;
    std::string Formatted() const;

    // Later parameters of the same key in the packet are ignored, so they can't replace the
    // reading.
    void Process(const PacketPtr& packet) override { ProcessFirstParameter(packet); }
    void VisitProperties(const PropertyVisitor& visit) const override;

protected:
    void ProcessParameter(const ParameterPtr& parameter) override;
};

}  // namespace Varnok::Pelagon::Model
