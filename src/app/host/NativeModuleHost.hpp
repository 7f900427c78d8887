#pragma once
// Stands in for the React Native host: keeps the registered modules, creates
// each on first use, unpacks a call's arguments and hands it to the method's
// wrapper, and lists what is callable.
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "app/ModuleTable.hpp"
#include "app/host/ModuleBuilder.hpp"
#include "app/modules/ReactPromise.hpp"

namespace Varnok::Ostrel::Host {

class NativeModuleHost final : public PackageBuilder, private IReactContext {
public:
    using EventSink =
        std::function<void(std::string_view emitter, std::string_view eventName, const std::string& argument)>;

    explicit NativeModuleHost(EventSink events);

    // A name outside the module table is refused (ArgumentException).
    void AddModule(std::string_view name, ModuleProvider provider) override;

    // The method's kind by the table, or none for an unknown module or method.
    std::optional<MethodReturnType> KindOf(std::string_view module, std::string_view method) const;

    // Starts the call. An unknown module or method, or one whose operation is
    // not available in this build, rejects `promise`; a void method gets a
    // null promise and no answer.
    void Call(std::string_view module, std::string_view method, const Modules::JsValue& args, PromisePtr promise);

    // {"type":"modules","modules":[...]}: the registered modules in order,
    // with the methods they offer and their events.
    Modules::JsValue Describe();

    // The module object, created on first use; null for an unregistered name.
    std::shared_ptr<void> Module(std::string_view name);

private:
    struct Registered {
        MethodReturnType Kind;
        MethodWrapper Wrapper;
    };
    struct Entry {
        const ModuleSpec* Spec = nullptr;
        ModuleProvider Provider;
        std::shared_ptr<void> Object;
        std::map<std::string, Registered, std::less<>> Methods;
    };

    void EmitEvent(std::string_view emitter, std::string_view eventName, const std::string& argument) override;
    Entry* Find(std::string_view name);
    Entry& Created(Entry& entry);

    EventSink events_;
    std::recursive_mutex mutex_;
    std::vector<Entry> entries_;
};

}  // namespace Varnok::Ostrel::Host
