#pragma once
// The programming screen of a Zel edition endpoint: its one current-reading
// item, and the readings the saved screen writes back. Only the pulse
// endpoints of a Zel firmware have it; any other endpoint is "DI-135".
#include <cstdint>
#include <optional>
#include <string_view>

#include "commands/wakeup/IComms.hpp"
#include "viewmodel/response/GetProgramDataResponse.hpp"

namespace Varnok::Ostrel::Commands {

void GetZelProgrammableItems(ZelComms& comms,
                             const Varnok::Communication::Teskar::Zel::Model::FirmwareVersion& firmwareVersion,
                             ViewModel::GetProgramDataResponse& response);
// Every reading the screen carries is written, in order; an answer other
// than Ok fails with "DI-120" and writes no later one. A screen that names
// another device than `serialNumber` (the endpoint's) writes nothing: "DI-119".
void SetZelProgrammableItems(ZelComms& comms,
                             const Varnok::Communication::Teskar::Zel::Model::FirmwareVersion& firmwareVersion,
                             std::string_view json, std::optional<uint32_t> serialNumber);

}  // namespace Varnok::Ostrel::Commands
