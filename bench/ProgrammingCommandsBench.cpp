// The programming screen's whole road against a simulated device on the
// in-memory pair, every protocol pause on the manual clock: the screen read,
// then the same screen saved (the pre-reads, the writers, the program packet
// and its acknowledgements).
#ifdef OSTREL_BENCH_SIMULATORS
#include <benchmark/benchmark.h>

#include <functional>
#include <memory>
#include <string>

#include "commands/programming/IrGetProgrammableItemsCommand.hpp"
#include "commands/programming/IrSetProgrammableItemsCommand.hpp"
#include "commands/wakeup/MruWakeup.hpp"
#include "sim/endpoint/SimulatedZelEndpoint.hpp"
#include "sim/platform/PelagonDevices.hpp"
#include "support/core/ManualClock.hpp"
#include "transport/ConfiguredRawIRSerialCommunications.hpp"
#include "transport/CrossOverRawCommunications.hpp"

namespace {

using namespace Varnok;
using Ostrel::Commands::IrGetProgrammableItemsCommand;
using Ostrel::Commands::IrSetProgrammableItemsCommand;
using Ostrel::ViewModel::ResponseStatus;

// Device needs only AttachTo and Detach here, so the Pelagon and Zel simulators can share one
// loop. The caller sets the device up first and keeps owning it.
template <class Device>
void GetAndSet(benchmark::State& state, Device& device) {
    Testing::ManualClock clock;
    auto host = std::make_shared<Communication::CrossOverRawCommunications>();
    // The device takes the crossed end of the pair, and the commands talk through the host end.
    device.AttachTo(host->CrossCommunications());
    // Reset is a static call, tied to neither this device nor this clock. It runs once ahead of
    // the loop, so only the first get starts from the reset state.
    Ostrel::Commands::MruWakeup::Reset();
    // Each call wraps the same host end in a new object, so the get and the set reach the same
    // device. The captures are references: host and clock must outlive both commands.
    const auto factory = [&] {
        return std::make_shared<Ostrel::Communication::ConfiguredRawIRSerialCommunications>(host, nullptr, clock);
    };
    const Ostrel::Commands::CommandEnvironment environment{&clock, nullptr, nullptr};
    for (auto _ : state) {
        const auto screen = IrGetProgrammableItemsCommand(factory, environment).Execute();
        if (screen.Status != ResponseStatus::Success) state.SkipWithError("get failed");
        // The set is fed the JSON of the get just made, so the order is fixed and each iteration
        // needs its own fresh screen.
        const auto saved = IrSetProgrammableItemsCommand(factory, screen.Json(), environment).Execute();
        if (saved.Status != ResponseStatus::Success) state.SkipWithError("set failed");
        benchmark::DoNotOptimize(saved);
    }
    // The device outlives this function but the pair does not, so the link is dropped while the
    // pair still exists.
    device.Detach();
    // One item is a get and a set together.
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
}

void BM_KavloMeterProgrammingGetAndSet(benchmark::State& state) {
    Testing::SimulatedPelagonDevice meter;
    Testing::PlayKavloG2Meter(meter);
    GetAndSet(state, meter);
}
BENCHMARK(BM_KavloMeterProgrammingGetAndSet)->Unit(benchmark::kMicrosecond);

void BM_TeskarEndpointProgrammingGetAndSet(benchmark::State& state) {
    Testing::SimulatedPelagonDevice endpoint;
    Testing::PlayTeskarEndpoint(endpoint);
    GetAndSet(state, endpoint);
}
BENCHMARK(BM_TeskarEndpointProgrammingGetAndSet)->Unit(benchmark::kMicrosecond);

// No Play function here: the firmware version and the reading are set by hand before GetAndSet
// attaches the endpoint.
void BM_ZelEndpointProgrammingGetAndSet(benchmark::State& state) {
    Testing::SimulatedZelEndpoint zel;
    zel.SetFirmwareVersion(2, 13, 2);
    zel.SetReading(0, 4321);
    GetAndSet(state, zel);
}
BENCHMARK(BM_ZelEndpointProgrammingGetAndSet)->Unit(benchmark::kMicrosecond);

}  // namespace
#endif
