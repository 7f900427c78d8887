#pragma once
// Callback references over an action of one argument type T.
//
// An Action has an identity so that two references to "the same function
// bound to the same target" compare equal, as unsubscribing needs: a free
// function is identified by its address, Action::Bind(target, &C::Method) by
// the target and the member, and any other callable by the Action it was
// first wrapped in (copies of that Action are equal, a second wrapping of the
// same lambda is not).
#include <any>
#include <array>
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <optional>
#include <string_view>
#include <type_traits>
#include <typeinfo>
#include <utility>

#include "core/Exceptions.hpp"
#include "core/ICallback.hpp"

namespace Varnok {

template <class T>
class Action {
public:
    Action() = default;
    Action(std::nullptr_t) {}

    template <class F>
    requires(!std::same_as<std::remove_cvref_t<F>, Action> && !std::same_as<std::remove_cvref_t<F>, std::nullptr_t> &&
             std::invocable<F&, const T&>) Action(F f) {
        using Plain = std::decay_t<F>;
        if constexpr (std::is_pointer_v<Plain> && std::is_function_v<std::remove_pointer_t<Plain>>) {
            static_assert(sizeof f <= MethodBytes);
            if (f == nullptr) return;
            function_ = f;
            kind_ = Kind::Function;
            std::memcpy(method_.data(), &f, sizeof f);
        } else {
            function_ = std::move(f);
            kind_ = Kind::Callable;
            token_ = std::make_shared<char>();
            target_ = token_.get();
        }
    }

    // A member function of target; target must outlive the action.
    template <class Target, class M, class C>
    requires(std::is_member_function_pointer_v<M C::*>&& std::is_base_of_v<C, std::remove_cv_t<Target>>) static Action
        Bind(Target* target, M C::*method) {
        static_assert(sizeof method <= MethodBytes, "member pointer larger than expected");
        Action action;
        action.function_ = [target, method](const T& argument) { std::invoke(method, target, argument); };
        action.kind_ = Kind::Member;
        action.target_ = target;
        action.type_ = &typeid(M C::*);
        std::memcpy(action.method_.data(), &method, sizeof method);
        return action;
    }

    explicit operator bool() const { return static_cast<bool>(function_); }
    void operator()(const T& argument) const { function_(argument); }

    bool operator==(const Action& other) const {
        return kind_ == other.kind_ && target_ == other.target_ && method_ == other.method_ &&
               (type_ == other.type_ || (type_ != nullptr && other.type_ != nullptr && *type_ == *other.type_));
    }

    std::size_t Hash() const {
        std::size_t h = std::hash<const void*>()(target_) ^ static_cast<std::size_t>(kind_);
        for (const std::byte b : method_) h = h * 131 + static_cast<std::size_t>(b);
        return h;
    }

private:
    static constexpr std::size_t MethodBytes = 2 * sizeof(void*);
    enum class Kind { Unset, Function, Member, Callable };

    std::function<void(const T&)> function_;
    Kind kind_ = Kind::Unset;
    const void* target_ = nullptr;
    std::array<std::byte, MethodBytes> method_{};
    const std::type_info* type_ = nullptr;
    std::shared_ptr<char> token_;
};

namespace detail {

template <class T>
struct IsNullableArgument : std::bool_constant<std::is_pointer_v<T>> {};
template <class U>
struct IsNullableArgument<std::shared_ptr<U>> : std::true_type {};
template <class U>
struct IsNullableArgument<std::optional<U>> : std::true_type {};

}  // namespace detail

template <class T>
class ActionReference : public virtual ICallback {
public:
    // The wrapped action; may be unset.
    Action<T> Value;

    ActionReference() = default;
    explicit ActionReference(Action<T> value) : Value(std::move(value)) {}

    bool IsStale() override { return false; }

    // Runs the action whether or not the reference is stale. The argument
    // must hold a T; an empty one passes as null to a pointer or optional T.
    void Call(const std::any& argument) final {
        if (const T* value = std::any_cast<T>(&argument)) {
            Invoke(*value);
            return;
        }
        if constexpr (detail::IsNullableArgument<T>::value) {
            if (!argument.has_value() || argument.type() == typeid(std::nullptr_t)) {
                Invoke(T{});
                return;
            }
        }
        throw InvalidCastException();
    }

    // Equal to a reference of exactly the same class wrapping an equal action.
    bool Equals(const ICallback& other) const override {
        if (this == &other) return true;
        if (typeid(*this) != typeid(other)) return false;
        return Value == dynamic_cast<const ActionReference&>(other).Value;
    }
    std::size_t GetHashCode() const override { return Value.Hash(); }

private:
    void Invoke(const T& value) {
        if (!Value) throw InvalidOperationException("The callback reference has no action set.");
        Value(value);
    }
};

// A reference carrying a priority; no dispatcher orders by it. Equality
// ignores the priority, as it compares class and action only.
template <class T>
class PriorityActionReference : public ActionReference<T>, public IPriorityCallback {
public:
    PriorityActionReference(Action<T> value, std::int32_t priority)
        : ActionReference<T>(std::move(value)), priority_(priority) {}

    std::int32_t Priority() const override { return priority_; }

private:
    std::int32_t priority_;
};

}  // namespace Varnok
