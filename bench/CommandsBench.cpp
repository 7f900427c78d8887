// A whole command against a simulated Zel endpoint on the in-memory pair,
// every protocol pause on the manual clock: what the code itself costs, apart
// from the wire and the pauses.
#ifdef OSTREL_BENCH_SIMULATORS
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "commands/read/IrForceReadCommand.hpp"

#include "commands/wakeup/MruWakeup.hpp"
#include "support/core/ManualClock.hpp"
#include "support/endpoint/SimulatedZelEndpoint.hpp"
#include "transport/ConfiguredRawIRSerialCommunications.hpp"
#include "transport/CrossOverRawCommunications.hpp"

namespace {

using namespace Varnok;

void BM_ZelEndpointDetectionAndForceRead(benchmark::State& state) {
    Testing::ManualClock clock;
    auto host = std::make_shared<Communication::CrossOverRawCommunications>();
    Testing::SimulatedZelEndpoint zel;
    std::vector<uint8_t> status(10, 0x00);
    status[1] = 1;  // KPX
    zel.SetStatus(0, status);
    zel.AttachTo(host->CrossCommunications());
    Ostrel::Commands::MruWakeup::Reset();
    Ostrel::Commands::IrForceReadCommand command(
        [&] {
            return std::make_shared<Ostrel::Communication::ConfiguredRawIRSerialCommunications>(host, nullptr, clock);
        },
        Ostrel::Commands::CommandEnvironment{&clock, nullptr, nullptr});
    for (auto _ : state) {
        auto response = command.Execute();
        if (response.Status != Ostrel::ViewModel::ResponseStatus::Success) state.SkipWithError("read failed");
        benchmark::DoNotOptimize(response);
        zel.ClearRequests();
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
}
BENCHMARK(BM_ZelEndpointDetectionAndForceRead);

}  // namespace
#endif
