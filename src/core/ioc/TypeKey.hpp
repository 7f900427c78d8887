#pragma once
// Run-time type keys of the container without run-time reflection: a key is
// made from a compile-time type (TypeKey::Of<T>()) and carries what the
// container needs of it: equality, the short name for messages and how to
// build the type when nobody registered it. Instances travel as std::any
// holding a std::shared_ptr<T> of the requested type T.
//
// A class tells the container its public constructors once, beside the class:
//   static constexpr auto IocConstructors =
//       Ioc::Constructors(Ioc::Ctor<>{}, Ioc::Ctor<ILog>{{"log"}});
// (each parameter is received as std::shared_ptr<A>). A class without one is
// built through its parameterless constructor when it has one; a class in a
// file of its own specialises ConstructorsOf in ServiceConstructors.hpp.
#include <array>
#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <typeindex>
#include <typeinfo>
#include <vector>

namespace Varnok::IocContainer {

class IInstanceBuilder;

// A function without parameters resolving T; a function resolving T by name;
// every registration of T. Asked for unregistered, the container answers them
// with a resolver or the list of all instances.
template <class T>
using Func = std::function<std::shared_ptr<T>()>;
template <class T>
using NamedFunc = std::function<std::shared_ptr<T>(const std::string&)>;
template <class T>
using List = std::vector<std::shared_ptr<T>>;

namespace detail {
template <class T>
std::shared_ptr<IInstanceBuilder> AutomaticBuilder();
// The type's own name without namespaces: "ILog", "function<...>".
std::string ShortTypeName(const std::type_info& type);
}  // namespace detail

class TypeKey {
public:
    template <class T>
    static TypeKey Of() {
        static const Info info{std::type_index(typeid(T)), detail::ShortTypeName(typeid(T)),
                               &detail::AutomaticBuilder<T>};
        return TypeKey(&info);
    }

    std::type_index Index() const { return info_->Index; }
    const std::string& Name() const { return info_->Name; }
    // The builder for a type that no configuration gave a default.
    std::shared_ptr<IInstanceBuilder> MakeAutomaticBuilder() const { return info_->Automatic(); }

    bool operator==(const TypeKey& other) const { return info_->Index == other.info_->Index; }

private:
    struct Info {
        std::type_index Index;
        std::string Name;
        std::shared_ptr<IInstanceBuilder> (*Automatic)();
    };
    explicit TypeKey(const Info* info) : info_(info) {}
    const Info* info_;
};

// One public constructor: its parameter types and names, in declaration order.
template <class... A>
struct Ctor {
    static constexpr std::size_t Arity = sizeof...(A);
    std::array<std::string_view, sizeof...(A)> Names{};
};

template <class... C>
constexpr std::tuple<C...> Constructors(C... constructors) {
    return std::tuple<C...>(constructors...);
}

template <class C>
struct ConstructorsOf {
    static constexpr auto Get() {
        if constexpr (requires { C::IocConstructors; })
            return C::IocConstructors;
        else if constexpr (std::is_default_constructible_v<C> && !std::is_abstract_v<C>)
            return std::tuple<Ctor<>>{};
        else
            return std::tuple<>{};
    }
};

namespace detail {
template <class T>
struct FuncResult {};
template <class X>
struct FuncResult<std::function<std::shared_ptr<X>()>> {
    using Type = X;
};
template <class T>
struct NamedFuncResult {};
template <class X>
struct NamedFuncResult<std::function<std::shared_ptr<X>(const std::string&)>> {
    using Type = X;
};
template <class T>
struct ListElement {};
template <class X>
struct ListElement<std::vector<std::shared_ptr<X>>> {
    using Type = X;
};
}  // namespace detail

}  // namespace Varnok::IocContainer

template <>
struct std::hash<Varnok::IocContainer::TypeKey> {
    std::size_t operator()(const Varnok::IocContainer::TypeKey& key) const noexcept {
        return std::hash<std::type_index>{}(key.Index());
    }
};
