#pragma once
#include <cstdint>
#include <memory>

#include "core/services/Clock.hpp"
#include "transport/IWakeupSender.hpp"

namespace Varnok::Communication::LCDRegister::IR {

// Wakes the register with a long run of zeros and 0x72; it is awake when the
// first body byte of its answer is 6.
class LCDWakeUpSender final : public IWakeupSender {
public:
    static constexpr std::size_t ZeroCount = 1000;
    static constexpr uint8_t WakeupByte = 0x72;
    static constexpr uint8_t Awake = 6;
    static constexpr int32_t ReadAttempts = 3;
    // How long a register that does not answer may keep the line silent.
    static constexpr Services::Milliseconds SilenceWindow{2000};

    explicit LCDWakeUpSender(Services::IClock& clock = Services::SystemClock::Instance());

    // False when not a byte arrives within SilenceWindow, or when an answer
    // that began still times out (three reads, each as patient as the port).
    // The answer is read from the channel's arrivals. A garbled answer (wrong
    // start, bad checksum), a failed write and a port that has gone away
    // propagate as themselves, so that they are not reported as a register
    // asleep.
    bool Wakeup(IRawCommunications& communications) override;

private:
    Services::IClock* clock_;
};

}  // namespace Varnok::Communication::LCDRegister::IR
