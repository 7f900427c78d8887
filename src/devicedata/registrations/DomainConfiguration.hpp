#pragma once
// The library's two services by interface and instance name. The services
// they are built from (queue sender, message log, object store, settings,
// log) are the host's to register.
#include <string_view>

#include "core/ioc/ConfigurationExpression.hpp"

namespace Varnok::Devices {

class DomainConfiguration : public IocContainer::ConfigurationExpression {
public:
    DomainConfiguration();
    std::string_view Namespace() const override { return "Varnok.Devices"; }
};

}  // namespace Varnok::Devices
