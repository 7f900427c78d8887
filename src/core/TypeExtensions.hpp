#pragma once
// Type tests over run-time type descriptions, as the dependency-injection
// container keys its registrations. They work on any type description that
// offers what the platform's does: equality, the base type, the generic
// definition of a constructed generic type, assignability, and the
// description of a compile-time type (Type::Of<T>()).
#include <concepts>
#include <optional>
#include <vector>

namespace Varnok::TypeExtensions {

template <class Type>
concept RuntimeType = std::equality_comparable<Type> && requires(const Type& type) {
    { type.BaseType() } -> std::convertible_to<std::optional<Type>>;
    { type.IsGenericType() } -> std::convertible_to<bool>;
    { type.GetGenericTypeDefinition() } -> std::convertible_to<Type>;
    { type.IsAssignableTo(type) } -> std::convertible_to<bool>;
};

// Whether a value of `type` can be used as a T: the same type, a derived
// type or an implementation of the interface T.
template <class T, RuntimeType Type>
bool CanBeCastTo(const Type& type) {
    return type.IsAssignableTo(Type::template Of<T>());
}

// Whether `type` is a generic type whose open generic definition is `target`.
template <RuntimeType Type>
bool Closes(const Type& type, const Type& target) {
    return type.IsGenericType() && type.GetGenericTypeDefinition() == target;
}

namespace Detail {
template <RuntimeType Type>
void AggerateBaseTypes(const Type& type, std::vector<Type>& types) {
    types.push_back(type);
    if (std::optional<Type> base = type.BaseType()) AggerateBaseTypes(*base, types);
}
}  // namespace Detail

// `type`, its base type, that type's base and so on up to the root type.
template <RuntimeType Type>
std::vector<Type> GetBaseTypes(const Type& type) {
    std::vector<Type> types;
    Detail::AggerateBaseTypes(type, types);
    return types;
}

}  // namespace Varnok::TypeExtensions
