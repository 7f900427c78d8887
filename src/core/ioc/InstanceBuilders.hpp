#pragma once
// The builders stored in a type's entry. ConfiguredInstanceBuilder is what
// every Use and Add with a concrete type makes: construct (through a given
// function or the constructor with the fewest parameters), keep (per request
// or singleton), post-process (OnCreation, DecorateWith), configured fluently.
#include <any>
#include <concepts>
#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

#include <fmt/format.h>

#include "core/Exceptions.hpp"
#include "core/collections/Cache.hpp"
#include "core/collections/LazyDictionary.hpp"
#include "core/ioc/BuildContext.hpp"
#include "core/ioc/IContainer.hpp"
#include "core/ioc/ServiceConstructors.hpp"
#include "core/ioc/TypeKey.hpp"

namespace Varnok::IocContainer {

// The steps a service expression runs on its type's entry when compiled.
using CompileActions = std::vector<std::function<void(InstanceFactory&)>>;
// Per-argument overrides of a builder, by parameter type and name.
using ArgumentFunctions = Collections::LazyDictionary<Collections::CacheKey, std::function<std::any(BuildContext&)>>;

class LiteralInstanceBuilder final : public IInstanceBuilder {
public:
    explicit LiteralInstanceBuilder(std::any literal) : literal_(std::move(literal)) {}
    std::any Build(BuildContext&) override { return literal_; }

private:
    std::any literal_;
};

template <class T>
class FuncInstanceBuilder final : public IInstanceBuilder {
public:
    explicit FuncInstanceBuilder(std::function<std::shared_ptr<T>(BuildContext&)> func) : func_(std::move(func)) {}
    explicit FuncInstanceBuilder(std::function<std::shared_ptr<T>()> func)
        : func_([f = std::move(func)](BuildContext&) { return f(); }) {}
    std::any Build(BuildContext& context) override { return std::any(func_(context)); }

private:
    std::function<std::shared_ptr<T>(BuildContext&)> func_;
};

// Resolves the registration of T with a name, in the same context.
template <class T>
class NamedReferencedInstanceBuilder final : public IInstanceBuilder {
public:
    explicit NamedReferencedInstanceBuilder(std::string name) : name_(std::move(name)) {}
    std::any Build(BuildContext& context) override { return context.GetInstance(TypeKey::Of<T>(), name_); }

private:
    std::string name_;
};

// A function that resolves the default T, anew on each call, in the context that built it.
template <class T>
class LazyInstanceBuilder final : public IInstanceBuilder {
public:
    std::any Build(BuildContext& context) override {
        return std::any(std::make_shared<Func<T>>(
            [c = context.shared_from_this()] { return detail::Cast<T>(c->GetInstance(TypeKey::Of<T>())); }));
    }
};

template <class T>
class NamedLazyInstanceBuilder final : public IInstanceBuilder {
public:
    std::any Build(BuildContext& context) override {
        return std::any(std::make_shared<NamedFunc<T>>([c = context.shared_from_this()](const std::string& name) {
            return detail::Cast<T>(c->GetInstance(TypeKey::Of<T>(), name));
        }));
    }
};

// Every instance of T, resolved in the same context.
template <class T>
class ListInstanceBuilder final : public IInstanceBuilder {
public:
    std::any Build(BuildContext& context) override {
        auto all = std::make_shared<List<T>>();
        for (const std::any& value : context.GetAllInstances(TypeKey::Of<T>())) all->push_back(detail::Cast<T>(value));
        return std::any(all);
    }
};

namespace detail {

template <class Tuple, std::size_t... I>
constexpr std::size_t FewestParameters(std::index_sequence<I...>) {
    constexpr std::size_t arities[] = {std::tuple_element_t<I, Tuple>::Arity...};
    std::size_t best = 0;
    for (std::size_t i = 1; i < sizeof...(I); ++i)
        if (arities[i] < arities[best]) best = i;
    return best;
}

template <class A>
std::shared_ptr<A> Argument(BuildContext& context, const ArgumentFunctions& arguments,
                            const Collections::CacheKey& key) {
    if (arguments.ContainsStoredKey(key)) return Cast<A>(arguments[key](context));
    return Cast<A>(context.GetArgument(TypeKey::Of<A>(), *key.Name()));
}

template <class C, class... A, std::size_t... I>
std::shared_ptr<C> Construct([[maybe_unused]] const Ctor<A...>& ctor, [[maybe_unused]] BuildContext& context,
                             [[maybe_unused]] const ArgumentFunctions& arguments, std::index_sequence<I...>) {
    // The keys are made once per class.
    [[maybe_unused]] static const std::array<Collections::CacheKey, sizeof...(A)> keys{
        Collections::CacheKey::For<A>(std::string(ctor.Names[I]))...};
    // Braces: the arguments resolve in declaration order.
    std::tuple<std::shared_ptr<A>...> values{Argument<A>(context, arguments, keys[I])...};
    return std::apply([](auto&&... v) { return std::make_shared<C>(std::move(v)...); }, std::move(values));
}

// Constructor wiring: the public constructor with the fewest parameters,
// the first listed among equals.
template <class C>
std::shared_ptr<C> Wire(BuildContext& context, const ArgumentFunctions& arguments) {
    static constexpr auto constructors = ConstructorsOf<C>::Get();
    using Tuple = std::remove_cv_t<decltype(constructors)>;
    if constexpr (std::tuple_size_v<Tuple> == 0) {
        throw ArgumentException(
            fmt::format("Unable to find a sutiable constructor for Type {}.", TypeKey::Of<C>().Name()));
    } else {
        constexpr std::size_t best = FewestParameters<Tuple>(std::make_index_sequence<std::tuple_size_v<Tuple>>{});
        const auto& ctor = std::get<best>(constructors);
        using Chosen = std::remove_cvref_t<decltype(ctor)>;
        return Construct<C>(ctor, context, arguments, std::make_index_sequence<Chosen::Arity>{});
    }
}

}  // namespace detail

template <class A>
class ConfigureArgumentExpression;

template <class I, class C>
class ConfiguredInstanceBuilder : public IInstanceBuilder {
public:
    using Construction = std::function<std::shared_ptr<C>(BuildContext&)>;
    using Caching = std::function<std::shared_ptr<C>(BuildContext&, const Construction&)>;
    using Creation = std::function<std::shared_ptr<I>(BuildContext&, std::shared_ptr<C>)>;

