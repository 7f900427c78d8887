/*
 * Plays a timed three-step status sequence to the front end and answers two further calls through
 * ProcessCommand. TestAction starts a Run on the pool; Step then raises one event and schedules
 * itself until the fifth event resolves the promise. The Run is shared by the pending callbacks
 * and carries the table and count from step to step. Those callbacks also hold the module's
 * address, so it must outlive them.
 */
#include "app/modules/TestActionModule.hpp"

#include <nlohmann/json.hpp>

#include "app/models/CommandResponse.hpp"
#include "app/modules/Delay.hpp"
#include "app/modules/FakeData.hpp"
#include "app/modules/ReactConnectorExtensions.hpp"
#include "app/services/UserStorage.hpp"

namespace Varnok::Ostrel::Modules {

namespace {

constexpr Varnok::Services::Milliseconds StepPause(1000);

// Checks first because the failure may come from the resolve handler, after the promise has
// settled; a second settle would throw.
void RejectWith(ReactPromise& promise, const std::exception_ptr& failure) {
    if (!promise.Settled()) promise.Reject(ReactConnectorExtensions::ToReactError(failure));
}

}  // namespace

// One playing of the sequence; `emitted` counts the events sent so far.
struct TestActionModule::Run {
    std::shared_ptr<ReactPromise> promise;
    std::map<int, StatusEntry> table{
        {1, {"Pending", "step one"}}, {2, {"Pending", "step two"}}, {3, {"Pending", "step three"}}};
    int emitted = 0;
};

std::string TestActionModule::StatusJson(const std::map<int, StatusEntry>& table) {
    nlohmann::ordered_json entries = nlohmann::ordered_json::array();
    // The map is walked in key order, so the array lists steps 1, 2 and 3; the keys themselves are
    // not written.
    for (const auto& [key, entry] : table) entries.push_back({{"status", entry.status}, {"descr", entry.descr}});
    return entries.dump();
}

void TestActionModule::Step(std::shared_ptr<Run> run) {
    try {
        // Event n (from 1) shows step n-2 complete and step n-1 active.
        const int next = run->emitted + 1;
        // Event 1 shows all steps pending, event 2 makes step 1 active, event 3 completes step 1
        // and activates step 2, and event 5 completes step 3. The bounds keep next - 2 and next -
        // 1 within keys 1 to 3, since at() throws for others.
        if (next >= 3) run->table.at(next - 2).status = "Complete";
        if (next >= 2 && next <= 4) run->table.at(next - 1).status = "Active";
        if (RaiseTestActionStatus) RaiseTestActionStatus(StatusJson(run->table));
        // Advanced only after the event was raised; if raising throws, the run ends in a
        // rejection.
        run->emitted = next;
        if (next == 5) {
            run->promise->Resolve(nlohmann::ordered_json{{"data", "testing"}}.dump());
            return;
        }
        // Five events have four pauses between them, so a run lasts at least about four seconds.
        AfterDelay(services_.Clock, StepPause, services_.Log, [this, run] { Step(run); });
    } catch (...) {
        RejectWith(*run->promise, std::current_exception());
    }
}

void TestActionModule::TestAction(std::shared_ptr<ReactPromise> promise) {
    auto run = std::make_shared<Run>();
    run->promise = std::move(promise);
    services_.Pool.Post([this, run] { Step(run); });
}

// The parameters are ignored; the answer is a success response.
void TestActionModule::UpdateParameters(const std::optional<std::string>&, std::shared_ptr<ReactPromise> promise) {
    ProcessCommand(services_, "UpdateParameters", std::move(promise), [](ReactPromise& p) {
        Models::CommandResponse response;
        response.Status = Models::CommandResponse::Statuses::Success;
        p.Resolve(response.Json());
    });
}

void TestActionModule::TestUserStorageUnique(const std::optional<std::string>&, std::shared_ptr<ReactPromise> promise) {
    ProcessCommand(services_, "", std::move(promise), [this](ReactPromise& p) {
        HostServices::UserStorage storage;
        storage.Create("test.txt", {"hello world"},
                       FileWriteTerms(services_, [&p](const std::filesystem::path& placed) {
                           // Answers with the file name alone, taken from the path the file was
                           // placed at, without its folder.
                           p.Resolve(nlohmann::ordered_json{{"name", placed.filename().string()}}.dump());
                       }));
    });
}

void TestActionModule::AddEvents(Host::ModuleBuilder& builder) {
    builder.AddInitializer(Host::EventInitializer("testActionStatus", RaiseTestActionStatus));
}

}  // namespace Varnok::Ostrel::Modules
