#pragma once
// The JavaScript-visible surface: 14 native modules, their 71 methods with
// kinds and argument types, and their events, in registration order. Each
// row also names its module's factory and the member each method calls, so
// a method's name is written here only.
#include <cstdint>
#include <memory>
#include <string_view>
#include <typeinfo>
#include <vector>

#include "app/host/ModuleBuilder.hpp"

namespace Varnok::Ostrel {

class ReactPackageProvider;
struct MethodSpec;

// How a method is registered on its module object: `Add` registers its
// wrapper on `module`, an object of `Class`, or leaves the method out (an
// action this build has no command for). No class: any module's object.
struct MethodBinding {
    const std::type_info* Class = nullptr;
    void (*Add)(Host::ModuleBuilder& builder, void* module, const MethodSpec& method) = nullptr;
};

struct MethodSpec {
    std::string_view Name;
    MethodReturnType Kind;
    std::vector<ArgumentSpec> Arguments;
    // The module object's operation the wrapper calls; empty for a hook
    // that only reads its argument.
    std::string_view Operation;
    MethodBinding Bind{};
};

struct ModuleSpec {
    // Creates the module object and registers its methods against it.
    using Factory = std::shared_ptr<void> (*)(Host::ModuleBuilder& builder, const ModuleSpec& row,
                                              const ReactPackageProvider& package);

    std::string_view Name;
    Factory Create;
    std::vector<MethodSpec> Methods;
    std::vector<std::string_view> Events;

    const MethodSpec* FindMethod(std::string_view name) const;
};

// The whole table, in registration order.
const std::vector<ModuleSpec>& NativeModuleTable();
const ModuleSpec* FindModuleSpec(std::string_view name);

}  // namespace Varnok::Ostrel
