#pragma once
// One resolution and the values given for it: everything it resolves goes
// through this context, so a value given with With reaches every
// constructor argument of the whole resolution.
#include <any>
#include <memory>
#include <string>
#include <vector>

#include "core/collections/Cache.hpp"
#include "core/ioc/IContainer.hpp"
#include "core/ioc/InstanceFactory.hpp"

namespace Varnok::IocContainer {

class BuildContext final : public Services::IBuildContext, public std::enable_shared_from_this<BuildContext> {
public:
    // Contexts are shared: resolvers handed out by a resolution keep theirs.
    static std::shared_ptr<BuildContext> Create(std::shared_ptr<ContainerModel> model);

    using IBuildContext::GetAllInstances;
    using IBuildContext::GetInstance;
    using IBuildContext::With;

    std::any GetInstance(TypeKey type) override;
    std::any GetInstance(TypeKey type, const std::string& name) override;
    std::vector<std::any> GetAllInstances(TypeKey type) override;
    std::shared_ptr<IBuildContext> With(TypeKey type, std::any value) override;
    std::shared_ptr<IBuildContext> With(TypeKey type, const std::string& name, std::any value) override;

    // A constructor argument: the value given for its type and name, else the
    // one given for its type, else the type's default built in this context.
    std::any GetArgument(TypeKey type, const std::string& name);

    // Builds with this context, failing with a clear error instead of
    // recursing without end when a registration depends on itself.
    std::any Build(IInstanceBuilder& builder, TypeKey type);

    // The builder stored for a name, else the key-not-found error.
    static std::shared_ptr<IInstanceBuilder> Named(InstanceFactory& entry, const std::string& name);

private:
    explicit BuildContext(std::shared_ptr<ContainerModel> model);

    std::shared_ptr<ContainerModel> model_;
    Collections::Cache<TypeKey, std::shared_ptr<ArgumentsFactory>> specificValues_;
};

}  // namespace Varnok::IocContainer
