#pragma once
// Channels described by settings whose keys begin with the channel's name P:
// P.Type is "Tcp" (P.Host, P.Port) or "InMemory" (P.Identifier, P.Direction).
// In-memory channels with the same identifier are the two ends of one pair,
// shared by the whole process; TCP channels are new on every call.
#include <functional>
#include <map>
#include <memory>
#include <string>

#include "core/ioc/ConfigurationExpression.hpp"
#include "core/ioc/TypeKey.hpp"
#include "core/services/ISettingsProvider.hpp"
#include "transport/CrossOverRawCommunications.hpp"
#include "transport/IRawCommunications.hpp"
#include "transport/tcp/TcpSockets.hpp"

namespace Varnok::Communication {

class ICommunicationFactory {
public:
    virtual ~ICommunicationFactory() = default;
    // None when the description has no type or an unknown one.
    virtual std::shared_ptr<IRawCommunications> Create(const std::string& settingsPrefix) = 0;
};

class CachedCommunicationsFactory final : public ICommunicationFactory {
public:
    using HostLookup = std::function<Tcp::IPAddress(const std::string&)>;

    static constexpr auto IocConstructors =
        IocContainer::Constructors(IocContainer::Ctor<Services::ISettingsProvider>{{"settings"}});

    // Host names are resolved by `lookup` (LookupHostName by default).
    explicit CachedCommunicationsFactory(std::shared_ptr<Services::ISettingsProvider> settings, HostLookup lookup = {});

    std::shared_ptr<IRawCommunications> Create(const std::string& settingsPrefix) override;
    std::shared_ptr<IRawCommunications> CreateTcp(const std::string& prefix);
    std::shared_ptr<IRawCommunications> CreateInMemory(const std::string& prefix);

private:
    std::shared_ptr<Services::ISettingsProvider> settings_;
    HostLookup lookup_;
};

// Registers the factory (a singleton built by the container) and answers
// named requests for an IRawCommunications through it.
class CommunicationConfiguration : public IocContainer::ConfigurationExpression {
public:
    CommunicationConfiguration();
    std::string_view Namespace() const override { return "Varnok.Communication"; }
};

// The registry classes of the transport library.
const IocContainer::ConfigurationRegistry& TransportConfigurations();

}  // namespace Varnok::Communication
