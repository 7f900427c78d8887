// The quick-read module on a busy air: its Zel listener started through
// "startZel" on a simulated transceiver over the in-memory pair, a thousand
// endpoints broadcasting in turn, 10,000 broadcasts a simulated second (the
// manual clock moves in whole milliseconds: one on every tenth broadcast).
// The module batches what it hears and its event sink must still see at most
// one "quickReadUpdate" a second. One iteration is one broadcast.
#ifdef OSTREL_BENCH_SIMULATORS
#include <benchmark/benchmark.h>

#include <stdlib.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/modules/ModuleServices.hpp"
#include "app/modules/QuickReadModule.hpp"
#include "app/modules/ReactError.hpp"
#include "app/modules/ReactPromise.hpp"
#include "app/services/Settings.hpp"
#include "core/Exceptions.hpp"
#include "core/services/ThreadPool.hpp"
#include "settings/SettingsStore.hpp"
#include "sim/endpoint/SimulatedTransceiver.hpp"
#include "support/core/ManualClock.hpp"
#include "support/core/RecordingLog.hpp"
#include "transport/CrossOverRawCommunications.hpp"

namespace {

using namespace Varnok;
using Ostrel::Modules::QuickReadModule;
using Testing::SimulatedTransceiver;

constexpr int64_t BroadcastsPerMillisecond = 10;
constexpr uint32_t Endpoints = 1000;
constexpr const char* RadioPort = "/dev/bench-radio";

// The settings in a folder of their own, with the Zel radio port set.
class RadioSettings {
public:
    RadioSettings() {
        char pattern[] = "/tmp/ostrel-quickread-XXXXXX";
        folder_ = ::mkdtemp(pattern);
        Ostrel::Models::SettingsStore::Configure(folder_);
        Ostrel::HostServices::Settings::Refresh();
        auto values = Ostrel::HostServices::Settings::Values();
        std::lock_guard lock(Ostrel::HostServices::Settings::Lock());
        values->zelRfComport = RadioPort;
    }
    ~RadioSettings() {
        Ostrel::Models::SettingsStore::Flush();
        Ostrel::HostServices::Settings::Refresh();
        Ostrel::Models::SettingsStore::Configure({});
        std::error_code ec;
        std::filesystem::remove_all(folder_, ec);
    }
    RadioSettings(const RadioSettings&) = delete;
    RadioSettings& operator=(const RadioSettings&) = delete;
    const std::filesystem::path& Folder() const { return folder_; }

private:
    std::filesystem::path folder_;
};

std::size_t Occurrences(std::string_view text, std::string_view word) {
    std::size_t count = 0;
    for (auto at = text.find(word); at != std::string_view::npos; at = text.find(word, at + word.size())) ++count;
    return count;
}

void BM_QuickReadModuleTenThousandBroadcastsASecond(benchmark::State& state) {
    RadioSettings settings;
    Testing::ManualClock clock;
    Testing::RecordingLog log;
    Services::ThreadPool pool{1};
    Ostrel::Modules::ModuleServices services{pool, clock, log, settings.Folder()};

    // The one port the module opens: the host's end of the pair.
    auto pair = std::make_unique<Communication::CrossOverRawCommunications>();
    SimulatedTransceiver radio(pair->CrossCommunications());
    auto module = std::make_unique<QuickReadModule>(
        services, [&pair](const auto&) -> std::unique_ptr<Communication::IRawCommunications> {
            if (!pair) throw InvalidOperationException("The radio port is open already.");
            return std::move(pair);
        });

    bool measuring = false;
    int64_t events = 0;
    std::size_t items = 0;
    std::optional<int64_t> lastEvent;
    int64_t closestEvents = std::numeric_limits<int64_t>::max();
    module->Batch().RaiseQuickReadUpdate = [&](const std::string& text) {
        // Counting the items is the bench's work, not the module's.
        if (measuring) state.PauseTiming();
        ++events;
        items += Occurrences(text, "\"SerialNumber\"");
        const auto now = clock.NowMilliseconds();
        if (lastEvent) closestEvents = std::min(closestEvents, now - *lastEvent);
        lastEvent = now;
        if (measuring) state.ResumeTiming();
    };

    std::optional<std::string> failure;
    bool started = false;
    module->StartZel(std::make_shared<Ostrel::Modules::ReactPromise>(
        [&](const std::string&) { started = true; },
        [&](const Ostrel::Modules::ReactError& e) { failure = e.Message.value_or("rejected"); }));
    pool.WaitIdle();
    if (!started) {
        state.SkipWithError(("startZel failed: " + failure.value_or("no answer")).c_str());
        radio.Detach();
        return;
    }

    std::vector<std::vector<uint8_t>> broadcasts;
    for (uint32_t i = 0; i < Endpoints; ++i) {
        broadcasts.push_back(SimulatedTransceiver::ZelBroadcast(65'000'000 + i, {0x9D, 0x01}, 424242 + i, 424200));
    }

    const int64_t began = clock.NowMilliseconds();
    int64_t heard = 0;
    measuring = true;
    for (auto _ : state) {
        radio.Push(broadcasts[static_cast<std::size_t>(heard) % broadcasts.size()]);
        if (++heard % BroadcastsPerMillisecond == 0) clock.Advance(1);
    }
    measuring = false;
    const double seconds = static_cast<double>(clock.NowMilliseconds() - began) / 1000.0;

    state.SetItemsProcessed(state.iterations());
    if (seconds > 0) {
        state.counters["broadcasts/sim s"] = static_cast<double>(heard) / seconds;
        state.counters["events/sim s"] = static_cast<double>(events) / seconds;
    }
    if (events != 0) state.counters["items/event"] = static_cast<double>(items) / static_cast<double>(events);
    if (events > 1) state.counters["min ms between events"] = static_cast<double>(closestEvents);
    radio.Detach();
    module.reset();
    // A short run may end before the first batch is due.
    if (seconds > 2 && events == 0) state.SkipWithError("no event in two simulated seconds");
    if (closestEvents <= static_cast<int64_t>(Ostrel::Modules::QuickReadBatch::SendInterval.count()))
        state.SkipWithError("two events within one second");
}
BENCHMARK(BM_QuickReadModuleTenThousandBroadcastsASecond);

}  // namespace
#endif