    // Without a construction function, C is built through its constructor.
    explicit ConfiguredInstanceBuilder(Construction construction = {}) : name_(UniqueName()) {
        if (construction)
            construction_ = std::move(construction);
        else
            construction_ = [this](BuildContext& context) { return detail::Wire<C>(context, arguments_); };
    }

    // A builder that stores itself in the entry, under its name as it is
    // when the step runs.
    static std::shared_ptr<ConfiguredInstanceBuilder> Create(CompileActions& compileActions,
                                                             Construction construction = {}) {
        auto builder = std::make_shared<ConfiguredInstanceBuilder>(std::move(construction));
        compileActions.push_back([builder](InstanceFactory& entry) { entry.Set(builder->name_, builder); });
        return builder;
    }

    std::any Build(BuildContext& context) override {
        std::shared_ptr<C> instance = caching_(context, construction_);
        return std::any(onCreation_(context, std::move(instance)));
    }

    const std::string& Name() const { return name_; }

    ConfiguredInstanceBuilder& Named(std::string name) {
        name_ = std::move(name);
        return *this;
    }

    // Built once, also when first asked for from several threads at once; a
    // failed or null construction stores nothing.
    ConfiguredInstanceBuilder& Singleton() {
        caching_ = [this](BuildContext& context, const Construction& construct) {
            std::lock_guard lock(singletonMutex_);
            if (instance_) return instance_;
            auto made = construct(context);
            if (made) instance_ = made;
            return made;
        };
        return *this;
    }

    // Replaces the post-processing: a function of (context, instance) or of
    // the instance returning an I, or an action on them.
    template <class F>
    ConfiguredInstanceBuilder& OnCreation(F f) {
        if constexpr (std::is_invocable_v<F&, BuildContext&, std::shared_ptr<C>>) {
            using R = std::invoke_result_t<F&, BuildContext&, std::shared_ptr<C>>;
            if constexpr (std::is_void_v<R>)
                onCreation_ = [f](BuildContext& context, std::shared_ptr<C> c) -> std::shared_ptr<I> {
                    f(context, c);
                    return c;
                };
            else
                onCreation_ = [f](BuildContext& context, std::shared_ptr<C> c) -> std::shared_ptr<I> {
                    return f(context, std::move(c));
                };
        } else {
            static_assert(std::is_invocable_v<F&, std::shared_ptr<C>>, "OnCreation takes the new instance");
            using R = std::invoke_result_t<F&, std::shared_ptr<C>>;
            if constexpr (std::is_void_v<R>)
                onCreation_ = [f](BuildContext&, std::shared_ptr<C> c) -> std::shared_ptr<I> {
                    f(c);
                    return c;
                };
            else
                onCreation_ = [f](BuildContext&, std::shared_ptr<C> c) -> std::shared_ptr<I> {
                    return f(std::move(c));
                };
        }
        return *this;
    }

    // Wraps the instance in the registration of I named `name`, which
    // receives it through its parameters of type I.
    ConfiguredInstanceBuilder& DecorateWith(std::string name) {
        Decorate([name = std::move(name)](BuildContext& context) {
            return detail::Cast<I>(context.GetInstance(TypeKey::Of<I>(), name));
        });
        return *this;
    }
    template <class D>
    ConfiguredInstanceBuilder& DecorateWith() {
        Decorate([](BuildContext& context) -> std::shared_ptr<I> {
            return detail::Cast<D>(context.GetInstance(TypeKey::Of<D>()));
        });
        return *this;
    }

