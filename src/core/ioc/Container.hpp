#pragma once
// The dependency-injection container: maps service types to builders and
// answers requests for an instance, a named instance or all instances; a
// class nobody registered is wired through its constructor.
#include <any>
#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "core/ioc/BuildContext.hpp"
#include "core/ioc/ConfigurationExpression.hpp"
#include "core/ioc/IContainer.hpp"
#include "core/ioc/InstanceBuilders.hpp"
#include "core/ioc/InstanceFactory.hpp"

namespace Varnok::IocContainer {

class Container final : public IConfigurableContainer {
public:
    using Action = std::function<void(ConfigurationExpression&)>;

    // Resolves itself as IContainer and as IConfigurableContainer.
    Container();
    explicit Container(const Action& action);
    ~Container() override = default;
    Container(const Container&) = delete;
    Container& operator=(const Container&) = delete;

    using IBuildContext::GetAllInstances;
    using IBuildContext::GetInstance;
    using IBuildContext::With;
    using IContainer::Inject;

    std::any GetInstance(TypeKey type) override;
    std::any GetInstance(TypeKey type, const std::string& name) override;
    // Each element is built with a fresh context.
    std::vector<std::any> GetAllInstances(TypeKey type) override;
    std::shared_ptr<IBuildContext> With(TypeKey type, std::any value) override;
    std::shared_ptr<IBuildContext> With(TypeKey type, const std::string& name, std::any value) override;
    std::any GetService(TypeKey type) override { return GetInstance(type); }
    void Inject(TypeKey type, std::any instance) override;

    ContainerModel& Model() override { return *model_; }
    void Configure(const Action& action) override;
    // Starts with copies of this container's entries; the builders are shared.
    std::unique_ptr<IConfigurableContainer> CreateChild() override;

    // A slot in which a host may publish its container; the library never uses it.
    static Services::IContainer* Instance() { return instance_.load(); }
    static void SetInstance(Services::IContainer* container) { instance_.store(container); }

private:
    struct ChildOf {};
    Container(ChildOf, Container& parent);
    void InjectSelf();
    void Compile(ICompilationItem& item);

    std::shared_ptr<ContainerModel> model_;
    std::mutex modelLocker_;
    static std::atomic<Services::IContainer*> instance_;
};

}  // namespace Varnok::IocContainer
