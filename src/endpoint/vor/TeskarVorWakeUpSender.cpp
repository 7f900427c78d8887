#include "endpoint/vor/TeskarVorWakeUpSender.hpp"

#include <openssl/crypto.h>

#include <array>
#include <optional>
#include <string>
#include <typeinfo>
#include <utility>
#include <vector>

#include <fmt/format.h>

#include "core/Exceptions.hpp"
#include "endpoint/vor/TeskarVorIRRequest.hpp"
#include "endpoint/vor/TeskarVorIRResponseReader.hpp"
#include "endpoint/vor/VorCommands.hpp"
#include "transport/ArrivingBytes.hpp"
#include "transport/LegacyPasswordGenerator.hpp"

namespace Varnok::Communication::Teskar::Vor {

namespace {

// Key material never outlives the call that needs it.
template <class Bytes>
struct Wiped {
    Bytes value;
    ~Wiped() { OPENSSL_cleanse(value.data(), value.size()); }
};

constexpr bool IsAsciiLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

// The word followed by two zero bytes. The word itself is never quoted.
void SignOnPayload(Services::ISettingsProvider* settings, std::array<uint8_t, 8>& payload) {
    std::optional<std::string> word;
    if (settings) word = settings->Get(TeskarVorWakeUpSender::SignOnWordSetting);
    Wiped<std::string> held{word.value_or(std::string())};
    if (word) OPENSSL_cleanse(word->data(), word->size());
    if (held.value.empty()) {
        throw InvalidOperationException(fmt::format("No sign-on word is configured for Vor endpoints (setting {}).",
                                                    TeskarVorWakeUpSender::SignOnWordSetting));
    }
    bool letters = held.value.size() == TeskarVorWakeUpSender::SignOnWordLength;
    for (const char c : held.value) letters = letters && IsAsciiLetter(c);
    if (!letters) {
        throw InvalidOperationException(fmt::format("The setting {} must hold {} ASCII letters.",
                                                    TeskarVorWakeUpSender::SignOnWordSetting,
                                                    TeskarVorWakeUpSender::SignOnWordLength));
    }
    payload.fill(0);
    for (std::size_t i = 0; i < held.value.size(); ++i) payload[i] = static_cast<uint8_t>(held.value[i]);
}

// A time-out, or the general error of a reply that never started or made no
// sense: the endpoint is not there or not listening.
template <class Step>
bool Quietly(Step step) {
    try {
        return step();
    } catch (const TimeoutException&) {
        return false;
    } catch (const ReplyException&) {
        return false;
    }
}

}  // namespace

TeskarVorWakeUpSender::TeskarVorWakeUpSender(std::shared_ptr<Services::ISettingsProvider> settings,
                                             Services::IClock& clock)
    : settings_(std::move(settings)), clock_(&clock) {}

bool TeskarVorWakeUpSender::Wakeup(IRawCommunications& channel) {
    signOnRefused_ = false;
    // Every byte of the answer and of the sign-on is taken from the arrivals,
    // so that silence costs the 2000 ms search, not the port's read time-out.
    ArrivingBytes arriving(channel, *clock_, StartByteSearch);
    const bool answered = Quietly([&] {
        std::vector<uint8_t> burst(ZeroCount, 0x00);
        burst.push_back(WakeupByte);
        arriving.Write(burst);
        TeskarVorIRResponseReader(arriving, TeskarVorIRRequest::ResponseHeader, 0, *clock_).ReadResponse();
        return true;
    });
    if (!answered) return false;
    if (SignOn(arriving)) return true;
    signOnRefused_ = true;
    return false;
}

bool TeskarVorWakeUpSender::SignOn(IRawCommunications& channel) {
    // The configuration is checked before the endpoint is asked anything:
    // an endpoint is there, and without the word it cannot be reached.
    Wiped<std::array<uint8_t, 8>> word{};
    SignOnPayload(settings_.get(), word.value);
    const VorExchangeSettings secret{0, word.value.size()};
    return Quietly([&] {
        Wiped<std::vector<uint8_t>> challenge{
            VorExchange::Send(channel, *clock_, MessageTypes::Challenge, {}, ChallengeReplyLength)};
        challenge.value.resize(ChallengeLength);
        VorExchange::Send(channel, *clock_, MessageTypes::SignOn, word.value, 0, secret);
        LegacyPasswordGenerator generator(settings_);
        Wiped<std::vector<uint8_t>> key{generator.GetKey(challenge.value)};
        VorExchange::Send(channel, *clock_, MessageTypes::SignOn, key.value, 0, {0, key.value.size()});
        return true;
    });
}

}  // namespace Varnok::Communication::Teskar::Vor
