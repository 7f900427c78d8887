#pragma once
// The session side of reading a reply, shared by every frame family: find the
// start byte, then read what the family's codec asks for until it answers
// with a frame or a fault. The family's texts come from its codec (`Texts`).
#include <cstdint>
#include <memory>
#include <utility>
#include <variant>
#include <vector>

#include "core/Exceptions.hpp"
#include "core/services/Clock.hpp"
#include "transport/IRawCommunications.hpp"
#include "transport/frames/Decoded.hpp"
#include "transport/frames/ReceivedFrame.hpp"

namespace Varnok::Communication::Requests::detail {

// How long a poll of a channel that has nothing yet (an in-memory pair: -1 or
// 0 at once) waits before asking again.
inline constexpr Services::Milliseconds PollPause{1};

// What a start-byte search heard when it did not find the start byte.
enum class StartByteSearch { Found, Silence, OtherBytes };

// Reads byte by byte until `startByte`, for up to `search`; on a carrier that
// does not wait (-1 at once) it polls through the clock. Frame families throw
// their own errors for the two failures.
StartByteSearch SearchStartByte(IRawCommunications& channel, uint8_t startByte, Services::IClock& clock,
                                Services::Milliseconds search);

// Appends exactly count bytes, however the channel splits them; a read that
// returns nothing is repeated (polling through the clock). False when
// `timeout` passed before the last byte, however many reads brought some;
// each read waits at most for what is left of it.
bool ReadExactly(IRawCommunications& channel, std::vector<uint8_t>& bytes, std::size_t count, Services::IClock& clock,
                 Services::Milliseconds timeout);

// Runs read up to attempts times; a time-out is dropped and the next read
// starts, any other error ends at once. Every read timed out: TimeoutException.
template <class Read>
auto RetryOnTimeout(int32_t attempts, Read&& read) -> decltype(read()) {
    for (int32_t attempt = 0; attempt < attempts; ++attempt) {
        try {
            return read();
        } catch (const TimeoutException&) {
            // the next read searches for the start byte afresh
        }
    }
    throw TimeoutException();
}

// The steps of the loop below, each failing with the family's text; ReadMore
// waits at most `timeout`.
void FindStartByte(IRawCommunications& channel, uint8_t startByte, Services::IClock& clock,
                   Services::Milliseconds search, const Frames::SessionTexts& texts);
void ReadMore(IRawCommunications& channel, std::vector<uint8_t>& bytes, std::size_t count, Services::IClock& clock,
              Services::Milliseconds timeout, const Frames::SessionTexts& texts);
[[noreturn]] void ThrowBad(const Frames::Bad& bad);

// One read of a reply framed by Codec: the frame over the bytes read, or the
// codec's fault once it has seen enough (the bytes of the frame are read
// then, so the next read starts after them). The start byte is searched for
// up to `timeout`, and the rest must all arrive within as long again.
template <class Codec>
Frames::Received<typename Codec::Frame> ReadReceived(IRawCommunications& channel, uint8_t startByte,
                                                     Services::IClock& clock, Services::Milliseconds timeout,
                                                     const Codec& codec = {}) {
    constexpr const Frames::SessionTexts& texts = Codec::Texts;
    FindStartByte(channel, startByte, clock, timeout, texts);
    const auto stopwatch = Services::Stopwatch::StartNew(clock);
    auto bytes = std::make_shared<std::vector<uint8_t>>();
    bytes->reserve(64);
    bytes->push_back(startByte);
    for (;;) {
        auto decoded = codec.Decode(startByte, std::as_const(*bytes));
        if (auto* frame = std::get_if<typename Codec::Frame>(&decoded))
            return Frames::ReceivedFrame<typename Codec::Frame>{std::move(bytes), *frame};
        if (auto* bad = std::get_if<Frames::Bad>(&decoded)) return std::move(*bad);
        const std::size_t count = std::get<Frames::NeedMore>(decoded).Count;
        ReadMore(channel, *bytes, count, clock, timeout - stopwatch.Elapsed(), texts);
    }
}

// As ReadReceived; a fault is a ReplyException with the codec's text.
template <class Codec>
Frames::ReceivedFrame<typename Codec::Frame> ReadFrame(IRawCommunications& channel, uint8_t startByte,
                                                       Services::IClock& clock, Services::Milliseconds timeout,
                                                       const Codec& codec = {}) {
    auto received = ReadReceived(channel, startByte, clock, timeout, codec);
    if (const auto* bad = std::get_if<Frames::Bad>(&received)) ThrowBad(*bad);
    return std::get<Frames::ReceivedFrame<typename Codec::Frame>>(std::move(received));
}

}  // namespace Varnok::Communication::Requests::detail
