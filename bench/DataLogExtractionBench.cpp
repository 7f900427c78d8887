// A 90-day data log at 15-minute intervals (8,640 records), as the data-log
// command takes it in: one device packet per day decoded into records, then
// the extraction table with consumption and exceptions.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "core/DateTime.hpp"
#include "core/DateTimeExtensions.hpp"
#include "domain/datalog/DataExtraction.hpp"
#include "platform/model/DataPointSubKey.hpp"
#include "platform/protocol/PelagonFramingPacket.hpp"
#include "platform/protocol/PelagonKeys.hpp"
#include "platform/protocol/PelagonPacket.hpp"
#include "platform/protocol/PelagonPacketBuilder.hpp"

namespace {

using namespace Varnok;
using namespace Varnok::Pelagon;
using Varnok::Ostrel::Domain::Model::DataExtraction;
using Varnok::Pelagon::Model::DataPointList;
using Key = DataPointSubKey;

constexpr int Days = 90;
constexpr int PerDay = 96;
const DateTime Start(2024, 1, 1, 0, 0, 0, 0, DateTimeKind::Utc);

// One reply packet per day, each record with time, reading, resolution, meter status and water temperature.
std::vector<std::vector<uint8_t>> DayPackets() {
    std::vector<std::vector<uint8_t>> packets;
    uint32_t reading = 999'990'000;  // rolls over during the period
    for (int day = 0; day < Days; ++day) {
        PelagonPacketBuilder builder;
        builder.ResponseCode = PelagonResponseCode::OK;
        for (int i = 0; i < PerDay; ++i) {
            const auto when = Start.AddMinutes(15.0 * (day * PerDay + i));
            reading = (reading + 7 + static_cast<uint32_t>(i % 5)) % 1'000'000'000;
            builder.Parameters.AddSubKey(PelagonCoreKey::DataPoint, [&](PelagonSubKeyValueBuilder& s) {
                s.Add(Key::TimeStamp, DateTimeExtensions::ToVarnokTime(when));
                s.Add(Key::MeterReadingInt, reading);
                s.Add(Key::MeterReadingIntegerResolution, uint8_t{0xFE});
                s.Add(Key::MeterStatus, i == 40 ? "2D0420" : "2D0400");
                s.Add(Key::WaterTemperature, uint8_t(i == 50 ? 126 : 14));
            });
        }
        packets.push_back(builder.Build());
    }
    return packets;
}

DataPointList Decode(const std::vector<std::vector<uint8_t>>& packets) {
    DataPointList list;
    for (const auto& bytes : packets) list.AddRangeFromPacket(PelagonPacket(PelagonFramingPacket::Create(bytes)));
    return list;
}

DataExtraction Extract(const DataPointList& records, benchmark::State& state) {
    DataExtraction extraction;
    extraction.Add(records);
    extraction.ConsumptionUnits = "Gallons";
    extraction.TemperatureUnitName = "Celsius";
    extraction.CalculateConsumption(900, 9, "60001234", Start);
    if (extraction.reads.size() != Days * PerDay - 1) state.SkipWithError("wrong row count");
    return extraction;
}

void BM_DataLogExtract90DaysTable(benchmark::State& state) {
    const auto records = Decode(DayPackets());
    for (auto _ : state) benchmark::DoNotOptimize(Extract(records, state));
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * Days * PerDay);
}
BENCHMARK(BM_DataLogExtract90DaysTable)->Unit(benchmark::kMillisecond);

// The answer text the front end receives for that table.
void BM_DataLog90DaysTableToJson(benchmark::State& state) {
    const auto extraction = Extract(Decode(DayPackets()), state);
    for (auto _ : state) {
        auto text = extraction.ToJson().dump();
        benchmark::DoNotOptimize(text);
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * Days * PerDay);
}
BENCHMARK(BM_DataLog90DaysTableToJson)->Unit(benchmark::kMillisecond);

// The whole path: day packets to the answer text.
void BM_DataLogDecodeAndExtract90Days(benchmark::State& state) {
    const auto packets = DayPackets();
    for (auto _ : state) {
        auto text = Extract(Decode(packets), state).ToJson().dump();
        benchmark::DoNotOptimize(text);
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * Days * PerDay);
}
BENCHMARK(BM_DataLogDecodeAndExtract90Days)->Unit(benchmark::kMillisecond);

}  // namespace
