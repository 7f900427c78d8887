#pragma once
#include <cstddef>
#include <cstdint>

#include "core/services/Clock.hpp"
#include "transport/IWakeupSender.hpp"

namespace Varnok::Communication::Teskar::Cellular {

// Wakes a cellular endpoint with a long run of zeros and 0x95; it is awake
// when it answers with an extended reply of type 0x02.
class TeskarCellularWakeUpSender final : public IWakeupSender {
public:
    static constexpr std::size_t ZeroCount = 1000;
    static constexpr uint8_t WakeupByte = 0x95;
    static constexpr uint8_t AwakeMessageType = 0x02;
    static constexpr int32_t ReadAttempts = 3;
    static constexpr Services::Milliseconds AwakePause{2};

    explicit TeskarCellularWakeUpSender(Services::IClock& clock = Services::SystemClock::Instance());

    // A time-out or a bad reply means "not awake"; any other failure (the
    // port gone, the channel disposed) passes to the caller as it is.
    bool Wakeup(IRawCommunications& channel) override;

private:
    Services::IClock* clock_;
};

}  // namespace Varnok::Communication::Teskar::Cellular
