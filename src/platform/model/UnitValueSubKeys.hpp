/*
 * Holds the state and construction rules for values made of a unit, a number and optionally a
 * channel. A subclass passes its keys to a protected constructor and supplies the unit names; the
 * constructors that take a packet or parameter set the keys first and decode afterwards, because
 * ProcessParameter looks sub-keys up by them. UnitName joins the decoded code to the subclass's
 * table.
 */
#pragma once
// Abstract models of a structured value whose sub-keys carry a unit code, a
// value and, in the second, a channel number; the subclass names the sub-keys.
#include <cstdint>
#include <optional>
#include <string>

#include "core/collections/LazyDictionary.hpp"
#include "platform/model/PelagonData.hpp"

namespace Varnok::Pelagon::Model {

class UnitValueSubKeys : public PelagonData {
public:
    using UnitNameTable = Collections::LazyDictionary<uint16_t, std::string>;

    std::optional<uint16_t> Unit;
    // Held as a double, though ProcessParameter reads a 32-bit float.
    std::optional<double> Value;

    // Pure virtual, so UnitName and VisitProperties must not be called while this class's
    // constructor or destructor runs.
    virtual const UnitNameTable& UnitNames() const = 0;
    std::optional<std::string> UnitName() const;
    bool IsValid() const override { return Unit.has_value() && Value.has_value(); }

    void VisitProperties(const PropertyVisitor& visit) const override;

protected:
    UnitValueSubKeys(const PelagonKey& key, const PelagonKey& unitKey, const PelagonKey& valueKey)
        : PelagonData(key), unitKey(unitKey), valueKey(valueKey) {}
    UnitValueSubKeys(const PelagonKey& key, const PelagonKey& unitKey, const PelagonKey& valueKey,
                     std::optional<uint16_t> unit, std::optional<float> value)
        : PelagonData(key), Unit(unit), Value(value), unitKey(unitKey), valueKey(valueKey) {}
    UnitValueSubKeys(const PelagonKey& key, const PelagonKey& unitKey, const PelagonKey& valueKey,
                     const PacketPtr& packet)
        : UnitValueSubKeys(key, unitKey, valueKey) {
        ConstructFrom(packet);
    }
    UnitValueSubKeys(const PelagonKey& key, const PelagonKey& unitKey, const PelagonKey& valueKey,
                     const ParameterPtr& parameter)
        : UnitValueSubKeys(key, unitKey, valueKey) {
        ConstructFrom(parameter);
    }

    // A missing or repeated sub-key leaves its property as it was.
    void ProcessParameter(const ParameterPtr& parameter) override;

    // Members rather than references, so the constructor's arguments may be temporaries.
    PelagonKey unitKey;
    PelagonKey valueKey;
};

class ValueUnitChannelSubKeys : public UnitValueSubKeys {
public:
    uint8_t ChannelId() const { return channelId_; }
    bool IsValid() const override;
    // One Pressure (0x39) entry: channel, unit, value as a 32-bit float.
    bool AppendProgramBuilder(PelagonPacketBuilder& builder, Options options = {}) override;

    void VisitProperties(const PropertyVisitor& visit) const override;

protected:
    ValueUnitChannelSubKeys(const PelagonKey& key, const PelagonKey& channelKey, const PelagonKey& unitKey,
                            const PelagonKey& valueKey)
        : UnitValueSubKeys(key, unitKey, valueKey), channelKey(channelKey) {}
    ValueUnitChannelSubKeys(const PelagonKey& key, const PelagonKey& channelKey, const PelagonKey& unitKey,
                            const PelagonKey& valueKey, const PacketPtr& packet)
        : ValueUnitChannelSubKeys(key, channelKey, unitKey, valueKey) {
        // Called here and not through the base's packet constructor: while a base constructor
        // runs, virtual calls reach the base's ProcessParameter, which would leave the channel
        // unread.
        ConstructFrom(packet);
    }
    ValueUnitChannelSubKeys(const PelagonKey& key, const PelagonKey& channelKey, const PelagonKey& unitKey,
                            const PelagonKey& valueKey, const ParameterPtr& parameter)
        : ValueUnitChannelSubKeys(key, channelKey, unitKey, valueKey) {
        ConstructFrom(parameter);
    }

    void ProcessParameter(const ParameterPtr& parameter) override;

    PelagonKey channelKey;

private:
    // Zero until a channel sub-key is read, so ChannelId cannot tell channel 0 from an absent one,
    // and IsValid does not look at it.
    uint8_t channelId_ = 0;
};

}  // namespace Varnok::Pelagon::Model
