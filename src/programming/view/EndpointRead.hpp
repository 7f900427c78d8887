#pragma once
// The read parameters of a newer-platform endpoint: its dial count, its
// meter's serial number and the raw reading. In the register-pulse mode the
// dial count is the pulse input's and there is no serial number; in the
// other modes both come from the meter-id table.
#include <memory>
#include <vector>

#include "domain/records/DeviceParameter.hpp"
#include "platform/model/PelagonData.hpp"

namespace Varnok::Ostrel::Domain::View {

class EndpointRead {
public:
    using DataPtr = std::shared_ptr<Varnok::Pelagon::Model::PelagonData>;
    using ParameterPtr = std::shared_ptr<Ostrel::Model::DeviceParameter>;

    EndpointRead() = delete;

    // The pulse input's dials, the table's dials, its serial number and the
    // raw reading, in that order, each left out when it has nothing to show.
    // A model kind is taken from its first element in data.
    static std::vector<ParameterPtr> ToDeviceParameters(const std::vector<DataPtr>& data);

private:
    static ParameterPtr QxnDials(const std::vector<DataPtr>& data);
    static ParameterPtr Dials(const std::vector<DataPtr>& data);
    static ParameterPtr SerialNumber(const std::vector<DataPtr>& data);
    static ParameterPtr CurrentMeterReading(const std::vector<DataPtr>& data);
};

}  // namespace Varnok::Ostrel::Domain::View
