/*
 * Holds a meter's totals in two shapes, a plain record for one channel and a full model that
 * decodes packets and reports properties. Both are filled from the same sub-keys, but the model
 * keeps every field optional while the record gives some of them zero defaults. The model also
 * offers static tables and formulas that link meter size, resolution, billing bars and billing
 * unit; these need no instance.
 */
#pragma once
// A meter's running totals under FlowTotalizer (0x30): the key model, the
// plain per-channel record, and the resolution and billing-unit tables.
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/EnumNames.hpp"
#include "platform/model/IdentityModels.hpp"
#include "platform/model/Units.hpp"

namespace Varnok::Pelagon::Model {

// One channel's sub-keys, for the flow-totalizer mapper.
class Totalizer {
public:
    Totalizer() = default;
    explicit Totalizer(const PelagonParameterList& subKeys);

    // Zero when the sub-key was absent, so it can't be told from a channel 0 that was sent. The
    // same holds for the other plain integers in this record.
    uint8_t ChannelID = 0;
    std::optional<double> Value;
    std::optional<std::string> StringValue;
    std::optional<VolumeUnit> Unit;
    std::optional<double> Resolution;
    std::optional<int32_t> ResolutionExponent;
    std::optional<int8_t> DisplayDecimals;
    uint32_t OverflowCount = 0;
    std::optional<Model::DisplayDecimalCharacter> DisplayDecimalCharacter;
    uint8_t DisplayBillingBars = 0;
    uint32_t ResetTotalizerValue = 0;
};

// Decoding adds to what the model already holds: a field changes only when its sub-key arrives, so
// use a fresh model where old values must not linger.
class FlowTotalizerModel : public PelagonData {
public:
    // clang-format off
    VARNOK_CLASS_ENUM(AvailChannels, std::uint8_t,
        Forward = 0,
        Reverse = 1,
        Net = 2,
        ReverseFlowAlarm = 3);
    // Hides the enum of the same name in the enclosing namespace, which Totalizer uses; the two
    // are distinct types and need a cast between them.
    VARNOK_CLASS_ENUM(DisplayDecimalCharacter, std::int32_t,
        DecimalPoint = 0,
        Comma = 1);
    // clang-format on

    struct BillingUnitsValue {
        BillingUnitsValue(int32_t value, std::string description) : Value(value), Description(std::move(description)) {}
        // The power of ten, not the amount itself: 3 goes with the description "1,000".
        int32_t Value;
        // Left out of JSON.
        std::string Description;
    };
    using SizeAndUnit = std::pair<MeterSize, VolumeUnit>;
    using BillingUnits = std::vector<BillingUnitsValue>;

    static constexpr const PelagonCoreKey& Key = PelagonCoreKey::FlowTotalizer;
    FlowTotalizerModel() : PelagonData(Key) {}
    // Decodes the packet's first totalizer only.
    explicit FlowTotalizerModel(const PacketPtr& packet) : PelagonData(Key) { ConstructFrom(packet); }
    explicit FlowTotalizerModel(const ParameterPtr& parameter) : PelagonData(Key) { ConstructFrom(parameter); }
    // The sub-key entries themselves, each keyed by its sub-key number.
    explicit FlowTotalizerModel(const PelagonParameterList& subKeys);

    std::optional<uint8_t> ChannelID;
    std::optional<double> Value;
    std::optional<std::string> StringValue;
    std::optional<VolumeUnit> Unit;
    // Always ten to the power of ResolutionExponent when set by decoding; code that assigns one by
    // hand must set the other too.
    std::optional<double> Resolution;
    std::optional<int32_t> ResolutionExponent;
    std::optional<int8_t> DisplayDecimals;
    std::optional<uint32_t> OverflowCount;
    std::optional<DisplayDecimalCharacter> DisplayDecimalChar;
    std::optional<uint8_t> DisplayBillingBars;
    std::optional<uint32_t> ResetTotalizerValue;

    std::optional<std::string> UnitName() const;
    std::optional<int32_t> UnitOfMeasure() const;
    // Needs the net channel, the billing bars, the text value and the resolution exponent; none if
    // one of them is missing.
    std::optional<int32_t> BillingUnit() const;
    std::optional<std::string> DisplayBillingUnit() const;

    static std::string HumanizeBillingUnit(int32_t value);
    // Both arguments and the result are exponents or counts, not amounts: resolution -2 with 4
    // bars gives -2 - 4 + 9 = 3, a unit of 1,000. Bars 1 to 7 run through the seven entries of the
    // matching BillingUnitsXref list, largest first.
    static int32_t CalculateBillingUnits(int32_t resolution, int32_t billingBars) {
        return resolution - billingBars + 9;
    }
    // The inverse of CalculateBillingUnits at the same resolution: -2 - 3 + 9 gives the 4 bars
    // back.
    static int32_t CalculateBillingBars(int32_t resolution, int32_t billingUnits) {
        return resolution - billingUnits + 9;
    }

    static const std::vector<AvailChannels> ProgrammableChannels;
    static const std::map<SizeAndUnit, double>& ResolutionXref();
    static const std::map<double, int32_t>& ResolutionToExponent();
    static const BillingUnits BillingBars1000M;
    static const BillingUnits BillingBars100M;
    static const BillingUnits BillingBars10M;
    static const BillingUnits BillingBars1M;
    static const BillingUnits BillingBars100K;
    static const BillingUnits BillingBars10K;
    // The pointers refer to the static lists above, several keys may share one list, and the
    // caller must not delete them.
    static const std::map<SizeAndUnit, const BillingUnits*>& BillingUnitsXref();

    // Every totalizer of the packet in order; later ones overwrite what they carry.
    void Process(const PacketPtr& packet) override { ProcessEveryParameter(packet); }
    // The totalizer is not programmed through this model: NotSupportedException.
    bool AppendProgramBuilder(PelagonPacketBuilder& builder, Options options = {}) override;
    bool AppendPreprogramReadBuilder(PelagonPacketBuilder& builder, Options options = {}) override;
    void VisitProperties(const PropertyVisitor& visit) const override;

protected:
    void ProcessParameter(const ParameterPtr& parameter) override;
};

}  // namespace Varnok::Pelagon::Model
