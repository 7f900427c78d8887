#pragma once
// What both multi-step commands read of the endpoint before they start it,
// and the refusals that follow from it: only a cellular endpoint of the
// endpoint family that is not the mobile model, with firmware 1.11.1200 or
// later, is started.
#include <optional>
#include <string_view>

#include "platform/model/OperatingModeModel.hpp"
#include "platform/protocol/IPacketSession.hpp"

namespace Varnok::Ostrel::Commands {

// Reads product code, device id, firmware version and its text form (and the
// operating mode when asked) in one read. "DI-135" for another product, no
// product code or the mobile model; "DI-136" for older firmware and for none
// reported; "DI-103" (with `action`) when the device id, or the operating
// mode asked for, is missing. The operating mode when asked, else none.
std::optional<Pelagon::Model::EndpointOperatingModes> CheckCellularEndpoint(Pelagon::IPacketSession& session,
                                                                            bool withOperatingMode,
                                                                            std::string_view action);

}  // namespace Varnok::Ostrel::Commands
