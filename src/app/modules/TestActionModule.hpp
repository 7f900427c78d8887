#pragma once
// "TestActionModule": a fixed three-step progress played through
// "testActionStatus" events, a file made through the user storage, and the
// canned answer of the fake-data mode, for front-end developers.
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "app/host/ModuleBuilder.hpp"
#include "app/modules/ModuleServices.hpp"

namespace Varnok::Ostrel::Modules {

class TestActionModule {
public:
    struct StatusEntry {
        std::string status;
        std::string descr;
    };

    explicit TestActionModule(ModuleServices& services) : services_(services) {}

    // Filled by the initializer: emits "testActionStatus".
    Host::EventRaiser RaiseTestActionStatus;

    // "test.txt" (or the free variant of it) in the download folder, holding
    // "hello world"; answers {"name": the file's name}. `data` is not used.
    void TestUserStorageUnique(const std::optional<std::string>& data, std::shared_ptr<ReactPromise> promise);
    // Five events a second apart, the steps turning Active then Complete in
    // turn; then {"data":"testing"}. No thread is held while it waits.
    void TestAction(std::shared_ptr<ReactPromise> promise);
    // The fake data of "UpdateParameters"; without a file, the success answer.
    void UpdateParameters(const std::optional<std::string>& args, std::shared_ptr<ReactPromise> promise);

    // The table as the events carry it: a compact array in key order.
    static std::string StatusJson(const std::map<int, StatusEntry>& table);

    // Fills the module's event properties when the host starts it.
    void AddEvents(Host::ModuleBuilder& builder);

private:
    struct Run;
    void Step(std::shared_ptr<Run> run);

    ModuleServices& services_;
};

}  // namespace Varnok::Ostrel::Modules
