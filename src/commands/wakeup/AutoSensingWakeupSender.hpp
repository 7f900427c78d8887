#pragma once
// The burst that both the Zel edition and the newer platform answer (1000
// zeros, then 0x95), and the reading of their reply, which tells them apart.
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>

#include "core/services/Clock.hpp"
#include "transport/IResponse.hpp"
#include "transport/IWakeupSender.hpp"

namespace Varnok::Ostrel::Commands {

class AutoSensingWakeupSender final : public Varnok::Communication::IWakeupSender {
public:
    static constexpr std::size_t ZeroCount = 1000;
    static constexpr uint8_t WakeupByte = 0x95;
    // How long the reply may keep us waiting: for its start byte after the
    // burst, and between its bytes.
    static constexpr Services::Milliseconds ReplyWindow{2000};

    explicit AutoSensingWakeupSender(Services::IClock& clock = Services::SystemClock::Instance()) : clock_(&clock) {}

    // True with Response set. False when nothing at all came back within the
    // window, so that the next family gets its turn. The reply is read from
    // the channel's arrivals. Bytes without a 0x4B in the window: "DI-104";
    // a bad checksum: "DI-106"; a reply that stops half-way: TimeoutException.
    bool Wakeup(Varnok::Communication::IRawCommunications& channel) override;

    // The reply of the last call; none before a call and after a failed one.
    const std::shared_ptr<Varnok::Communication::Requests::IResponse>& Response() const { return response_; }

private:
    Services::IClock* clock_;
    std::shared_ptr<Varnok::Communication::Requests::IResponse> response_;
};

}  // namespace Varnok::Ostrel::Commands
