#include "transport/IRReplyReading.hpp"

#include <algorithm>
#include <string>

#include "core/Exceptions.hpp"

namespace Varnok::Communication::Requests::detail {

std::vector<uint8_t> RetryOnTimeout(int32_t attempts, const std::function<std::vector<uint8_t>()>& read) {
    for (int32_t attempt = 0; attempt < attempts; ++attempt) {
        try {
            return read();
        } catch (const TimeoutException&) {
            // the next read searches for the start byte afresh
        }
    }
    throw TimeoutException();
}

void FindStartByte(IRawCommunications& channel, uint8_t startByte, Services::IClock& clock,
                   Services::Milliseconds search) {
    const auto stopwatch = Services::Stopwatch::StartNew(clock);
    int32_t value;
    for (;;) {
        value = channel.ReadByte();
        if (value == startByte) return;
        // A carrier that does not wait reports -1 for good; polling it would spin.
        if (value < 0) break;
        if (stopwatch.Elapsed() >= search) break;
    }
    throw Exception(
        "Unexpected data stream encountered. Please ensure the correct com port is selected for the IR head");
}

uint8_t ReadLengthByte(IRawCommunications& channel) {
    const int32_t value = channel.ReadByte();
    if (value < 0) throw Exception("Unexpected serial port end of stream while reading Length");
    return static_cast<uint8_t>(value);
}

std::vector<uint8_t> ReadExactly(IRawCommunications& channel, std::size_t count) {
    std::vector<uint8_t> data(count);
    std::size_t received = 0;
    while (received < count) {
        const int32_t n = channel.Read(data, received, count - received);
        // Carriers that wait raise a time-out instead; nothing read means the
        // stream has ended and repeating would never finish.
        if (n <= 0) throw Exception("Unexpected serial port end of stream while reading Payload");
        received += std::min(static_cast<std::size_t>(n), count - received);
    }
    return data;
}

void CheckSum(uint32_t headerSum, std::span<const uint8_t> payload) {
    uint32_t sum = headerSum;
    for (std::size_t i = 0; i + 1 < payload.size(); ++i) sum += payload[i];
    const uint8_t received = payload.back();
    if (static_cast<uint8_t>(sum & 0xFF) != received)
        throw Exception("Checksum Mismatch (Calculated = " + std::to_string(sum) +
                        ", Received = " + std::to_string(received) + ")");
}

}  // namespace Varnok::Communication::Requests::detail
