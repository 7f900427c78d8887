#pragma once
// What a module registers with the host: its methods (name, kind, wrapper)
// and its initializers, and the context through which it emits events.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json_fwd.hpp>

namespace Varnok::Ostrel {

enum class MethodReturnType { Void, Promise };
enum class ArgumentType { Text, Integer };

struct ArgumentSpec {
    std::string_view Name;
    ArgumentType Type;
};

namespace Modules {
// The modules' promise: the host makes it and hands it on.
class ReactPromise;
}  // namespace Modules

}  // namespace Varnok::Ostrel

namespace Varnok::Ostrel::Host {

// One unpacked JavaScript argument: a text parameter or an integer one.
struct ArgumentValue {
    std::optional<std::string> Text;
    std::int32_t Integer = 0;
};
using Arguments = std::vector<ArgumentValue>;
using PromisePtr = std::shared_ptr<Modules::ReactPromise>;

// Reads the declared parameters from the JavaScript argument array: a missing
// element leaves its parameter without value (no text, integer 0), extra
// elements are skipped. A number given for a text is its JSON text, a text
// given for an integer its decimal value (0 when it is none).
Arguments UnpackArguments(const nlohmann::ordered_json& args, const std::vector<ArgumentSpec>& declared);
// The same for a method's row, read by its declared arguments.
template <class Method>
requires requires(const Method& method) { method.Arguments; }
Arguments UnpackArguments(const nlohmann::ordered_json& args, const Method& method) {
    return UnpackArguments(args, method.Arguments);
}

class IReactContext {
public:
    virtual ~IReactContext() = default;
    virtual void EmitEvent(std::string_view emitter, std::string_view eventName, const std::string& argument) = 0;
};

// A method wrapper: `promise` is null for a void method.
using MethodWrapper = std::function<void(const Arguments& args, PromisePtr promise)>;
using Initializer = std::function<void(IReactContext& context)>;

class ModuleBuilder {
public:
    virtual ~ModuleBuilder() = default;
    virtual void AddMethod(std::string_view name, MethodReturnType kind, MethodWrapper wrapper) = 0;
    virtual void AddInitializer(Initializer initializer) = 0;
};

// Creates the module object and registers its methods against it.
using ModuleProvider = std::function<std::shared_ptr<void>(ModuleBuilder& builder)>;

class PackageBuilder {
public:
    virtual ~PackageBuilder() = default;
    virtual void AddModule(std::string_view name, ModuleProvider provider) = 0;
};

// The function an event property of a module holds.
using EventRaiser = std::function<void(const std::string& json)>;
// An initializer that fills `raiser` with an emitter of `eventName`.
Initializer EventInitializer(std::string eventName, EventRaiser& raiser);

}  // namespace Varnok::Ostrel::Host
