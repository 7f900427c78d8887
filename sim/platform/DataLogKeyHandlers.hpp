#pragma once
// Handlers that make the simulated newer-platform device keep an interval
// data log and answer data-point requests by time range, a page at a time,
// as a meter does; and answer chosen written keys with a response code of
// their own.
#include <cstdint>
#include <functional>
#include <optional>

#include "sim/platform/SimulatedPelagonDevice.hpp"

namespace Varnok::Testing {

struct DataLogValues {
    // Device time (seconds since 2000) of the oldest and the newest point.
    uint32_t First = 0;
    uint32_t Last = 0;
    uint32_t Interval = 3600;
    // Points at most in one reply.
    uint32_t PageSize = 24;
    uint32_t FirstReading = 100000;
    uint32_t ReadingStep = 7;
    // Called with each request's bounds before it is answered (a test's hook).
    std::function<void(uint32_t first, uint32_t last)> OnRequest;
};

// DataPointRequest (two u32 bounds) answers the log's points within the
// bounds, oldest first, at most PageSize of them; none when none lie there.
void AddDataLogHandler(SimulatedPelagonDevice& device, const DataLogValues& values);

// The Kavlo G2 meter's log: hourly for the 120 days up to its clock.
DataLogValues KavloG2MeterDataLog();

// A request naming the key is answered with the response code, and with code
// 0 acknowledged as well; what was written is in the device's Requests().
void AnswerWrites(SimulatedPelagonDevice& device, uint16_t key, uint16_t responseCode = 0);

// One alarm-driver record (sub-keys index, configuration, state).
SimulatedPelagonDevice::Bytes AlarmDriverRecord(uint8_t index, bool enabled, uint8_t state);

}  // namespace Varnok::Testing
