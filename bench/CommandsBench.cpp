// A whole command against a simulated Zel endpoint on the in-memory pair,
// every protocol pause on the manual clock: what the code itself costs, apart
// from the wire and the pauses.
#ifdef OSTREL_BENCH_SIMULATORS
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "commands/read/IrForceReadCommand.hpp"
#include "commands/read/IrReadCommand.hpp"

#include "commands/wakeup/MruWakeup.hpp"
#include "sim/endpoint/SimulatedZelEndpoint.hpp"
#include "support/core/ManualClock.hpp"
#include "transport/ConfiguredRawIRSerialCommunications.hpp"
#include "transport/CrossOverRawCommunications.hpp"

namespace {

using namespace Varnok;

// Runs the command against the endpoint on a fresh in-memory pair until the
// benchmark is done; the answer text is built each time when asked.
template <class Command>
void RunAgainst(benchmark::State& state, Testing::SimulatedZelEndpoint& zel, bool withText) {
    Testing::ManualClock clock;
    auto host = std::make_shared<Communication::CrossOverRawCommunications>();
    zel.AttachTo(host->CrossCommunications());
    Ostrel::Commands::MruWakeup::Reset();
    Command command(
        [&] {
            return std::make_shared<Ostrel::Communication::ConfiguredRawIRSerialCommunications>(host, nullptr, clock);
        },
        Ostrel::Commands::CommandEnvironment{&clock, nullptr, nullptr});
    for (auto _ : state) {
        auto response = command.Execute();
        if (response.Status != Ostrel::ViewModel::ResponseStatus::Success) state.SkipWithError("read failed");
        if (withText) {
            auto text = response.ToJsonText(Ostrel::ViewModel::JsonForm::Host());
            benchmark::DoNotOptimize(text);
        }
        benchmark::DoNotOptimize(response);
        zel.ClearRequests();
    }
    zel.Detach();
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
}

void BM_ZelEndpointDetectionAndForceRead(benchmark::State& state) {
    Testing::SimulatedZelEndpoint zel;
    std::vector<uint8_t> status(10, 0x00);
    status[1] = 1;  // KPX
    zel.SetStatus(0, status);
    RunAgainst<Ostrel::Commands::IrForceReadCommand>(state, zel, false);
}
BENCHMARK(BM_ZelEndpointDetectionAndForceRead);

// The whole device read of a Zel encoder endpoint: detection, identity, the
// eight reads of the body and the answer's JSON text.
void BM_ZelEndpointRead(benchmark::State& state) {
    Testing::SimulatedZelEndpoint zel;
    zel.SetFirmwareVersion(2, 13, 0);
    zel.SetSerialNumber(0, 12345678);
    zel.SetStatus(0, {0x2A, 0x01, 0x0C, 0x02, 0x0C, 0, 0, 0, 0, 0});
    zel.SetRegister(0x51, {0x2C, 0x01, 0x00, 0x00});
    RunAgainst<Ostrel::Commands::IrReadCommand>(state, zel, true);
}
BENCHMARK(BM_ZelEndpointRead);

}  // namespace
#endif
