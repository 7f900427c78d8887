#pragma once
// Wakes the device in front of the head and tells its family: the entries of
// the family table are tried in most-recently-successful order and the
// family that answered wraps the channel.
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "commands/CommandEnvironment.hpp"
#include "commands/wakeup/FamilyTable.hpp"
#include "commands/wakeup/IComms.hpp"
#include "errors/CodedError.hpp"

namespace Varnok::Ostrel::Commands {

// The coded error of a failure, with the action "Read": I/O failures
// "DI-100", a coded error as it is (an empty action filled in), time-outs
// "DI-102", the rest "DI-103".
Ostrel::Model::CodedError TranslateFailure(std::exception_ptr failure);

// Runs `detect`, translating what leaves it into a ForwardErrorException as
// TranslateFailure does, except that a coded error leaves unchanged.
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
    // "DI-102" (with its own text when a Vor endpoint refused the sign-on).
    // Errors leave translated (see TranslateDetectionErrors).
    static std::unique_ptr<IComms> Wakeup(ChannelPtr channel, const CommandEnvironment& environment = {});
};

// The same detection in a fixed order (auto, then vor), with no history.
class NewWakeup {
public:
    static std::unique_ptr<IComms> Wakeup(ChannelPtr channel, const CommandEnvironment& environment = {});
};

}  // namespace Varnok::Ostrel::Commands
