#pragma once
// The resolution interfaces: a build context answers requests for an
// instance of a type, a named instance or all instances; a container is a
// build context that can also be given instances and configured.
#include <any>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/Exceptions.hpp"
#include "core/ioc/TypeKey.hpp"

namespace Varnok::IocContainer {

class BuildContext;
class ConfigurationExpression;
class ContainerModel;
class InstanceFactory;

// What a type's entry holds: builds one instance (a std::shared_ptr of the
// entry's type, in a std::any) for a resolution.
class IInstanceBuilder {
public:
    virtual ~IInstanceBuilder() = default;
    virtual std::any Build(BuildContext& context) = 0;
};

namespace detail {
// The instance in `value` as a T; the invalid-cast error when it is not one.
template <class T>
std::shared_ptr<T> Cast(const std::any& value) {
    if (const auto* p = std::any_cast<std::shared_ptr<T>>(&value)) return *p;
    throw InvalidCastException();
}
}  // namespace detail

}  // namespace Varnok::IocContainer

namespace Varnok::Services {

class IBuildContext {
public:
    virtual ~IBuildContext() = default;

    virtual std::any GetInstance(IocContainer::TypeKey type) = 0;
    virtual std::any GetInstance(IocContainer::TypeKey type, const std::string& name) = 0;
    virtual std::vector<std::any> GetAllInstances(IocContainer::TypeKey type) = 0;
    // The value serves the resolutions made through the returned context.
    virtual std::shared_ptr<IBuildContext> With(IocContainer::TypeKey type, std::any value) = 0;
    virtual std::shared_ptr<IBuildContext> With(IocContainer::TypeKey type, const std::string& name,
                                                std::any value) = 0;

    template <class T>
    std::shared_ptr<T> GetInstance() {
        return IocContainer::detail::Cast<T>(GetInstance(IocContainer::TypeKey::Of<T>()));
    }
    template <class T>
    std::shared_ptr<T> GetInstance(const std::string& name) {
        return IocContainer::detail::Cast<T>(GetInstance(IocContainer::TypeKey::Of<T>(), name));
    }
    template <class T>
    IocContainer::List<T> GetAllInstances() {
        IocContainer::List<T> all;
        for (const std::any& value : GetAllInstances(IocContainer::TypeKey::Of<T>()))
            all.push_back(IocContainer::detail::Cast<T>(value));
        return all;
    }
    template <class T>
    std::shared_ptr<IBuildContext> With(std::shared_ptr<T> value) {
        return With(IocContainer::TypeKey::Of<T>(), std::any(std::move(value)));
    }
    template <class T>
    std::shared_ptr<IBuildContext> With(const std::string& name, std::shared_ptr<T> value) {
        return With(IocContainer::TypeKey::Of<T>(), name, std::any(std::move(value)));
    }
};

class IContainer : public IBuildContext {
public:
    virtual std::any GetService(IocContainer::TypeKey type) = 0;
    // The instance becomes the type's default and one of its instances.
    virtual void Inject(IocContainer::TypeKey type, std::any instance) = 0;

    template <class T>
    void Inject(std::shared_ptr<T> instance) {
        Inject(IocContainer::TypeKey::Of<T>(), std::any(std::move(instance)));
    }
};

}  // namespace Varnok::Services

namespace Varnok::IocContainer {

// Applies a piece of configuration to a container's model.
class ICompilationItem {
public:
    virtual ~ICompilationItem() = default;
    virtual void CompileTo(ContainerModel& model) = 0;
};

class IConfigurableContainer : public Services::IContainer {
public:
    virtual ContainerModel& Model() = 0;
    virtual void Configure(const std::function<void(ConfigurationExpression&)>& action) = 0;
    virtual std::unique_ptr<IConfigurableContainer> CreateChild() = 0;
};

}  // namespace Varnok::IocContainer
