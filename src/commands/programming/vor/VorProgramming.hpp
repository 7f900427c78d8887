#pragma once
// The programming screen of a Vor edition endpoint: the items and actions of
// its view, and the readings the saved screen writes back.
#include <string_view>

#include "domain/endpoint/VorEndpointModel.hpp"
#include "viewmodel/response/GetProgramDataResponse.hpp"

namespace Varnok::Ostrel::Commands {

void GetVorProgrammableItems(Ostrel::Domain::Model::VorEndpointModel& model,
                             ViewModel::GetProgramDataResponse& response);
// Every reading the screen carries is written, in order. Only a YKT endpoint
// keeps a reading above 24 bits; for any other such a reading fails before
// anything is written instead of being cut. A screen that names another
// device than the endpoint writes nothing: "DI-119".
void SetVorProgrammableItems(Ostrel::Domain::Model::VorEndpointModel& model, std::string_view json);

}  // namespace Varnok::Ostrel::Commands
