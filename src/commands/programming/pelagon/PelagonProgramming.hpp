#pragma once
// The programming screen of a newer-platform device: a Teskar endpoint's
// through the endpoint programmer, any other's (the Kavlo electronic meter)
// through the programming model, read from the meter and written back in one
// packet whose every key must be acknowledged.
#include <cstdint>
#include <exception>
#include <string_view>

#include "errors/ForwardErrorException.hpp"

#include "platform/protocol/IPacketSession.hpp"
#include "viewmodel/response/GetProgramDataResponse.hpp"
#include "viewmodel/response/ResponseKinds.hpp"

namespace Varnok::Ostrel::Commands {

// What a failure of the edited screen's intake is reported as: "DI-118",
// its reason by the failure's kind (text that is not JSON, a screen the
// intake refused, anything else), the failure inside.
Domain::Communication::ForwardErrorException ProgrammingIntakeFailure(std::exception_ptr failure);

// A model that could not be read whole: "DI-127".
void GetPelagonProgrammableItems(Pelagon::IPacketSession& session, uint32_t productCode,
                                 ViewModel::GetProgramDataResponse& response);
// Text that does not take ("DI-118") or that the get answer wrote for a
// device other than the one in front of the head ("DI-119") writes nothing.
// `response` holds the identity the command read.
void SetPelagonProgrammableItems(Pelagon::IPacketSession& session, uint32_t productCode, std::string_view json,
                                 ViewModel::IrCommandResponse& response);

}  // namespace Varnok::Ostrel::Commands
