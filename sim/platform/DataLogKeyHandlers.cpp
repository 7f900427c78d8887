/*
 * Gives a simulated device canned behaviour by installing handlers for its keys. Data log points
 * are computed from the request's time range and a few settings, so no log is stored, and writes
 * are answered with a fixed response code. The handlers hold their own copies of the settings, so
 * the caller's may go away after installation.
 */
#include "sim/platform/DataLogKeyHandlers.hpp"

#include <algorithm>

#include "core/io/LittleEndianStream.hpp"
#include "core/io/MemoryStream.hpp"
#include "platform/model/DataPointSubKey.hpp"
#include "platform/protocol/PelagonKeys.hpp"
#include "platform/protocol/PelagonSubKeys.hpp"

namespace Varnok::Testing {

using namespace Pelagon;
using Reply = SimulatedPelagonDevice::Reply;
using Bytes = SimulatedPelagonDevice::Bytes;

namespace {

// Rewinds before reading to get the whole value, and again afterwards so that a later reader also
// starts at the beginning.
Bytes ValueOf(const PelagonParameter& parameter) {
    if (!parameter.HasData()) return {};
    parameter.Data->SeekToBeginning();
    auto bytes = parameter.Data->Read(parameter.Length);
    parameter.Data->SeekToBeginning();
    return bytes;
}

// Little-endian; the caller must ensure that four bytes exist from `at` on.
uint32_t U32At(const Bytes& bytes, std::size_t at) {
    return static_cast<uint32_t>(bytes[at]) | static_cast<uint32_t>(bytes[at + 1]) << 8 |
           static_cast<uint32_t>(bytes[at + 2]) << 16 | static_cast<uint32_t>(bytes[at + 3]) << 24;
}

}  // namespace

void AddDataLogHandler(SimulatedPelagonDevice& device, const DataLogValues& v) {
    device.SetHandler(PelagonCoreKey::DataPointRequest.Value(), [v](const PelagonParameter& request, Reply& reply) {
        const auto bounds = ValueOf(request);
        // The request is two 32-bit times, first and last. An interval of 0 would divide by zero
        // below.
        if (bounds.size() != 8 || v.Interval == 0) return;
        if (v.OnRequest) v.OnRequest(U32At(bounds, 0), U32At(bounds, 4));
        // Clamping to First keeps the subtraction below from wrapping. With First 1000 and
        // Interval 3600, a `from` of 1001 rounds up to 4600, while 1000 stays at 1000.
        const uint64_t from = std::max<uint64_t>(U32At(bounds, 0), v.First);
        const uint64_t to = std::min<uint64_t>(U32At(bounds, 4), v.Last);
        // The first point of the log at or after `from`.
        uint64_t at = v.First + (from - v.First + v.Interval - 1) / v.Interval * v.Interval;
        // Both ends are inclusive, and a longer range is cut at PageSize points. The 64-bit `at`
        // cannot wrap past `to` near the 32-bit limit.
        for (uint32_t sent = 0; at <= to && sent < v.PageSize; at += v.Interval, ++sent) {
            const auto time = static_cast<uint32_t>(at);
            // Derived from the point's place in the log, so a timestamp has the same reading
            // whichever range asks for it.
            const uint32_t reading =
                v.FirstReading + static_cast<uint32_t>((at - v.First) / v.Interval) * v.ReadingStep;
            reply.Packet.Parameters.AddSubKey(PelagonCoreKey::DataPoint.Value(), [&](PelagonSubKeyValueBuilder& s) {
                s.Add(DataPointSubKey::TimeStamp, time);
                s.Add(DataPointSubKey::MeterReadingInt, reading);
                s.Add(DataPointSubKey::MeterReadingIntegerResolution, uint8_t{0xFE});
                s.Add(DataPointSubKey::WaterTemperature, uint8_t{14});
            });
        }
    });
}

DataLogValues KavloG2MeterDataLog() {
    constexpr uint32_t MeterClock = 768932405;  // 2024-05-13 16:20:05, the meter's CalendarTime
    // Rounds down to the full hour: 768932405 less 1205 seconds is 768931200, or 16:00:00.
    constexpr uint32_t Newest = MeterClock - MeterClock % 3600;
    DataLogValues log;
    log.First = Newest - 120 * 86400;
    log.Last = Newest;
    return log;
}

// The written value is ignored. Code 0 also acknowledges the key; any other code is sent without
// an acknowledgement.
void AnswerWrites(SimulatedPelagonDevice& device, uint16_t key, uint16_t responseCode) {
    device.SetHandler(key, [key, responseCode](const PelagonParameter&, Reply& reply) {
        reply.Packet.ResponseCode = static_cast<PelagonResponseCode>(responseCode);
        if (responseCode == 0) reply.KeyAcknowledges.emplace_back(key, 0);
    });
}

Bytes AlarmDriverRecord(uint8_t index, bool enabled, uint8_t state) {
    PelagonSubKeyValueBuilder builder{IO::StreamFactory(&IO::LittleEndianStream::Create)};
    builder.Add(AlarmDriverStatusSubKey::AlarmIndex, index);
    builder.Add(AlarmDriverStatusSubKey::Configuration, static_cast<uint8_t>(enabled ? 1 : 0));
    builder.Add(AlarmDriverStatusSubKey::State, state);
    auto memory = std::make_shared<IO::MemoryStream>();
    const auto stream = IO::LittleEndianStream::Create(memory);
    builder.Build(*stream);
    return memory->ToArray();
}

}  // namespace Varnok::Testing
