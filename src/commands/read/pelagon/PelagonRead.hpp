#pragma once
// The device read of a newer-platform device after its identity: a Teskar
// endpoint is forced to read its meter first, then every mapper set of the
// product code is requested, received and mapped in order.
#include <cstdint>

#include "commands/CommandEnvironment.hpp"
#include "platform/protocol/IPacketSession.hpp"
#include "viewmodel/response/ResponseKinds.hpp"

namespace Varnok::Ostrel::Commands {

// A code without mapper sets: "DI-135", nothing sent. A set without a reply
// ends the read with an error; what earlier sets added stays.
void ReadPelagonDevice(Pelagon::IPacketSession& session, std::uint32_t productCode, ViewModel::ReadResponse& response,
                       const CommandEnvironment& environment);

}  // namespace Varnok::Ostrel::Commands
