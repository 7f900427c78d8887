#pragma once
// The registration language. Every statement only records steps; the
// container applies them afterwards, in order, under its model lock.
//
// Registry classes (ConfigurationExpression subclasses that record their
// registrations in their constructor) are found by name or by "scanning" a
// compiled-in registry of each library: no code is ever loaded from a folder.
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "core/ioc/BuildContext.hpp"
#include "core/ioc/IContainer.hpp"
#include "core/ioc/InstanceBuilders.hpp"
#include "core/ioc/InstanceFactory.hpp"

namespace Varnok::IocContainer {

template <class T>
class ConfigureInstanceFactoryExpression final : public ICompilationItem {
public:
    // T's default: constructs C, calls a function (of the context or of
    // nothing) or returns a literal, through the builder's steps.
    template <class C, class... F>
    requires(sizeof...(F) <= 1) ConfiguredInstanceBuilder<T, C>
    &Use(F&&... f) {
        auto builder = Make<C>(std::forward<F>(f)...);
        compileActions_.push_back([builder](InstanceFactory& entry) { entry.SetDefault(builder); });
        return *builder;
    }
    // T's default resolves the registration of that name.
    ConfigureInstanceFactoryExpression& Use(std::string name) {
        compileActions_.push_back([name = std::move(name)](InstanceFactory& entry) {
            entry.SetDefault(std::make_shared<NamedReferencedInstanceBuilder<T>>(name));
        });
        return *this;
    }
    // One more of T's registrations, not the default.
    template <class C, class... F>
    requires(sizeof...(F) <= 1) ConfiguredInstanceBuilder<T, C>
    &Add(F&&... f) { return *Make<C>(std::forward<F>(f)...); }
    // Answers names nobody registered (anew on every request; nothing stored).
    template <class F>
    ConfigureInstanceFactoryExpression& OnMissing(F f) {
        compileActions_.push_back([f](InstanceFactory& entry) {
            entry.SetOnMissing([f](const std::string& name) -> std::shared_ptr<IInstanceBuilder> {
                return std::make_shared<FuncInstanceBuilder<T>>([f, name](BuildContext& context) -> std::shared_ptr<T> {
                    if constexpr (std::is_invocable_v<const F&, BuildContext&, const std::string&>)
                        return f(context, name);
                    else
                        return f(name);
                });
            });
        });
        return *this;
    }

    void CompileTo(ContainerModel& model) override {
        auto entry = model.Get(TypeKey::Of<T>());
        for (const auto& action : compileActions_) action(*entry);
    }

private:
    template <class C, class... F>
    std::shared_ptr<ConfiguredInstanceBuilder<T, C>> Make(F&&... f) {
        static_assert(std::is_convertible_v<C*, T*>, "the concrete type must be a T");
        return ConfiguredInstanceBuilder<T, C>::Create(compileActions_,
                                                       detail::ConstructionOf<C>(std::forward<F>(f)...));
    }

    CompileActions compileActions_;
};

class ConfigurationRegistry;

class ConfigurationExpression : public ICompilationItem {
public:
    ConfigurationExpression() = default;
    ~ConfigurationExpression() override = default;
    ConfigurationExpression(const ConfigurationExpression&) = delete;
    ConfigurationExpression& operator=(const ConfigurationExpression&) = delete;

    template <class T>
    ConfigureInstanceFactoryExpression<T>& For() {
        auto expression = std::make_shared<ConfigureInstanceFactoryExpression<T>>();
        AddItem(expression);
        return *expression;
    }

    template <class R>
    ConfigurationExpression& Registry() {
        static_assert(std::is_base_of_v<ICompilationItem, R>, "a registry class is a compilation item");
        AddItem(std::make_shared<R>());
        return *this;
    }
    // The registry class of that full name in `module` (the core library's by
    // default); a name it does not hold changes nothing.
    ConfigurationExpression& Registry(std::string_view fullName);
    ConfigurationExpression& Registry(std::string_view fullName, const ConfigurationRegistry& module);

    // Adds every registry class of the modules, in order, except those of
    // this expression's own namespace.
    void ScanForConfiguration(const std::vector<const ConfigurationRegistry*>& modules);

    void CompileTo(ContainerModel& model) override;

    // The namespace whose registry classes a scan from here skips.
    virtual std::string_view Namespace() const { return "Varnok.IocContainer"; }

protected:
    void AddItem(std::shared_ptr<ICompilationItem> item);

private:
    std::vector<std::shared_ptr<ICompilationItem>> items_;
    bool compiling_ = false;
};

// One registry class a library offers: its full name ("Varnok.CoreConfiguration") and how to make it.
struct ConfigurationClass {
    std::string FullName;
    std::function<std::shared_ptr<ICompilationItem>()> Create;

    // The full name up to its last dot.
    std::string_view Namespace() const;

    template <class R>
    static ConfigurationClass Of(std::string fullName) {
        static_assert(std::is_base_of_v<ICompilationItem, R>, "a registry class is a compilation item");
        return {std::move(fullName), [] { return std::make_shared<R>(); }};
    }
};

// The registry classes one library is built with, in a fixed order.
class ConfigurationRegistry {
public:
    explicit ConfigurationRegistry(std::vector<ConfigurationClass> classes) : classes_(std::move(classes)) {}
    const std::vector<ConfigurationClass>& Classes() const { return classes_; }
    const ConfigurationClass* Find(std::string_view fullName) const;

    // The core library's own.
    static const ConfigurationRegistry& Core();

private:
    std::vector<ConfigurationClass> classes_;
};

}  // namespace Varnok::IocContainer
