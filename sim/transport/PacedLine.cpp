/*
 * Gives each byte an arrival time when it is queued and hands it out once the caller's clock
 * reaches that time.
 */
#include "sim/transport/PacedLine.hpp"

#include <algorithm>
#include <stdexcept>

namespace Varnok::Testing {

namespace {
constexpr std::int64_t BitsPerByte = 10;
}

// At 9600 baud, 10 s / 9600 gives 1,041,666 ns, rounded down.
PacedLine::PacedLine(std::uint32_t baud)
    : byteTime_(baud == 0 ? throw std::invalid_argument("a paced line needs a baud rate")
                          : Duration(std::chrono::seconds(BitsPerByte)) / baud) {}

void PacedLine::Queue(std::deque<InFlight>& queue, std::span<const uint8_t> bytes, Time now) {
    for (const uint8_t b : bytes) {
        // Both directions share free_: with 1 ms bytes, two sent at 0 arrive at 1 and 2, and a
        // reply queued at 1 arrives at 3.
        free_ = std::max(free_, now) + byteTime_;
        queue.push_back({free_, b});
    }
}

std::vector<uint8_t> PacedLine::Take(std::deque<InFlight>& queue, Time now) {
    std::vector<uint8_t> arrived;
    // free_ only grows, so the front is the earliest.
    while (!queue.empty() && queue.front().arrives <= now) {
        arrived.push_back(queue.front().value);
        queue.pop_front();
    }
    return arrived;
}

std::optional<PacedLine::Time> PacedLine::NextArrival() const {
    std::optional<Time> next;
    for (const auto* queue : {&toDevice_, &toHost_}) {
        if (!queue->empty() && (!next || queue->front().arrives < *next)) next = queue->front().arrives;
    }
    return next;
}

}  // namespace Varnok::Testing
