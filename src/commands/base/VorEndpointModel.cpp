/*
 * Reads a Vor endpoint's values on first use and keeps them, so repeated questions cost no further
 * exchange. The serial number, the reading and the type groups all depend on the endpoint type, so
 * the first of them asked for also fetches the status.
 */
#include "commands/base/VorEndpointModel.hpp"

#include <algorithm>
#include <initializer_list>

namespace Varnok::Ostrel::Commands {

namespace {
using Varnok::Communication::Teskar::EndpointType;

bool OneOf(EndpointType type, std::initializer_list<int32_t> codes) {
    return std::find(codes.begin(), codes.end(), static_cast<int32_t>(type)) != codes.end();
}
}  // namespace

const std::shared_ptr<Varnok::Communication::Teskar::Vor::VorStatus>& VorEndpointModel::Status() {
    if (!status_) status_ = vor_->GetStatus();
    return status_;
}

uint32_t VorEndpointModel::SerialNumber() {
    // The optional marks what has been read, so a serial number of 0 still counts as known.
    if (!serial_) serial_ = vor_->GetSerialNumber(EndpointType());
    return *serial_;
}

// The groups overlap: type 5 is in this one and in CanEditReading, type 21 only in this one.
bool VorEndpointModel::EndpointTypeIsGas() { return OneOf(EndpointType(), {-1, 2, 5, 15, 21}); }
bool VorEndpointModel::RequiresForceRead() { return OneOf(EndpointType(), {1, 3, 4, 6, 11, 13, 14, 16}); }
bool VorEndpointModel::CanEditReading() { return OneOf(EndpointType(), {0, 10, 2, 5, 15, -1, -3}); }

uint32_t VorEndpointModel::Reading() {
    if (!reading_) reading_ = vor_->GetReading(EndpointType());
    return *reading_;
}

}  // namespace Varnok::Ostrel::Commands
