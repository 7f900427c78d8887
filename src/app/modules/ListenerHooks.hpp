#pragma once
// The modules whose behaviour is not built yet offer only their listener
// hooks and their event properties; the hooks read their argument and do
// nothing.
#include <map>
#include <memory>
#include <string>

#include "app/ModuleTable.hpp"
#include "app/host/ModuleBuilder.hpp"

namespace Varnok::Ostrel::Modules {

class ListenerHooksModule {
public:
    // The event properties, by event name, filled by the initializers.
    std::map<std::string, Host::EventRaiser> Events;

    static std::shared_ptr<void> Create(Host::ModuleBuilder& builder, const ModuleSpec& spec);
};

}  // namespace Varnok::Ostrel::Modules
