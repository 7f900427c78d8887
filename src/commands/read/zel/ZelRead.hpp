#pragma once
// The device read of a Teskar Zel endpoint: status, readings, clock, battery,
// location and operating mode, then the encoder items its status kind shows
// and the actions its type allows.
#include "commands/CommandEnvironment.hpp"
#include "commands/wakeup/IComms.hpp"
#include "viewmodel/response/ResponseKinds.hpp"

namespace Varnok::Ostrel::Commands {

// A device clock this far off (either way) offers the clock sync.
inline constexpr int64_t ClockSyncMinutes = 15;

// A gas endpoint: "DI-135".
void ReadZelTeskar(ZelComms& zel, const Varnok::Communication::Teskar::Zel::Model::FirmwareVersion& firmwareVersion,
                   ViewModel::ReadResponse& response, const CommandEnvironment& environment);

}  // namespace Varnok::Ostrel::Commands
