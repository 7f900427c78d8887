#pragma once
// Wakes a Vor endpoint and signs on: a burst of zeros and 0x87, answered by
// the start byte 0x78; then the challenge, the edition's sign-on word and the
// key the legacy password generator derives from the challenge.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>

#include "core/services/Clock.hpp"
#include "core/services/ISettingsProvider.hpp"
#include "transport/IWakeupSender.hpp"

namespace Varnok::Communication::Teskar::Vor {

class TeskarVorWakeUpSender final : public IWakeupSender {
public:
    // Six ASCII letters, the same for every endpoint. The system ships no value.
    static constexpr std::string_view SignOnWordSetting = "VNK.TeskarVorWakeUpSender.SignOnWord";
    static constexpr std::size_t SignOnWordLength = 6;
    static constexpr std::size_t ZeroCount = 240;
    static constexpr uint8_t WakeupByte = 0x87;
    static constexpr int32_t ChallengeReplyLength = 10;
    static constexpr std::size_t ChallengeLength = 8;

    // The settings hold the sign-on word and the legacy master key.
    explicit TeskarVorWakeUpSender(std::shared_ptr<Services::ISettingsProvider> settings,
                                   Services::IClock& clock = Services::SystemClock::Instance());

    // False when no endpoint answers the burst within 2000 ms, or when a step
    // of the sign-on times out or is answered wrongly; every reply is read
    // from the channel's arrivals, each start byte searched for 2000 ms. An
    // endpoint that answered while the sign-on word or the master key is
    // missing or malformed is an InvalidOperationException naming the
    // setting; any other error (the port gone) passes to the caller as it is.
    bool Wakeup(IRawCommunications& channel) override;

    // True after a call in which an endpoint answered the burst but not the
    // sign-on (a wrong sign-on word or master key): not a cable fault, and
    // the command says so when no other family answers. Each call resets it.
    bool SignOnRefused() const { return signOnRefused_; }

private:
    bool SignOn(IRawCommunications& channel);

    std::shared_ptr<Services::ISettingsProvider> settings_;
    Services::IClock* clock_;
    bool signOnRefused_ = false;
};

}  // namespace Varnok::Communication::Teskar::Vor
