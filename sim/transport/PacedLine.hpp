#pragma once
// A half-duplex serial line at a fixed baud rate, as the infrared head is: a
// byte takes ten bit times (start, eight data bits, stop), one byte at a time
// in either direction, so a reply queues behind what the host is still
// sending and the other way round. It keeps only the schedule; the caller
// says what time it is, so the schedule can be checked without waiting.
#include <chrono>
#include <cstdint>
#include <deque>
#include <optional>
#include <span>
#include <vector>

namespace Varnok::Testing {

class PacedLine {
public:
    using Time = std::chrono::steady_clock::time_point;
    using Duration = std::chrono::nanoseconds;

    explicit PacedLine(std::uint32_t baud);

    Duration ByteTime() const { return byteTime_; }

    // Bytes the host wrote at `now`, towards the device.
    void FromHost(std::span<const uint8_t> bytes, Time now) { Queue(toDevice_, bytes, now); }
    // Bytes the device sends at `now`, towards the host.
    void FromDevice(std::span<const uint8_t> bytes, Time now) { Queue(toHost_, bytes, now); }

    // The bytes whose last bit has crossed the line by `now`, in order.
    std::vector<uint8_t> ArrivedAtDevice(Time now) { return Take(toDevice_, now); }
    std::vector<uint8_t> ArrivedAtHost(Time now) { return Take(toHost_, now); }

    // When the next byte on its way completes; none when the line is idle.
    std::optional<Time> NextArrival() const;

private:
    struct InFlight {
        Time arrives;
        uint8_t value;
    };
    void Queue(std::deque<InFlight>& queue, std::span<const uint8_t> bytes, Time now);
    static std::vector<uint8_t> Take(std::deque<InFlight>& queue, Time now);

    Duration byteTime_;
    // When the last byte scheduled in either direction leaves the line.
    Time free_{};
    std::deque<InFlight> toDevice_;
    std::deque<InFlight> toHost_;
};

}  // namespace Varnok::Testing
