#pragma once
// Wakes the device in front of the head and tells its family: the wake-up
// kinds are tried in most-recently-successful order and the winner wraps the
// channel in its family class.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "commands/CommandEnvironment.hpp"
#include "commands/wakeup/IComms.hpp"
#include "transport/IResponse.hpp"

namespace Varnok::Ostrel::Commands {

// The family named by the auto-sensing reply: type 0 a Zel endpoint; type 2
// with body 05 the newer platform, with body 04 an extended Zel endpoint;
// anything else "DI-107".
std::unique_ptr<IComms> DecideFamily(const Varnok::Communication::Requests::IResponse& response, ChannelPtr channel,
                                     const CommandEnvironment& environment);

// Runs `detect`, translating what leaves it into a ForwardErrorException:
// I/O failures "DI-100", coded errors as they are, time-outs "DI-102", the
// rest "DI-103"; the translated ones with the action "Read".
std::unique_ptr<IComms> TranslateDetectionErrors(const std::function<std::unique_ptr<IComms>()>& detect);

class MruWakeup {
public:
    static constexpr const char* Auto = "auto";
    static constexpr const char* Vor = "vor";
    static constexpr const char* DrisselLcd = "drissellcd";

    // One wake-up kind and when it last succeeded. The stamps come from a
    // process-wide counter that only grows, so equal stamps (a fresh
    // process) keep the table order.
    struct WakeupSender {
        explicit WakeupSender(std::string key);
        WakeupSender(std::string key, std::int64_t lastWake) : Key(std::move(key)), LastWake(lastWake) {}
        std::string Key;
        std::int64_t LastWake;
    };

    // The process-wide table in the order the next detection will try it.
    static std::vector<WakeupSender> WakeupSenders();
    // Back to the table of a fresh process: auto, vor, drissellcd, stamps equal.
    static void Reset();

    // The wrapper of the family that answered. When no family answers:
    // "DI-102". Errors leave translated (see TranslateDetectionErrors).
    static std::unique_ptr<IComms> Wakeup(ChannelPtr channel, const CommandEnvironment& environment = {});
};

// The same detection in a fixed order (auto, then vor), with no history.
class NewWakeup {
public:
    static std::unique_ptr<IComms> Wakeup(ChannelPtr channel, const CommandEnvironment& environment = {});
};

}  // namespace Varnok::Ostrel::Commands
