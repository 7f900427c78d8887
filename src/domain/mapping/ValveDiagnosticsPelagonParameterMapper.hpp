#pragma once
// The valve's diagnostics sub-key: its battery grade and, when it has moved,
// the time of its last movement.
#include "core/services/ITimeProvider.hpp"
#include "domain/mapping/PelagonParameterMapper.hpp"
#include "platform/model/ValveModels.hpp"

namespace Varnok::Ostrel::Mapping {

class ValveDiagnosticsPelagonParameterMapper : public IPelagonParameterMapper {
public:
    // time: the source of "now" the movement's age is counted back from.
    explicit ValveDiagnosticsPelagonParameterMapper(
        const Services::ITimeProvider& time = Pelagon::Model::SystemTimeProvider())
        : time_(&time) {}

    // Reads from the value's current position; a parameter without a value is an
    // EndOfStreamException.
    void Map(const ParameterPtr& parameter, IReadResponse& response) override;

private:
    const Services::ITimeProvider* time_;
};

}  // namespace Varnok::Ostrel::Mapping
