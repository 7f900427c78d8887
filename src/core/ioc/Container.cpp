/*
 * Keeps the model of registrations and answers each request through a new BuildContext over it, so
 * values given for one request do not reach another. Configure and Inject change the model under
 * modelLocker_. A child container gets a model of its own, filled once from its parent.
 */
#include "core/ioc/Container.hpp"

#include <utility>

namespace Varnok::IocContainer {

std::atomic<Services::IContainer*> Container::instance_{nullptr};

Container::Container() : model_(std::make_shared<ContainerModel>()) { InjectSelf(); }

Container::Container(const Action& action) : Container() { Configure(action); }

// The parent's lock keeps Configure and Inject from changing its map during the loop. The two self
// entries are skipped so that the child resolves to itself, not to the parent. Types added to the
// parent later do not appear in the child.
Container::Container(ChildOf, Container& parent) : model_(std::make_shared<ContainerModel>()) {
    InjectSelf();
    const TypeKey own[] = {TypeKey::Of<Services::IContainer>(), TypeKey::Of<IConfigurableContainer>()};
    std::lock_guard lock(parent.modelLocker_);
    for (const auto& [type, entry] : *parent.model_) {
        if (type == own[0] || type == own[1]) continue;
        model_->Set(type, InstanceFactory::Copy(*entry));
    }
}

void Container::InjectSelf() {
    // Not owning: the container holds its own entries.
    Inject(TypeKey::Of<Services::IContainer>(),
           std::any(std::shared_ptr<Services::IContainer>(std::shared_ptr<void>(), this)));
    // Needs its own std::any, because any_cast matches the exact stored type and would not convert
    // a shared_ptr to the other interface. The empty owner means that releasing these pointers
    // never deletes the container, nor do they keep it alive.
    Inject(TypeKey::Of<IConfigurableContainer>(),
           std::any(std::shared_ptr<IConfigurableContainer>(std::shared_ptr<void>(), this)));
}

void Container::Inject(TypeKey type, std::any instance) {
    std::lock_guard lock(modelLocker_);
    auto builder = std::make_shared<LiteralInstanceBuilder>(std::move(instance));
    auto entry = model_->Get(type);
    // One builder is stored twice: under a generated name, so that it does not replace an earlier
    // injected instance's entry, and as the default, so that the newest one answers plain
    // requests.
    entry->Set(UniqueName(), builder);
    entry->SetDefault(builder);
}

void Container::Configure(const Action& action) {
    ConfigurationExpression expression;
    // Runs without the lock and only records, so the action may itself call Inject; if it throws,
    // nothing it recorded is applied.
    action(expression);
    Compile(expression);
}

void Container::Compile(ICompilationItem& item) {
    // The mutex is not recursive: a step applied here must not call Inject or Configure on this
    // container, or the thread would lock it twice.
    std::lock_guard lock(modelLocker_);
    item.CompileTo(*model_);
}

std::unique_ptr<IConfigurableContainer> Container::CreateChild() {
    return std::unique_ptr<IConfigurableContainer>(new Container(ChildOf{}, *this));
}

std::any Container::GetInstance(TypeKey type) { return BuildContext::Create(model_)->GetInstance(type); }

std::any Container::GetInstance(TypeKey type, const std::string& name) {
    return BuildContext::Create(model_)->GetInstance(type, name);
}

std::vector<std::any> Container::GetAllInstances(TypeKey type) {
    std::vector<std::any> all;
    for (const auto& builder : model_->Get(type)->Builders())
        all.push_back(BuildContext::Create(model_)->Build(*builder, type));
    return all;
}

// The value lives in the returned context, so it has to be resolved from there; the container
// itself is unchanged.
std::shared_ptr<Services::IBuildContext> Container::With(TypeKey type, std::any value) {
    return BuildContext::Create(model_)->With(type, std::move(value));
}

std::shared_ptr<Services::IBuildContext> Container::With(TypeKey type, const std::string& name, std::any value) {
    return BuildContext::Create(model_)->With(type, name, std::move(value));
}

}  // namespace Varnok::IocContainer
