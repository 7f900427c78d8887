/*
 * Registers a module row's methods with the host and rejects a bad binding at registration, before
 * a call can reach it. AddMethods checks the binding's class, then runs its Add, which for Bind
 * and BindQueued leads to CheckSignature.
 */
#include "app/MethodBinding.hpp"

#include <fmt/format.h>

#include "core/Exceptions.hpp"

namespace Varnok::Ostrel {

namespace BindingDetail {

void CheckSignature(const MethodSpec& method, const std::vector<ArgumentType>& arguments, bool promise) {
    // The sizes are compared first, so the loop's index stays inside both lists.
    bool matches = promise == (method.Kind == MethodReturnType::Promise) && arguments.size() == method.Arguments.size();
    for (std::size_t i = 0; matches && i < arguments.size(); ++i) matches = arguments[i] == method.Arguments[i].Type;
    if (!matches) {
        throw InvalidOperationException(
            fmt::format("The member bound to '{}' does not take its arguments and answer its kind.", method.Name));
    }
}

void AddMethods(Host::ModuleBuilder& builder, const ModuleSpec& row, const std::type_info& type, void* module) {
    for (const auto& method : row.Methods) {
        const auto& bind = method.Bind;
        // A null Class fits any module, as in ListenerHook; otherwise the types must be equal,
        // because Add casts the void pointer to that class unchecked.
        if (bind.Add == nullptr || (bind.Class != nullptr && *bind.Class != type)) {
            throw InvalidOperationException(
                fmt::format("{}.{} is bound to no member of the module.", row.Name, method.Name));
        }
        bind.Add(builder, module, method);
    }
}

Commands::CommandArguments CallText(const Host::Arguments& args) {
    // No arguments and a missing text both give an empty string.
    return {.Text = args.empty() ? std::string() : args.front().Text.value_or("")};
}

}  // namespace BindingDetail

MethodBinding ListenerHook() {
    return {nullptr, [](Host::ModuleBuilder& builder, void*, const MethodSpec& method) {
                builder.AddMethod(method.Name, method.Kind, [](const Host::Arguments&, Host::PromisePtr) {});
            }};
}

}  // namespace Varnok::Ostrel
