#pragma once
// The session side of reading an infrared reply, shared by the short and the
// extended reader: find the start byte, then read what the frame's codec asks
// for until it answers with a frame or a fault.
#include <cstdint>
#include <functional>
#include <vector>

#include "core/services/Clock.hpp"
#include "transport/IRawCommunications.hpp"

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
// returns nothing is repeated (polling through the clock) until `timeout`.
// False when the time passed first.
bool ReadExactly(IRawCommunications& channel, std::vector<uint8_t>& bytes, std::size_t count, Services::IClock& clock,
                 Services::Milliseconds timeout);

// Runs read up to attempts times; a time-out is dropped and the next read
// starts, any other error ends at once. Every read timed out: TimeoutException.
std::vector<uint8_t> RetryOnTimeout(int32_t attempts, const std::function<std::vector<uint8_t>()>& read);

// One read of a reply framed by Codec (ShortIRCodec or ExtendedIRCodec): its
// payload, everything after the length field. The start byte is searched for
// up to `timeout`, and the payload must arrive within as long again.
template <class Codec>
std::vector<uint8_t> ReadFrame(IRawCommunications& channel, uint8_t startByte, Services::IClock& clock,
                               Services::Milliseconds timeout);

}  // namespace Varnok::Communication::Requests::detail
