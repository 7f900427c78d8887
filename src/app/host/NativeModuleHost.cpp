/*
 * Creates registered modules on demand and routes calls to their wrappers. AddModule only stores a
 * provider; the first use that needs the module's object or methods runs it through Created, where
 * a Builder collects what it registers. The module table decides which names and kinds are valid,
 * while an entry's Methods says what can be run. mutex_ guards the entries, and wrappers run
 * outside it.
 */
#include "app/host/NativeModuleHost.hpp"

#include <fmt/format.h>

#include "app/modules/ReactConnectorExtensions.hpp"
#include "core/Exceptions.hpp"

namespace Varnok::Ostrel::Host {

namespace {

// Gathers what one provider registers, so the entry is filled only after the provider has
// returned; if it throws, the entry stays as it was and the next use runs it again.
class Builder final : public ModuleBuilder {
public:
    explicit Builder(const ModuleSpec& spec) : spec_(spec) {}

    void AddMethod(std::string_view name, MethodReturnType kind, MethodWrapper wrapper) override {
        const MethodSpec* method = spec_.FindMethod(name);
        // A kind that differs from the table's is refused too, because Call decides by the table
        // whether the wrapper gets a promise.
        if (method == nullptr || method->Kind != kind) {
            throw ArgumentException(fmt::format("{} has no {} method '{}'.", spec_.Name,
                                                kind == MethodReturnType::Void ? "void" : "promise", name));
        }
        methods.emplace_back(std::string(name), std::move(wrapper));
    }
    void AddInitializer(Initializer initializer) override { initializers.push_back(std::move(initializer)); }

    std::vector<std::pair<std::string, MethodWrapper>> methods;
    std::vector<Initializer> initializers;

private:
    const ModuleSpec& spec_;
};

void Reject(const PromisePtr& promise, std::string message) {
    if (!promise) return;
    promise->Reject(Modules::ReactError{std::nullopt, std::move(message), nullptr, std::nullopt, {}});
}

}  // namespace

NativeModuleHost::NativeModuleHost(EventSink events) : events_(std::move(events)) {}

void NativeModuleHost::AddModule(std::string_view name, ModuleProvider provider) {
    const ModuleSpec* spec = FindModuleSpec(name);
    if (spec == nullptr) throw ArgumentException(fmt::format("'{}' is not a native module of this host.", name));
    std::lock_guard lock(mutex_);
    Entry entry;
    entry.Spec = spec;
    entry.Provider = std::move(provider);
    entries_.push_back(std::move(entry));
}

NativeModuleHost::Entry* NativeModuleHost::Find(std::string_view name) {
    for (auto& entry : entries_) {
        if (entry.Spec->Name == name) return &entry;
    }
    return nullptr;
}

// The caller must hold mutex_. Returns at once when the object exists, so provider and
// initializers do not run again.
NativeModuleHost::Entry& NativeModuleHost::Created(Entry& entry) {
    if (entry.Object) return entry;
    Builder builder(*entry.Spec);
    // Stored before the initializers run: one that asks this host for the same module gets this
    // object instead of starting a second creation.
    entry.Object = entry.Provider(builder);
    for (auto& [name, wrapper] : builder.methods) {
        // AddMethod accepted the name, so FindMethod cannot return null here; a name added twice
        // keeps the later wrapper.
        entry.Methods[name] = Registered{entry.Spec->FindMethod(name)->Kind, std::move(wrapper)};
    }
    for (auto& initializer : builder.initializers) initializer(*this);
    return entry;
}

std::shared_ptr<void> NativeModuleHost::Module(std::string_view name) {
    std::lock_guard lock(mutex_);
    Entry* entry = Find(name);
    return entry == nullptr ? nullptr : Created(*entry).Object;
}

// Reads just the module table, so it takes no lock and also knows modules that were not added.
std::optional<MethodReturnType> NativeModuleHost::KindOf(std::string_view module, std::string_view method) const {
    const ModuleSpec* spec = FindModuleSpec(module);
    const MethodSpec* found = spec == nullptr ? nullptr : spec->FindMethod(method);
    if (found == nullptr) return std::nullopt;
    return found->Kind;
}

void NativeModuleHost::Call(std::string_view module, std::string_view method, const Modules::JsValue& args,
                            PromisePtr promise) {
    MethodWrapper wrapper;
    const MethodSpec* spec = nullptr;
    {
        std::lock_guard lock(mutex_);
        Entry* entry = Find(module);
        if (entry == nullptr) {
            Reject(promise, fmt::format("Native module '{}' is not registered.", module));
            return;
        }
        spec = entry->Spec->FindMethod(method);
        if (spec == nullptr) {
            Reject(promise, fmt::format("Native module '{}' has no method '{}'.", module, method));
            return;
        }
        Created(*entry);
        const auto registered = entry->Methods.find(method);
        if (registered == entry->Methods.end()) {
            Reject(promise, fmt::format("{}.{} is not available in this build.", module, method));
            return;
        }
        // A copy, so the call can run after the lock is released and a slow wrapper holds up no
        // other call.
        wrapper = registered->second.Wrapper;
    }
    // With the promise dropped, an exception from a void wrapper ends in the catch below without
    // an answer.
    if (spec->Kind == MethodReturnType::Void) promise.reset();
    try {
        wrapper(UnpackArguments(args, *spec), promise);
    } catch (...) {
        // The operations settle their own failures; this is a wrapper fault.
        if (promise && !promise->Settled()) {
            promise->Reject(Modules::ReactConnectorExtensions::ToReactError(std::current_exception()));
        }
    }
}

Modules::JsValue NativeModuleHost::Describe() {
    std::lock_guard lock(mutex_);
    Modules::JsValue modules = Modules::JsValue::array();
    for (auto& entry : entries_) {
        // What a module offers is known only after its provider ran, so listing creates each one.
        Created(entry);
        Modules::JsValue methods = Modules::JsValue::array();
        // Follows the table's order, not the sorted order of the Methods map, and skips what the
        // provider did not register.
        for (const auto& method : entry.Spec->Methods) {
            if (!entry.Methods.contains(method.Name)) continue;
            Modules::JsValue args = Modules::JsValue::array();
            for (const auto& arg : method.Arguments) {
                args.push_back({{"name", arg.Name}, {"type", arg.Type == ArgumentType::Text ? "text" : "integer"}});
            }
            methods.push_back({{"name", method.Name},
                               {"kind", method.Kind == MethodReturnType::Promise ? "promise" : "void"},
                               {"args", std::move(args)}});
        }
        Modules::JsValue events = Modules::JsValue::array();
        for (const auto& event : entry.Spec->Events) events.push_back(event);
        modules.push_back({{"name", entry.Spec->Name}, {"methods", std::move(methods)}, {"events", std::move(events)}});
    }
    return {{"type", "modules"}, {"modules", std::move(modules)}};
}

void NativeModuleHost::EmitEvent(std::string_view emitter, std::string_view eventName, const std::string& argument) {
    if (events_) events_(emitter, eventName, argument);
}

}  // namespace Varnok::Ostrel::Host
