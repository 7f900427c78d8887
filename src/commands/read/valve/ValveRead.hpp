#pragma once
// The device read of a valve on the Zel edition: six short requests, their
// texts, and the moves its mode allows.
#include "commands/CommandEnvironment.hpp"
#include "commands/wakeup/IComms.hpp"
#include "viewmodel/response/ResponseKinds.hpp"

namespace Varnok::Ostrel::Commands {

// A reply too short for its value: FormatException ("DI-103").
void ReadZelValve(ZelComms& zel, const Varnok::Communication::Teskar::Zel::Model::FirmwareVersion& firmwareVersion,
                  ViewModel::ReadResponse& response, const CommandEnvironment& environment);

}  // namespace Varnok::Ostrel::Commands
