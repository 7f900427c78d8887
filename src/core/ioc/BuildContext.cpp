/*
 * Resolves types by looking up a builder in the shared model and running it with this context,
 * which the builder can use to resolve what it needs in turn. Builds pass through Build, where a
 * per-thread list of running builders turns endless recursion into an error. Values given with
 * With are stored in the context and are found again by GetArgument, so they must be given before
 * the resolution starts.
 */
#include "core/ioc/BuildContext.hpp"

#include <utility>

#include <fmt/format.h>

namespace Varnok::IocContainer {

namespace {

struct InProgress {
    const IInstanceBuilder* Builder;
    std::string TypeName;
};

// The builds running on this thread, outermost first. A cycle is a
// recursion, so it always stays on one thread.
thread_local std::vector<InProgress> inProgress;

// Lists a builder for as long as its build runs. Builders are compared by address, not by type, so
// one type may appear twice through different builders. The list belongs to the thread, not to a
// context, so a cycle that passes through a second context is found as well.
class InProgressScope {
public:
    InProgressScope(const IInstanceBuilder& builder, const TypeKey& type) {
        for (std::size_t i = 0; i < inProgress.size(); ++i) {
            if (inProgress[i].Builder != &builder) continue;
            std::string chain;
            // The chain starts at the repeated builder and leaves out the builds around it: with
            // X, A and B running, a new request for A reports "A -> B -> A".
            for (std::size_t j = i; j < inProgress.size(); ++j) chain += inProgress[j].TypeName + " -> ";
            chain += type.Name();
            throw InvalidOperationException(fmt::format("Cyclic registration: {}", chain));
        }
        // Added after the check: when the constructor throws, the destructor does not run, so
        // nothing may have been pushed yet.
        inProgress.push_back({&builder, type.Name()});
    }
    ~InProgressScope() { inProgress.pop_back(); }
    InProgressScope(const InProgressScope&) = delete;
    InProgressScope& operator=(const InProgressScope&) = delete;
};

}  // namespace

std::shared_ptr<BuildContext> BuildContext::Create(std::shared_ptr<ContainerModel> model) {
    // The constructor is private, so std::make_shared cannot reach it; shared ownership is needed
    // because With calls shared_from_this.
    return std::shared_ptr<BuildContext>(new BuildContext(std::move(model)));
}

BuildContext::BuildContext(std::shared_ptr<ContainerModel> model)
    : model_(std::move(model)), specificValues_([this](const TypeKey& type) {
          // The fallback ignores the argument name and builds the type's default in this same
          // context. It captures a plain this because the context owns the cache; a shared pointer
          // here would keep the context alive forever.
          return std::make_shared<ArgumentsFactory>([this, type](const std::string&) {
              auto builder = model_->Get(type)->Default();
              return Build(*builder, type);
          });
      }) {}

std::any BuildContext::Build(IInstanceBuilder& builder, TypeKey type) {
    InProgressScope scope(builder, type);
    return builder.Build(*this);
}

std::shared_ptr<IInstanceBuilder> BuildContext::Named(InstanceFactory& entry, const std::string& name) {
    auto builder = entry.Find(name);
    if (!builder)
        throw KeyNotFoundException(fmt::format("Key {} could not be found for type {}", name, entry.Type().Name()));
    return builder;
}

std::any BuildContext::GetInstance(TypeKey type) {
    auto builder = model_->Get(type)->Default();
    return Build(*builder, type);
}

std::any BuildContext::GetInstance(TypeKey type, const std::string& name) {
    auto builder = Named(*model_->Get(type), name);
    return Build(*builder, type);
}

std::vector<std::any> BuildContext::GetAllInstances(TypeKey type) {
    std::vector<std::any> all;
    // One context serves all elements, so values given with With reach each of them.
    for (const auto& builder : model_->Get(type)->Builders()) all.push_back(Build(*builder, type));
    return all;
}

// Changes this context itself, not a copy, and returns it for chaining.
std::shared_ptr<Services::IBuildContext> BuildContext::With(TypeKey type, std::any value) {
    specificValues_.Get(type)->SetDefault(std::move(value));
    return shared_from_this();
}

std::shared_ptr<Services::IBuildContext> BuildContext::With(TypeKey type, const std::string& name, std::any value) {
    specificValues_.Get(type)->Set(name, std::move(value));
    return shared_from_this();
}

std::any BuildContext::GetArgument(TypeKey type, const std::string& name) {
    return specificValues_.Get(type)->Get(name);
}

}  // namespace Varnok::IocContainer
