// Reading and writing a batch of 1,000 read messages, as a collector uploads them.
#include <memory>
#include <string>

#include <benchmark/benchmark.h>

#include "core/services/FixedTimeProvider.hpp"
#include "devicedata/messages/DeviceMessageBatch.hpp"
#include "devicedata/messages/ReadMessages.hpp"

using namespace Varnok;
using namespace Varnok::Devices::Messages;

namespace {

// Measures JSON in both directions on the same kind of batch, built by one shared helper. The
// write benchmark serialises a batch again in each pass, while the read benchmark parses a text
// produced once before its loop. Both report throughput in bytes of that text.
DeviceMessageBatch ThousandReads() {
    Services::FixedTimeProvider time(DateTime(2024, 3, 5, 6, 7, 8, 0, DateTimeKind::Utc));
    DeviceMessageBatch batch(time);
    batch.deviceId = "Pelagon.Endpoint.11000001";
    for (int i = 0; i < 1000; ++i) {
        auto reads = std::make_shared<DeviceReads>();
        Read read;
        // Message i lies 15 * i minutes after midnight, so the last one, i = 999, is 14,985
        // minutes on: 15 March, 09:45.
        read.date = DateTime(2024, 3, 5, 0, 0, 0, 0, DateTimeKind::Utc).AddMinutes(15.0 * i);
        read.status = "EndpointLeak|EndpointReadingChanged";
        read.value = std::to_string(100000 + i);
        read.type = "interval";
        reads->reads->push_back(read);
        batch.messages.push_back(std::move(reads));
    }
    return batch;
}

void BM_DeviceBatchWrite(benchmark::State& state) {
    const auto batch = ThousandReads();
    std::size_t bytes = 0;
    for (auto _ : state) {
        auto text = batch.ToJsonText();
        // One text's length, multiplied by the iterations below; this works because the same const
        // batch is written each time.
        bytes = text.size();
        benchmark::DoNotOptimize(text);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes));
}
BENCHMARK(BM_DeviceBatchWrite);

void BM_DeviceBatchRead(benchmark::State& state) {
    const auto text = ThousandReads().ToJsonText();
    for (auto _ : state) {
        auto batch = DeviceMessageBatch::FromJsonText(text);
        benchmark::DoNotOptimize(batch);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_DeviceBatchRead);

}  // namespace
