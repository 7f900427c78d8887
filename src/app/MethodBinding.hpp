#pragma once
// The bindings the module table's rows name. A bound member takes the
// method's arguments in the row's order (a text as std::optional<std::string>,
// an integer as std::int32_t) and, for a promise method, last, its promise:
// the pointer, or the promise itself for a member that settles it before it
// returns.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <typeinfo>
#include <utility>
#include <vector>

#include "app/ModuleTable.hpp"
#include "app/host/ModuleBuilder.hpp"
#include "app/modules/DeviceCommandModule.hpp"
#include "app/modules/ReactPromise.hpp"

namespace Varnok::Ostrel {

namespace BindingDetail {

template <class M>
struct MemberOf;
template <class C, class... P>
struct MemberOf<void (C::*)(P...)> {
    using Class = C;
    using Parameters = std::tuple<P...>;
    static constexpr std::size_t Count = sizeof...(P);
};

template <class P>
constexpr bool IsPromise = std::is_same_v<std::remove_cvref_t<P>, Host::PromisePtr> ||
                           std::is_same_v<std::remove_cvref_t<P>, Modules::ReactPromise>;

template <class P>
decltype(auto) Value(const Host::Arguments& args, std::size_t index, Host::PromisePtr& promise) {
    using T = std::remove_cvref_t<P>;
    if constexpr (std::is_same_v<T, Host::PromisePtr>) {
        return Host::PromisePtr(std::move(promise));
    } else if constexpr (std::is_same_v<T, Modules::ReactPromise>) {
        return static_cast<Modules::ReactPromise&>(*promise);
    } else if constexpr (std::is_same_v<T, std::optional<std::string>>) {
        return static_cast<const std::optional<std::string>&>(args.at(index).Text);
    } else {
        static_assert(std::is_same_v<T, std::int32_t>, "a bound member takes texts, integers and its promise");
        return args.at(index).Integer;
    }
}

template <auto Member, class C, std::size_t... I>
void Call(C& module, const Host::Arguments& args, Host::PromisePtr& promise, std::index_sequence<I...>) {
    using Parameters = typename MemberOf<decltype(Member)>::Parameters;
    (module.*Member)(Value<std::tuple_element_t<I, Parameters>>(args, I, promise)...);
}

// The argument types the member reads, then whether it takes a promise.
template <auto Member, std::size_t... I>
std::vector<ArgumentType> ArgumentsOf(bool& promise, std::index_sequence<I...>) {
    using Parameters = typename MemberOf<decltype(Member)>::Parameters;
    std::vector<ArgumentType> types;
    (
        [&] {
            using P = std::tuple_element_t<I, Parameters>;
            if constexpr (IsPromise<P>) {
                promise = true;
            } else {
                types.push_back(std::is_same_v<std::remove_cvref_t<P>, std::int32_t> ? ArgumentType::Integer
                                                                                     : ArgumentType::Text);
            }
        }(),
        ...);
    return types;
}

// Throws unless the member reads the row's arguments and answers its kind.
void CheckSignature(const MethodSpec& method, const std::vector<ArgumentType>& arguments, bool promise);

template <auto Member>
void Check(const MethodSpec& method) {
    bool promise = false;
    const auto arguments = ArgumentsOf<Member>(promise, std::make_index_sequence<MemberOf<decltype(Member)>::Count>{});
    CheckSignature(method, arguments, promise);
}

void AddMethods(Host::ModuleBuilder& builder, const ModuleSpec& row, const std::type_info& type, void* module);

// The call's first text, for a command that takes one.
Commands::CommandArguments CallText(const Host::Arguments& args);

}  // namespace BindingDetail

// The method calls `Member` on the module object.
template <auto Member>
MethodBinding Bind() {
    using Of = BindingDetail::MemberOf<decltype(Member)>;
    using C = typename Of::Class;
    return {&typeid(C), [](Host::ModuleBuilder& builder, void* module, const MethodSpec& method) {
                BindingDetail::Check<Member>(method);
                builder.AddMethod(
                    method.Name, method.Kind,
                    [self = static_cast<C*>(module)](const Host::Arguments& args, Host::PromisePtr promise) {
                        BindingDetail::Call<Member>(*self, args, promise, std::make_index_sequence<Of::Count>{});
                    });
            }};
}

// The method hands its call to the module's `Queue()` and runs `Member` there
// on an object of its own: neither the method nor its work holds the module.
template <auto Member>
MethodBinding BindQueued() {
    using Of = BindingDetail::MemberOf<decltype(Member)>;
    using C = typename Of::Class;
    return {&typeid(C), [](Host::ModuleBuilder& builder, void* module, const MethodSpec& method) {
                BindingDetail::Check<Member>(method);
                builder.AddMethod(
                    method.Name, method.Kind,
                    [queue = static_cast<C*>(module)->Queue()](const Host::Arguments& args, Host::PromisePtr promise) {
                        queue([args, promise]() mutable {
                            C work;
                            BindingDetail::Call<Member>(work, args, promise, std::make_index_sequence<Of::Count>{});
                        });
                    });
            }};
}

// The method runs the device command of its row's operation through the
// module's `Commands()`, with its channel opened as `Use` says and its answer
// written in `Form`; `Read(args, module)` gives the command what the call
// asks (none: the call's first text). A method whose operation has no runner
// is left out.
template <class C, Modules::ChannelUse Use = Modules::ChannelUse::AtCall,
          Modules::AnswerForm Form = Modules::AnswerForm::Own, auto Read = nullptr>
MethodBinding BindCommand() {
    return {&typeid(C), [](Host::ModuleBuilder& builder, void* module, const MethodSpec& method) {
                auto* self = static_cast<C*>(module);
                const Modules::DeviceCommands& commands = self->Commands();
                std::string operation(method.Operation);
                auto runner = commands.Runner(operation, Form);
                if (!runner) return;
                builder.AddMethod(method.Name, method.Kind,
                                  [self, &commands, operation = std::move(operation), runner = std::move(*runner)](
                                      const Host::Arguments& args, Host::PromisePtr promise) {
                                      commands.Run(
                                          operation, Use, runner,
                                          [self, args] {
                                              if constexpr (std::is_same_v<decltype(Read), std::nullptr_t>) {
                                                  static_cast<void>(self);
                                                  return BindingDetail::CallText(args);
                                              } else {
                                                  return Read(args, *self);
                                              }
                                          },
                                          std::move(promise));
                                  });
            }};
}

// An event emitter's hook ("removeListeners", "addListener") of a module
// whose events the host delivers to every listener: nothing to do.
MethodBinding ListenerHook();

// Registers every method of the module's row against `module`; a method
// with no binding, or one bound to another class, throws.
template <class C>
void AddTableMethods(Host::ModuleBuilder& builder, const ModuleSpec& row, C& module) {
    BindingDetail::AddMethods(builder, row, typeid(C), &module);
}

}  // namespace Varnok::Ostrel
