#pragma once
// The screens an electronic meter's display cycles through, read from its
// screen table and named as the programming screen names them.
#include "domain/mapping/PelagonParameterMapper.hpp"

namespace Varnok::Ostrel::Mapping {

class ScreenParameterMapper : public IPelagonParameterMapper {
public:
    // One id per table entry (its first byte). The event counter is listed
    // only on a meter in its legally relevant state; ids the catalogue lacks
    // are dropped; the rest in catalogue order.
    void Map(const ParameterPtr& parameter, IReadResponse& response) override;
};

}  // namespace Varnok::Ostrel::Mapping
