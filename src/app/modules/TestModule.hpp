#pragma once
// "TestModule": lets front-end developers exercise the bridge without a
// device: the host's own variables, with and without a delay, and a method
// that always fails.
#include <map>
#include <memory>
#include <string>

#include "app/host/ModuleBuilder.hpp"
#include "app/modules/ModuleServices.hpp"

namespace Varnok::Ostrel::Modules {

class TestModule {
public:
    // The prefix of the variables getVars shows; the rest of the environment
    // (credentials among it) stays inside the process.
    static constexpr const char* VariablePrefix = "OSTREL_";

    explicit TestModule(ModuleServices& services) : services_(services) {}

    // A compact JSON object of the process's OSTREL_ variables, by name.
    void GetVars(std::shared_ptr<ReactPromise> promise);
    // The same, 2000 ms later; no thread is held meanwhile.
    void GetVarsWithDelay(std::shared_ptr<ReactPromise> promise);
    // Always rejects: "DI-103" "This is a test exception".
    void GetVarsThrows(std::shared_ptr<ReactPromise> promise);

    static std::string VarsJson(const std::map<std::string, std::string>& environment);

private:
    ModuleServices& services_;
};

}  // namespace Varnok::Ostrel::Modules
