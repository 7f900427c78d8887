#pragma once
// The JavaScript-visible surface: 14 native modules, their 71 methods with
// kinds and argument types, and their events, in registration order.
#include <cstdint>
#include <string_view>
#include <vector>

namespace Varnok::Ostrel {

enum class MethodReturnType { Void, Promise };
enum class ArgumentType { Text, Integer };

struct ArgumentSpec {
    std::string_view Name;
    ArgumentType Type;
};

struct MethodSpec {
    std::string_view Name;
    MethodReturnType Kind;
    std::vector<ArgumentSpec> Arguments;
    // The module object's operation the wrapper calls; empty for a hook
    // that only reads its argument.
    std::string_view Operation;
};

struct ModuleSpec {
    std::string_view Name;
    std::string_view Class;
    std::vector<MethodSpec> Methods;
    std::vector<std::string_view> Events;

    const MethodSpec* FindMethod(std::string_view name) const;
};

// The whole table, in registration order.
const std::vector<ModuleSpec>& NativeModuleTable();
const ModuleSpec* FindModuleSpec(std::string_view name);

}  // namespace Varnok::Ostrel
