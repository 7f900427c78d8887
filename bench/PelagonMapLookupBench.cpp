// The whole newer-platform read against the simulated devices on the
// in-memory pair, every protocol pause (the force read's settling included)
// on the manual clock: what the code itself costs, apart from the wire and the
// pauses.
#ifdef OSTREL_BENCH_SIMULATORS
#include <benchmark/benchmark.h>

#include <functional>
#include <memory>

#include "commands/read/IrReadCommand.hpp"
#include "commands/wakeup/MruWakeup.hpp"
#include "sim/platform/PelagonDevices.hpp"
#include "sim/platform/SimulatedPelagonDevice.hpp"
#include "support/core/ManualClock.hpp"
#include "transport/ConfiguredRawIRSerialCommunications.hpp"
#include "transport/CrossOverRawCommunications.hpp"

namespace {

using namespace Varnok;

// Detection, identity, the device's read sets and the answer's JSON text.
void ReadAgainst(benchmark::State& state, const std::function<void(Testing::SimulatedPelagonDevice&)>& play) {
    Testing::ManualClock clock;
    Testing::SimulatedPelagonDevice device;
    play(device);
    auto host = std::make_shared<Communication::CrossOverRawCommunications>();
    device.AttachTo(host->CrossCommunications());
    Ostrel::Commands::MruWakeup::Reset();
    Ostrel::Commands::IrReadCommand command(
        [&] {
            return std::make_shared<Ostrel::Communication::ConfiguredRawIRSerialCommunications>(host, nullptr, clock);
        },
        Ostrel::Commands::CommandEnvironment{&clock, nullptr, nullptr});
    for (auto _ : state) {
        auto response = command.Execute();
        if (response.Status != Ostrel::ViewModel::ResponseStatus::Success) state.SkipWithError("read failed");
        auto text = response.ToJsonText(Ostrel::ViewModel::JsonForm::Host());
        benchmark::DoNotOptimize(text);
    }
    device.Detach();
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
}

// Five requests: the main set of 23 keys, the two firmware texts, the M-Bus
// report and the screen table.
void BM_KavloG2MeterRead(benchmark::State& state) {
    ReadAgainst(state, [](auto& device) { Testing::PlayKavloG2Meter(device); });
}
BENCHMARK(BM_KavloG2MeterRead);

// The force read, then one request of 25 keys.
void BM_TeskarEndpointRead(benchmark::State& state) {
    ReadAgainst(state, [](auto& device) { Testing::PlayTeskarValveEndpoint(device); });
}
BENCHMARK(BM_TeskarEndpointRead);

}  // namespace
#endif
