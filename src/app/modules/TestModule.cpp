/*
 * Answers three test calls by settling the promise each receives. The plain and the delayed call
 * share ResolveVars, which reads the process environment at that moment and has VarsJson filter
 * it; the failing call throws inside ProcessCommand instead.
 */
#include "app/modules/TestModule.hpp"

#include <nlohmann/json.hpp>

#include "app/modules/Delay.hpp"
#include "app/modules/ReactConnectorExtensions.hpp"
#include "errors/CodedError.hpp"
#include "errors/ForwardErrorException.hpp"
#include "settings/SettingsModel.hpp"

namespace Varnok::Ostrel::Modules {

namespace {

void ResolveVars(ReactPromise& promise) {
    try {
        promise.Resolve(TestModule::VarsJson(Models::SettingsModel::ProcessEnvironment()));
    } catch (...) {
        // A failure after Resolve has settled the promise must not answer it a second time.
        if (!promise.Settled()) promise.Reject(ReactConnectorExtensions::ToReactError(std::current_exception()));
    }
}

}  // namespace

std::string TestModule::VarsJson(const std::map<std::string, std::string>& environment) {
    nlohmann::ordered_json vars = nlohmann::ordered_json::object();
    for (const auto& [name, value] : environment) {
        if (name.starts_with(VariablePrefix)) vars[name] = value;
    }
    // An environment value need not be UTF-8; the replace handler writes U+FFFD for bad bytes,
    // where the default one would throw.
    return vars.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

void TestModule::GetVars(std::shared_ptr<ReactPromise> promise) {
    ProcessCommand(services_, "", std::move(promise), [](ReactPromise& p) { ResolveVars(p); });
}

void TestModule::GetVarsWithDelay(std::shared_ptr<ReactPromise> promise) {
    // This path does not use ProcessCommand, so the catch in ResolveVars turns a failure into a
    // rejection.
    AfterDelay(services_.Clock, Varnok::Services::Milliseconds(2000), services_.Log,
               [promise = std::move(promise)] { ResolveVars(*promise); });
}

void TestModule::GetVarsThrows(std::shared_ptr<ReactPromise> promise) {
    ProcessCommand(services_, "", std::move(promise), [](ReactPromise&) {
        Model::CodedError error;
        error.Code = "DI-103";
        error.Message = "This is a test exception";
        error.Action = "ThrowsException";
        throw Domain::Communication::ForwardErrorException(std::move(error));
    });
}

}  // namespace Varnok::Ostrel::Modules
