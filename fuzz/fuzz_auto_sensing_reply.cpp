// The answer to the auto-sensing burst is outside input: the codec and the
// wake-up must end every input with an answer or a clear error. The codec must
// agree with itself: a reply re-encodes to the bytes it was decoded from, and
// feeding what NeedMore asks for reaches the answer the whole input gives.
// The wake-up then hears the input as its device's answer on the in-memory pair.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <variant>
#include <vector>

#include "FuzzClock.hpp"
#include "commands/wakeup/AutoSensingReplyCodec.hpp"
#include "commands/wakeup/AutoSensingWakeupSender.hpp"
#include "core/Exceptions.hpp"
#include "core/services/Clock.hpp"
#include "transport/CrossOverRawCommunications.hpp"

namespace {

using namespace Varnok;
using Varnok::Communication::Frames::Bad;
using Varnok::Communication::Frames::NeedMore;
using Varnok::Ostrel::Commands::AutoSensingReply;
using Varnok::Ostrel::Commands::AutoSensingReplyCodec;

using Varnok::Fuzzing::FuzzClock;

void CheckCodec(std::span<const uint8_t> input) {
    const auto whole = AutoSensingReplyCodec::Decode(input);
    if (const auto* reply = std::get_if<AutoSensingReply>(&whole)) {
        if (reply->Consumed > input.size() || reply->Data.size() != reply->Length) __builtin_trap();
        const auto again =
            AutoSensingReplyCodec::Encode(reply->Data.first(reply->Length - 1u), reply->HighLength.value_or(0));
        if (!std::equal(again.begin(), again.end(), input.begin(), input.begin() + reply->Consumed)) __builtin_trap();
    }
    // Fed as a session feeds it.
    std::size_t fed = 0;
    for (;;) {
        const auto step = AutoSensingReplyCodec::Decode(input.first(fed));
        const auto* more = std::get_if<NeedMore>(&step);
        if (more == nullptr) {
            if (step.index() != whole.index()) __builtin_trap();
            if (const auto* bad = std::get_if<Bad>(&step); bad && *bad != std::get<Bad>(whole)) __builtin_trap();
            if (const auto* reply = std::get_if<AutoSensingReply>(&step);
                reply && reply->Consumed != std::get<AutoSensingReply>(whole).Consumed)
                __builtin_trap();
            return;
        }
        if (more->Count == 0) __builtin_trap();
        if (fed + more->Count > input.size()) {
            if (!std::holds_alternative<NeedMore>(whole)) __builtin_trap();
            return;
        }
        fed += more->Count;
    }
}

void CheckWakeup(std::span<const uint8_t> input) {
    FuzzClock clock;
    Communication::CrossOverRawCommunications host;
    const std::vector<uint8_t> answer(input.begin(), input.end());
    host.CrossCommunications().AddDataReceived([&answer](Communication::IRawCommunications& device, const auto& e) {
        if (!e.Value.empty() && e.Value.back() == Ostrel::Commands::AutoSensingWakeupSender::WakeupByte)
            device.Write(answer);
    });
    Ostrel::Commands::AutoSensingWakeupSender sender(clock);
    try {
        if (sender.Wakeup(host) && !sender.Response()) __builtin_trap();
    } catch (const Exception&) {
        // every failure the reply can cause is one of the system's errors
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::span<const uint8_t> input(data, size);
    CheckCodec(input);
    CheckWakeup(input);
    return 0;
}
