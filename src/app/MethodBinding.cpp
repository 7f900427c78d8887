#include "app/MethodBinding.hpp"

#include <fmt/format.h>

#include "core/Exceptions.hpp"

namespace Varnok::Ostrel {

namespace BindingDetail {

void CheckSignature(const MethodSpec& method, const std::vector<ArgumentType>& arguments, bool promise) {
    bool matches = promise == (method.Kind == MethodReturnType::Promise) && arguments.size() == method.Arguments.size();
    for (std::size_t i = 0; matches && i < arguments.size(); ++i) matches = arguments[i] == method.Arguments[i].Type;
    if (!matches) {
        throw InvalidOperationException(
            fmt::format("The member bound to '{}' does not take its arguments and answer its kind.", method.Name));
    }
}

void AddMethods(Host::ModuleBuilder& builder, std::string_view moduleName, const std::type_info& type, void* module) {
    const ModuleSpec* spec = FindModuleSpec(moduleName);
    if (spec == nullptr) throw InvalidOperationException(fmt::format("'{}' is not in the module table.", moduleName));
    for (const auto& method : spec->Methods) {
        const auto& bind = method.Bind;
        if (bind.Add == nullptr || (bind.Class != nullptr && *bind.Class != type)) {
            throw InvalidOperationException(
                fmt::format("{}.{} is bound to no member of the module.", spec->Name, method.Name));
        }
        bind.Add(builder, module, method);
    }
}

}  // namespace BindingDetail

MethodBinding ListenerHook() {
    return {nullptr, [](Host::ModuleBuilder& builder, void*, const MethodSpec& method) {
                builder.AddMethod(method.Name, method.Kind, [](const Host::Arguments&, Host::PromisePtr) {});
            }};
}

}  // namespace Varnok::Ostrel
