#pragma once
// A meter's totalizer: the model is saved for the finalizers; the net channel
// also shows its unit of measure, billing unit and visual reading, with the
// digits a billing register shows underlined.
#include <string>

#include "domain/mapping/PelagonParameterMapper.hpp"

namespace Varnok::Ostrel::Mapping {

class FlowTotalizerParameterMapper : public IPelagonParameterMapper {
public:
    void Map(const ParameterPtr& parameter, IReadResponse& response) override;

    // The "markup" value of a totalizer text. The text is device data, so its
    // markup characters are escaped.
    static std::string VisualReading(const std::string& text, int32_t billingBars, int32_t resolutionExponent);
    // The exponent of the billing register's smallest unit.
    static int32_t BillingPosition(const std::string& text, int32_t billingBars, int32_t resolutionExponent);
};

}  // namespace Varnok::Ostrel::Mapping
