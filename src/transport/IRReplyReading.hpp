#pragma once
// Steps shared by the short and the extended reply readers.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <vector>

#include "core/services/Clock.hpp"
#include "transport/IRawCommunications.hpp"

namespace Varnok::Communication::Requests::detail {

// Runs read up to attempts times; a time-out is dropped and the next read
// starts, any other error ends at once. Every read timed out: TimeoutException.
std::vector<uint8_t> RetryOnTimeout(int32_t attempts, const std::function<std::vector<uint8_t>()>& read);

// Skips bytes until the start byte; gives up (general error) when bytes keep
// coming without it for `search`, or at the end of the stream.
void FindStartByte(IRawCommunications& channel, uint8_t startByte, Services::IClock& clock,
                   Services::Milliseconds search);

// The length byte; the end of the stream is a general error.
uint8_t ReadLengthByte(IRawCommunications& channel);

// Exactly count bytes, however the channel splits them.
std::vector<uint8_t> ReadExactly(IRawCommunications& channel, std::size_t count);

// Checks that the last payload byte is the low byte of headerSum plus every
// other payload byte.
void CheckSum(uint32_t headerSum, std::span<const uint8_t> payload);

}  // namespace Varnok::Communication::Requests::detail
