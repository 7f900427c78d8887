// One quick-read item per broadcast heard: the broadcast's bytes arrive from
// the simulated transceiver on the in-memory pair, the running Zel quick read
// hands the packet to the updates, which build the item and, every batch,
// the event's JSON text. The manual clock closes a batch after every
// broadcast (the dearest case) or after every hundred.
#ifdef OSTREL_BENCH_SIMULATORS
#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "commands/radio/QuickReadCommand.hpp"
#include "commands/radio/QuickReadUpdates.hpp"
#include "sim/endpoint/SimulatedTransceiver.hpp"
#include "support/core/ManualClock.hpp"
#include "transport/CrossOverRawCommunications.hpp"

namespace {

using namespace Varnok;
using Testing::SimulatedTransceiver;

void QuickReadItems(benchmark::State& state, const std::vector<uint8_t>& broadcast) {
    const int64_t perEvent = state.range(0);
    Testing::ManualClock clock;
    auto pair = std::make_unique<Communication::CrossOverRawCommunications>();
    auto& far = pair->CrossCommunications();
    SimulatedTransceiver radio(far);
    Ostrel::Commands::ZelQuickReadCommand command;
    command.Initialize(std::move(pair), clock);
    int64_t events = 0;
    std::size_t bytes = 0;
    Ostrel::Commands::QuickReadUpdates updates(clock, [&](const std::string& json) {
        ++events;
        bytes += json.size();
    });
    command.Execute(updates.Handler());
    int64_t heard = 0;
    for (auto _ : state) {
        radio.Push(broadcast);
        // Past the batch interval: the next broadcast sends.
        if (++heard % perEvent == 0) clock.Advance(1001);
    }
    if (events == 0) state.SkipWithError("no item sent");
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
    state.counters["events"] = static_cast<double>(events);
    if (events != 0) state.counters["bytes/event"] = static_cast<double>(bytes) / static_cast<double>(events);
    radio.Detach();
    command.Dispose();
}

void BM_QuickReadZelBroadcastToItem(benchmark::State& state) {
    QuickReadItems(state, SimulatedTransceiver::ZelBroadcast(65'000'123, {0x9D, 0x01}, 424242, 424200));
}
BENCHMARK(BM_QuickReadZelBroadcastToItem)->ArgName("itemsPerEvent")->Arg(1)->Arg(100);

void BM_QuickReadVorBroadcastToItem(benchmark::State& state) {
    QuickReadItems(state, SimulatedTransceiver::VorFrame(95'000'000, 0x51, 31337, true, 0xFFB0));
}
BENCHMARK(BM_QuickReadVorBroadcastToItem)->ArgName("itemsPerEvent")->Arg(1)->Arg(100);

}  // namespace
#endif
