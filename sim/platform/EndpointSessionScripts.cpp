/*
 * Turns lines of debug text into the packets an endpoint sends after a key is written. Each line
 * becomes one packet, and the first packet also carries the deferral of the written key. Both
 * script functions pass their key twice, once to SendAfterWrite as the trigger and once to Packets
 * for the deferral, and the two must stay the same.
 */
#include "sim/platform/EndpointSessionScripts.hpp"

#include "platform/protocol/PelagonKeys.hpp"

namespace Varnok::Testing {

namespace {

using Pelagon::PelagonCoreKey;
using Pelagon::PelagonExtendedKey;

std::vector<SimulatedPelagonDevice::KeyTable> Packets(uint16_t writtenKey, const std::vector<std::string>& lines) {
    std::vector<SimulatedPelagonDevice::KeyTable> packets;
    for (const auto& line : lines) packets.push_back(DebugLinePacket(line));
    // The written key, polled by nothing, done in 0 to 600 s.
    const SimulatedPelagonDevice::Bytes deferred = {
        static_cast<uint8_t>(writtenKey), static_cast<uint8_t>(writtenKey >> 8), 0, 0, 0, 0, 0x58, 0x02};
    // With no lines there would be no front packet to extend, so an empty one is added and the
    // deferral is still sent.
    if (packets.empty()) packets.emplace_back();
    // The deferral goes in at the front, so it stands before the debug text in that packet.
    packets.front().insert(packets.front().begin(), {PelagonCoreKey::DeferredAcknowledge.Value(), deferred});
    return packets;
}

}  // namespace

SimulatedPelagonDevice::KeyTable DebugLinePacket(std::string_view line) {
    SimulatedPelagonDevice::Bytes text(line.begin(), line.end());
    // The NUL is part of the value, so an empty line still gives one byte.
    text.push_back(0);
    return {{PelagonCoreKey::DebugOutput.Value(), text}};
}

std::vector<std::string> ActivationLines() {
    return {"Meter Read: 00452301 OK\r\n", "NETWORK_STATE_TURN_ON\r\n",   "NETWORK_STATE_REGISTER\r\n",
            "NETWORK_STATE_CONNECT\r\n",   "NETWORK_STATE_SHUT_DOWN\r\n", "NETWORK_STATE_DONE\r\n"};
}

std::vector<std::string> NetworkSessionLines() {
    return {"NETWORK_STATE_POWER_ON\r\n", "NETWORK_STATE_REGISTER\r\n", "NETWORK_STATE_CONNECT\r\n",
            "NETWORK_STATE_SHUT_DOWN\r\n", "NETWORK_STATE_DONE\r\n"};
}

void ScriptActivation(SimulatedPelagonDevice& device, const std::vector<std::string>& lines) {
    device.SendAfterWrite(PelagonCoreKey::OperatingMode.Value(), Packets(PelagonCoreKey::OperatingMode.Value(), lines));
}

void ScriptNetworkSession(SimulatedPelagonDevice& device, const std::vector<std::string>& lines) {
    device.SendAfterWrite(PelagonExtendedKey::RunNetworkSession.Value(),
                          Packets(PelagonExtendedKey::RunNetworkSession.Value(), lines));
}

}  // namespace Varnok::Testing
