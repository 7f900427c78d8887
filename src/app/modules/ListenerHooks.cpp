/*
 * Builds a module from its spec alone: void methods get an empty handler, methods of other kinds
 * are skipped, and the events then get raisers stored in the module and handed to initializers.
 */
#include "app/modules/ListenerHooks.hpp"

namespace Varnok::Ostrel::Modules {

std::shared_ptr<void> ListenerHooksModule::Create(Host::ModuleBuilder& builder, const ModuleSpec& spec) {
    auto module = std::make_shared<ListenerHooksModule>();
    for (const auto& method : spec.Methods) {
        if (method.Kind != MethodReturnType::Void) continue;
        // Without radio listeners there is nothing for removeListeners to stop.
        builder.AddMethod(method.Name, MethodReturnType::Void, [](const Host::Arguments&, Host::PromisePtr) {});
    }
    for (const auto& event : spec.Events) {
        // Inserting into a std::map moves no existing element, so this reference holds while later
        // events are added.
        auto& raiser = module->Events[std::string(event)];
        builder.AddInitializer(Host::EventInitializer(std::string(event), raiser));
    }
    return module;
}

}  // namespace Varnok::Ostrel::Modules
