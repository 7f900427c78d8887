#pragma once
// The encoder register with display on a byte stream: SimulatedRegister's
// answers, fed however the carrier splits the bytes, so the register can sit
// on the device end of the in-memory pair or on a pseudo-terminal. It answers
// its wake-up (zeros, then 0x72) and whole 0x82 frames, and keeps silent on
// the other families' bursts.
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <span>
#include <vector>

#include "sim/transport/SimulatedCarrier.hpp"
#include "sim/transport/SimulatedRegister.hpp"

namespace Varnok::Testing {

class SimulatedLcdRegister {
public:
    // Zeros before 0x72 that make a wake-up burst.
    static constexpr std::size_t BurstZeros = 16;

    SimulatedLcdRegister() = default;
    SimulatedLcdRegister(const SimulatedLcdRegister&) = delete;
    SimulatedLcdRegister& operator=(const SimulatedLcdRegister&) = delete;

    void AttachTo(Communication::CrossOverRawCommunications& deviceEnd) { carrier_.AttachTo(deviceEnd); }
    void Serve(Pty& pty) { carrier_.Serve(pty); }
    void Detach() { carrier_.Detach(); }

    std::vector<uint8_t> Feed(std::span<const uint8_t> bytes);

    // The register's state, faults and what it saw.
    SimulatedRegister& Register() { return register_; }

private:
    SimulatedRegister register_;
    std::mutex mutex_;
    std::size_t zeroRun_ = 0;
    std::vector<uint8_t> frame_;

    // Last, so it detaches before the state its feed uses goes away.
    SimulatedCarrier carrier_{[this](std::span<const uint8_t> bytes) { return Feed(bytes); }};
};

}  // namespace Varnok::Testing
