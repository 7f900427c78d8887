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

// The whole device read of a Zel encoder endpoint: detection, identity, the
// eight reads of the body and the answer's JSON text.
void BM_ZelEndpointRead(benchmark::State& state) {
    Testing::ManualClock clock;
    auto host = std::make_shared<Communication::CrossOverRawCommunications>();
    Testing::SimulatedZelEndpoint zel;
    zel.SetFirmwareVersion(2, 13, 0);
    zel.SetSerialNumber(0, 12345678);
    zel.SetStatus(0, {0x2A, 0x01, 0x0C, 0x02, 0x0C, 0, 0, 0, 0, 0});
    zel.SetRegister(0x51, {0x2C, 0x01, 0x00, 0x00});
    zel.AttachTo(host->CrossCommunications());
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
        zel.ClearRequests();
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
}
BENCHMARK(BM_ZelEndpointRead);

}  // namespace
#endif
