#pragma once
// Per-meter-size tables in one base volume unit that answer in any volume
// unit: the limits of the pulse and analog outputs are read from them.
#include <map>
#include <optional>

#include "platform/model/Units.hpp"

namespace Varnok::Ostrel::Domain::Model::Pelagon {

using Varnok::Pelagon::Model::MeterSize;
using Varnok::Pelagon::Model::VolumeUnit;

class ConvertableValues {
public:
    explicit ConvertableValues(VolumeUnit baseUnit) : baseUnit_(baseUnit) {}

    VolumeUnit BaseUnit() const { return baseUnit_; }

    void Add(MeterSize size, double value);
    std::optional<double> Lookup(MeterSize size) const;
    // The size's value in `unit`; none for a size the table lacks or a unit
    // that is no VolumeUnit member.
    std::optional<double> operator()(MeterSize size, VolumeUnit unit) const;

private:
    VolumeUnit baseUnit_;
    std::map<MeterSize, double> values_;
};

class Lookups {
public:
    Lookups() = delete;

    // Specified maximum operating capacity, in US gallons.
    static const ConvertableValues& SMOC();
    // Nominal flow rate, in cubic metres.
    static const ConvertableValues& NominalFlowRate();
};

}  // namespace Varnok::Ostrel::Domain::Model::Pelagon
