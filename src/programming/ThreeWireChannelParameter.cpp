/*
 * Builds a new display parameter from a decoded channel, with a fixed name, group and type and the
 * dial count as its text.
 */
#include "programming/ThreeWireChannelParameter.hpp"

#include <string>

#include "domain/records/GroupAndOrder.hpp"
#include "domain/vocabulary/Parameters.hpp"

namespace Varnok::Ostrel::Domain::Model::Pelagon::Data {

std::shared_ptr<Varnok::Ostrel::Model::SingleDeviceParameter> ToDeviceParameter(
    const Varnok::Pelagon::Model::ThreeWireChannelModel& channel) {
    auto parameter = std::make_shared<Varnok::Ostrel::Model::SingleDeviceParameter>();
    parameter->Name = std::string(Varnok::Ostrel::Parameters::EncoderDigitsFromEncoder);
    parameter->SetGroupAndOrder(Varnok::Ostrel::Model::GroupAndOrder::Encoder);
    parameter->ValueType = "string";
    // A missing count still yields a parameter, with empty text; a count of 6 gives "6".
    parameter->Value = channel.DialCount ? std::to_string(*channel.DialCount) : std::string();
    return parameter;
}

}  // namespace Varnok::Ostrel::Domain::Model::Pelagon::Data
