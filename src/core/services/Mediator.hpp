#pragma once
// An in-process publish/subscribe hub keyed by message type: an action
// subscribed for a type receives every published message of that type, of
// a type derived from it, or implementing it when it is an interface. The
// static type the message is published as decides, as a cast would.
//
// Messages travel as shared pointers to const; a subscriber of a base type
// receives the same object as that base. No lock: subscribe before
// publishing starts, or on the publishing thread.
#include <any>
#include <functional>
#include <future>
#include <memory>
#include <optional>
#include <typeindex>
#include <unordered_map>

#include "core/ActionReference.hpp"
#include "core/IDisposable.hpp"
#include "core/collections/MultiDictionary.hpp"

namespace Varnok::Services {

template <class T>
using MessageAction = Action<std::shared_ptr<const T>>;

class IMediator {
public:
    virtual ~IMediator() = default;

    template <class T>
    void Publish(std::shared_ptr<const T> message) {
        const T* raw = message.get();
        PublishMessage(Message{[raw] { throw raw; }, std::move(message)});
    }
    template <class T>
    void Publish(std::shared_ptr<T> message) {
        Publish(std::shared_ptr<const T>(std::move(message)));
    }
    // Subscribing one action twice delivers each message to it twice.
    template <class T>
    void Subscribe(MessageAction<T> callback) {
        SubscribeCallback(typeid(T), &ViewAs<T>,
                          std::make_shared<ActionReference<std::shared_ptr<const T>>>(std::move(callback)));
    }
    // Removes one subscription of an equal action (the same Action object or a copy of it).
    template <class T>
    void Unsubscribe(MessageAction<T> callback) {
        UnsubscribeCallback(typeid(T),
                            std::make_shared<ActionReference<std::shared_ptr<const T>>>(std::move(callback)));
    }

protected:
    struct Message {
        // Throws the message's pointer at its published type, so a catch can
        // tell whether it converts to a subscribed type.
        std::function<void()> thrower;
        std::shared_ptr<const void> owner;
    };
    // The message as a shared pointer to T, when its type converts to T.
    using View = std::optional<std::any> (*)(const Message&);

    virtual void PublishMessage(const Message& message) = 0;
    virtual void SubscribeCallback(std::type_index type, View view, std::shared_ptr<ICallback> callback) = 0;
    virtual void UnsubscribeCallback(std::type_index type, std::shared_ptr<ICallback> callback) = 0;

private:
    template <class T>
    static std::optional<std::any> ViewAs(const Message& message) {
        try {
            message.thrower();
        } catch (const T* converted) {
            return std::any(std::shared_ptr<const T>(message.owner, converted));
        } catch (...) {
        }
        return std::nullopt;
    }
};

class Mediator final : public IMediator {
public:
    Mediator() = default;

protected:
    void PublishMessage(const Message& message) override;
    void SubscribeCallback(std::type_index type, View view, std::shared_ptr<ICallback> callback) override;
    void UnsubscribeCallback(std::type_index type, std::shared_ptr<ICallback> callback) override;

private:
    Collections::MultiDictionary<std::type_index, std::shared_ptr<ICallback>> callbacks_;
    std::unordered_map<std::type_index, View> views_;
};

namespace MediatorExtensions {

// Publishes on another thread; the future ends with the publication (or its error).
template <class T>
std::future<void> PublishAsync(IMediator& mediator, std::shared_ptr<const T> message) {
    return std::async(std::launch::async, [&mediator, message = std::move(message)] { mediator.Publish(message); });
}

}  // namespace MediatorExtensions

namespace Model {

// A component a host runs; it has no members of its own.
class IHostedComponent : public IDisposable {};

struct AddHostedComponent {
    explicit AddHostedComponent(std::shared_ptr<IHostedComponent> component) : Component(std::move(component)) {}
    std::shared_ptr<IHostedComponent> Component;
};

struct RemoveHostedComponent {
    explicit RemoveHostedComponent(std::shared_ptr<IHostedComponent> component) : Component(std::move(component)) {}
    std::shared_ptr<IHostedComponent> Component;
};

}  // namespace Model

}  // namespace Varnok::Services
