#pragma once
// The device read of a Vor edition endpoint: its status read again, its
// reading and operating mode, and the actions its type allows.
#include "domain/endpoint/VorEndpointModel.hpp"
#include "viewmodel/response/ResponseKinds.hpp"

namespace Varnok::Ostrel::Commands {

void ReadVorEndpoint(Ostrel::Domain::Model::VorEndpointModel& model, ViewModel::ReadResponse& response);

}  // namespace Varnok::Ostrel::Commands
