#pragma once
// What a Teskar cellular endpoint says over the infrared head once it is
// switched to Active or asked for a network session: one debug line per
// packet, the first packet also deferring the written key.
#include <string>
#include <string_view>
#include <vector>

#include "sim/platform/SimulatedPelagonDevice.hpp"

namespace Varnok::Testing {

// One packet holding the line as a debug output value (the text and a NUL).
SimulatedPelagonDevice::KeyTable DebugLinePacket(std::string_view line);

// A full activation: meter read, modem on, registered, connected, shut down, done.
std::vector<std::string> ActivationLines();
// A full session: modem powered, registered, connected, shut down, done.
std::vector<std::string> NetworkSessionLines();

// After the operating-mode write (0x17) the device sends the lines.
void ScriptActivation(SimulatedPelagonDevice& device, const std::vector<std::string>& lines = ActivationLines());
// After the session request (0x0100) the device sends the lines.
void ScriptNetworkSession(SimulatedPelagonDevice& device,
                          const std::vector<std::string>& lines = NetworkSessionLines());

}  // namespace Varnok::Testing
