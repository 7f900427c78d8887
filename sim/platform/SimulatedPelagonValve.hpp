#pragma once
// The valve behind a simulated newer-platform endpoint, as it moves: it
// reports its parameters (0x0700) and host status (0x0707), takes a host
// command (0x0701: a target position, or the re-home order with its code)
// with a deferred acknowledgement, and reaches the target over the status
// reads that follow. It can answer the command with a plain acknowledgement
// or not at all, and can be left stuck where it stands.
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <vector>

#include "sim/platform/SimulatedPelagonDevice.hpp"

namespace Varnok::Testing {

class SimulatedPelagonValve {
public:
    enum class CommandAnswer {
        Deferred,          // a deferred acknowledgement with the wait below
        PlainAcknowledge,  // a key acknowledgement only
        Silent,            // no reply
    };

    struct Settings {
        CommandAnswer Answer = CommandAnswer::Deferred;
        uint16_t MinWait = 0;
        uint16_t MaxWait = 60;
        // Status reads after a command until the valve stands at its target;
        // none: it never moves.
        std::optional<int> PollsToArrive = 2;
        // The re-home code the valve takes; none: any.
        std::optional<uint32_t> RehomeCode;
    };

    // The valve's parameters and host status as the key table holds them
    // (TeskarValveEndpointKeys).
    explicit SimulatedPelagonValve(const SimulatedPelagonDevice::KeyTable& keys);
    SimulatedPelagonValve(const SimulatedPelagonDevice::KeyTable& keys, Settings settings);
    SimulatedPelagonValve(const SimulatedPelagonValve&) = delete;
    SimulatedPelagonValve& operator=(const SimulatedPelagonValve&) = delete;

    // Its handlers on the device; the valve must outlive them.
    void Install(SimulatedPelagonDevice& device);

    // Called with 0 when a command is taken (before it is acknowledged) and
    // with the number of each status read after it, before that is answered
    // (on the device's thread, under its lock).
    void OnPoll(std::function<void(int)> hook);

    void SetPosition(uint8_t percent);
    void SetHostStatus(uint16_t status);
    uint8_t Position() const;
    // Each host command's value (its sub-key entries) as received, in order.
    std::vector<SimulatedPelagonDevice::Bytes> Commands() const;

private:
    using Reply = SimulatedPelagonDevice::Reply;
    void Report(Reply& reply);
    void Command(const Pelagon::PelagonParameter& request, Reply& reply);

    mutable std::mutex mutex_;
    Settings settings_;
    SimulatedPelagonDevice::Bytes reported_;
    uint16_t hostStatus_ = 0;
    uint8_t position_ = 100;
    uint8_t from_ = 100;
    std::optional<uint8_t> target_;
    int polls_ = 0;
    std::optional<int> statusReads_;  // since the last command taken
    std::function<void(int)> onPoll_;
    std::vector<SimulatedPelagonDevice::Bytes> commands_;
};

}  // namespace Varnok::Testing