    // Says how the constructor parameter of type A named `name` is supplied.
    template <class A, class F>
    ConfiguredInstanceBuilder& Ctor(const std::string& name, F action) {
        auto expression = std::make_shared<ConfigureArgumentExpression<A>>();
        action(*expression);
        arguments_.Set(Collections::CacheKey::For<A>(name),
                       [expression](BuildContext& context) { return expression->Build(context); });
        return *this;
    }

private:
    void Decorate(std::function<std::shared_ptr<I>(BuildContext&)> decorator) {
        onCreation_ = [previous = onCreation_, decorator](BuildContext& context, std::shared_ptr<C> c) {
            std::shared_ptr<I> inner = previous(context, std::move(c));
            context.With(TypeKey::Of<I>(), std::any(inner));
            return decorator(context);
        };
    }

    std::string name_;
    Construction construction_;
    Caching caching_ = [](BuildContext& context, const Construction& construct) { return construct(context); };
    Creation onCreation_ = [](BuildContext&, std::shared_ptr<C> c) -> std::shared_ptr<I> { return c; };
    ArgumentFunctions arguments_;
    std::mutex singletonMutex_;
    std::shared_ptr<C> instance_;
};

// Every builder the registration language makes wires through the prepared
// constructor of its class, as ConfiguredInstanceBuilder does.
template <class I, class C>
using ConfiguredExpressionInstanceBuilder = ConfiguredInstanceBuilder<I, C>;

namespace detail {

// The construction function a Use or Add form stands for: a literal, a
// function of the context or a function without arguments.
template <class C>
std::function<std::shared_ptr<C>(BuildContext&)> ConstructionOf() {
    return {};
}
template <class C, class F>
std::function<std::shared_ptr<C>(BuildContext&)> ConstructionOf(F&& f) {
    using D = std::decay_t<F>;
    if constexpr (std::is_convertible_v<D, std::shared_ptr<C>>) {
        return [literal = std::shared_ptr<C>(std::forward<F>(f))](BuildContext&) { return literal; };
    } else if constexpr (std::is_invocable_v<D&, BuildContext&>) {
        return [g = D(std::forward<F>(f))](BuildContext& context) -> std::shared_ptr<C> { return g(context); };
    } else {
        static_assert(std::is_invocable_v<D&>, "a literal, a function of the context or a function without arguments");
        return [g = D(std::forward<F>(f))](BuildContext&) -> std::shared_ptr<C> { return g(); };
    }
}

template <class T>
std::shared_ptr<IInstanceBuilder> AutomaticBuilder() {
    if constexpr (requires { typename FuncResult<T>::Type; })
        return std::make_shared<LazyInstanceBuilder<typename FuncResult<T>::Type>>();
    else if constexpr (requires { typename NamedFuncResult<T>::Type; })
        return std::make_shared<NamedLazyInstanceBuilder<typename NamedFuncResult<T>::Type>>();
    else if constexpr (requires { typename ListElement<T>::Type; })
        return std::make_shared<ListInstanceBuilder<typename ListElement<T>::Type>>();
    else
        return std::make_shared<ConfiguredInstanceBuilder<T, T>>();
}

}  // namespace detail

// How one constructor argument is supplied; the builders it makes are not
// registered in the model.
template <class A>
class ConfigureArgumentExpression final : public IInstanceBuilder {
public:
    // Constructs C, calls a function, or hands out a literal as is (no builder steps).
    template <class C, class... F>
    requires(sizeof...(F) <= 1) decltype(auto) Use(F&&... f) {
        if constexpr ((std::is_convertible_v<std::decay_t<F>, std::shared_ptr<C>> && ...) && sizeof...(F) == 1) {
            auto builder = std::make_shared<LiteralInstanceBuilder>(std::any(std::shared_ptr<A>(f...)));
            builder_ = builder;
            return static_cast<LiteralInstanceBuilder&>(*builder);
        } else {
            auto builder =
                std::make_shared<ConfiguredInstanceBuilder<A, C>>(detail::ConstructionOf<C>(std::forward<F>(f)...));
            builder_ = builder;
            return static_cast<ConfiguredInstanceBuilder<A, C>&>(*builder);
        }
    }
    void Use(std::string name) { builder_ = std::make_shared<NamedReferencedInstanceBuilder<A>>(std::move(name)); }

    std::any Build(BuildContext& context) override {
        if (!builder_)
            throw InvalidOperationException(
                fmt::format("No value is configured for an argument of type {}", TypeKey::Of<A>().Name()));
        return builder_->Build(context);
    }

private:
    std::shared_ptr<IInstanceBuilder> builder_;
};

}  // namespace Varnok::IocContainer
