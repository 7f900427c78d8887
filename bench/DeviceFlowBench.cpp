// The flow calculator over one year of hourly reads of one device.
#include <memory>
#include <string>

#include <benchmark/benchmark.h>

#include "core/services/FixedTimeProvider.hpp"
#include "core/services/InlineSettingsProvider.hpp"
#include "core/services/NoLog.hpp"
#include "devicedata/flows/DeviceFlowCalculator.hpp"

using namespace Varnok;
using namespace Varnok::Devices;
using namespace Varnok::Devices::Messages;

namespace {

// Argument: the aggregation period in seconds (3600: one flow per read; 900: four estimates per read).
void BM_DeviceFlowCalculatorYearOfHourlyReads(benchmark::State& state) {
    const DateTime start(2023, 1, 1, 0, 0, 0, 0, DateTimeKind::Utc);
    const Services::FixedTimeProvider time(DateTime(2024, 1, 2, 0, 0, 0, 0, DateTimeKind::Utc));
    Services::NoLog log;
    Services::InlineSettingsProvider settings;
    auto reads = std::make_shared<DeviceReads>();
    std::int64_t value = 1000;
    // Starts at 1 because hour 0 is the last read already stored in the entry below, 1000 at
    // midnight. The final read, hour 8,760, falls on 2024-01-01 00:00, a day before the fixed
    // time.
    for (int hour = 1; hour <= 365 * 24; ++hour) {
        Read read;
        read.date = start.AddHours(hour);
        // The use per hour runs 1, 2, 3, 4, 5, 6, 0 and repeats, so every seventh hour has none
        // and the value never falls.
        value += hour % 7;
        read.value = std::to_string(value);
        read.type = "F";
        read.status = "";
        reads->reads->push_back(read);
    }
    std::size_t flows = 0;
    for (auto _ : state) {
        // Entry and batch are new in each pass, so the calculation starts again from the stored
        // read of 1000. The reads are shared by pointer and not rebuilt.
        Model::DeviceEntry entry(Model::DeviceTechnology::Pelagon, Model::DeviceType::Endpoint, "1");
        entry.SetText("AggregationPeriod", std::to_string(state.range(0)));
        entry.SetText("LastRead", "1000");
        entry.SetText("LastReadDateTime", "2023-01-01T00:00:00Z");
        DeviceMessageBatch batch(time);
        batch.messages.push_back(reads);
        DeviceFlowCalculator calculator(log, settings);
        calculator.Populate(entry, batch, time);
        // The one message not counted is the reads message pushed above.
        flows = batch.messages.size() - 1;
        benchmark::DoNotOptimize(batch.messages.data());
    }
    state.counters["flow_messages"] = static_cast<double>(flows);
    state.SetItemsProcessed(state.iterations() * 365 * 24);
}
BENCHMARK(BM_DeviceFlowCalculatorYearOfHourlyReads)->Arg(3600)->Arg(900)->Unit(benchmark::kMillisecond);

}  // namespace
