#pragma once
// The core library's registrations: logging, settings providers, time
// provider, metrics, mediator and the binary stream factories. The settings
// provider and the metric collector get no default here: a host's own
// registry chooses them (for instance "File" and "Empty").
#include <functional>
#include <memory>
#include <string_view>

#include "core/io/Stream.hpp"
#include "core/io/StreamBase.hpp"
#include "core/ioc/ConfigurationExpression.hpp"

namespace Varnok {

// Wraps a byte stream in a binary stream of one byte order.
using StreamFactory = std::function<std::shared_ptr<IO::StreamBase>(std::shared_ptr<IO::Stream>)>;

class CoreConfiguration : public IocContainer::ConfigurationExpression {
public:
    CoreConfiguration();
    std::string_view Namespace() const override { return "Varnok"; }
};

}  // namespace Varnok
