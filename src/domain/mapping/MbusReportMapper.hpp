#pragma once
// The meter's M-Bus report: the kind of link its endpoint uses.
#include <cstdint>
#include <map>
#include <string>
#include <string_view>

#include "domain/mapping/PelagonParameterMapper.hpp"

namespace Varnok::Ostrel::Mapping {

class MbusReportMapper : public IPelagonParameterMapper {
public:
    static constexpr std::string_view mbus868 = "868.95 MHz Radio";
    static constexpr std::string_view mbus434 = "434.475 MHz Radio";
    // Link type byte to its text; a byte the table lacks has none.
    static const std::map<uint8_t, std::string>& endpointType();

    // A report without the link type, or with one outside the table, adds nothing.
    void Map(const ParameterPtr& parameter, IReadResponse& response) override;
};

}  // namespace Varnok::Ostrel::Mapping
