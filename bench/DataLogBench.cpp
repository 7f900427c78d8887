// A 90-day data-log extraction against the simulated Kavlo G2 meter
// (ostrel-sim's pelagon) on the in-memory pair and the manual clock: 91 day
// reads, a page of 24 hourly points each, then the extraction table.
#ifdef OSTREL_BENCH_SIMULATORS
#include <benchmark/benchmark.h>

#include <memory>

#include "commands/datalog/IrDataLogCommand.hpp"
#include "commands/wakeup/MruWakeup.hpp"
#include "sim/platform/PelagonDevices.hpp"
#include "sim/platform/SimulatedPelagonDevice.hpp"
#include "support/core/ManualClock.hpp"
#include "transport/ConfiguredRawIRSerialCommunications.hpp"
#include "transport/CrossOverRawCommunications.hpp"

namespace {

using namespace Varnok;

// Times whole data-log commands, from construction to response, against one simulated meter. The
// meter, clock and in-memory pair are set up once: the meter answers on the crossed end while the
// command's factory wraps the host end. Wake-up state is reset before each command, and the meter
// is detached after the loop.
void BM_DataLogExtract90DaysFromPelagon(benchmark::State& state) {
    Testing::ManualClock clock;
    Testing::SimulatedPelagonDevice meter;
    Testing::PlayKavloG2Meter(meter);
    auto host = std::make_shared<Communication::CrossOverRawCommunications>();
    meter.AttachTo(host->CrossCommunications());
    std::size_t points = 0;
    for (auto _ : state) {
        // Reset is a static call, so what it clears outlives a command object; without it, later
        // passes could start from the state the pass before left.
        Ostrel::Commands::MruWakeup::Reset();
        Ostrel::Commands::IrDataLogCommand command(
            [&] {
                return std::make_shared<Ostrel::Communication::ConfiguredRawIRSerialCommunications>(host, nullptr,
                                                                                                    clock);
            },
            90, Ostrel::Commands::CommandEnvironment{&clock, nullptr, nullptr});
        auto response = command.Execute();
        if (response.Status != Ostrel::ViewModel::ResponseStatus::Success) state.SkipWithError("extraction failed");
        // Assigned, not summed, so the counter shows the points of one extraction, whatever the
        // number of iterations.
        points = response.Data().Raw.size();
        benchmark::DoNotOptimize(response);
    }
    meter.Detach();
    state.counters["points"] = static_cast<double>(points);
}
BENCHMARK(BM_DataLogExtract90DaysFromPelagon)->Unit(benchmark::kMillisecond);

}  // namespace
#endif
