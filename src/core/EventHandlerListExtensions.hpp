#pragma once
// A keyed list of event handlers, and raising the event of one key either on
// the caller's thread or on a background thread.
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <type_traits>
#include <typeindex>
#include <unordered_map>
#include <utility>

#include "core/Event.hpp"
#include "core/Exceptions.hpp"

namespace Varnok {

// The arguments of a plain event, which carries nothing but its sender.
struct EmptyEventArgs {};

// The handlers of one key share one argument type.
class EventHandlerList {
public:
    using Key = const void*;
    template <class TArgs = EmptyEventArgs>
    using Handler = std::function<void(void* sender, const TArgs& args)>;
    template <class TArgs = EmptyEventArgs>
    using HandlerEvent = Event<void*, const TArgs&>;
    using Token = std::uint64_t;

    // Fails with an argument error when the key already holds handlers of another argument type.
    template <class TArgs = EmptyEventArgs>
    Token AddHandler(Key key, std::type_identity_t<Handler<TArgs>> handler) {
        std::lock_guard<std::mutex> guard(mutex_);
        auto [entry, added] = entries_.try_emplace(key, Entry{typeid(TArgs), nullptr});
        if (added) {
            entry->second.Handlers = std::make_shared<HandlerEvent<TArgs>>();
        } else if (entry->second.Args != std::type_index(typeid(TArgs))) {
            throw ArgumentException("Delegates must be of the same type.", "handler");
        }
        return std::static_pointer_cast<HandlerEvent<TArgs>>(entry->second.Handlers)->Add(std::move(handler));
    }

    template <class TArgs = EmptyEventArgs>
    void RemoveHandler(Key key, Token token) {
        if (auto handlers = Find<TArgs>(key)) handlers->Remove(token);
    }

    // The handlers under `key`, or null when there are none of that argument type.
    template <class TArgs = EmptyEventArgs>
    std::shared_ptr<HandlerEvent<TArgs>> Find(Key key) const {
        std::lock_guard<std::mutex> guard(mutex_);
        auto entry = entries_.find(key);
        if (entry == entries_.end() || entry->second.Args != std::type_index(typeid(TArgs))) return nullptr;
        return std::static_pointer_cast<HandlerEvent<TArgs>>(entry->second.Handlers);
    }

private:
    struct Entry {
        std::type_index Args;
        std::shared_ptr<void> Handlers;
    };
    mutable std::mutex mutex_;
    std::unordered_map<Key, Entry> entries_;
};

}  // namespace Varnok

namespace Varnok::EventHandlerListExtensions {

// Runs the handlers under `eventKey` with `sender` and `args`; nothing when there are none.
template <class TArgs = EmptyEventArgs>
void CallEvent(const EventHandlerList& events, EventHandlerList::Key eventKey, void* sender, const TArgs& args = {}) {
    if (auto handlers = events.Find<TArgs>(eventKey)) handlers->Invoke(sender, args);
}

// Hands the same call to a background thread and returns at once. The caller
// learns nothing of the outcome: a handler's error is dropped there. The
// arguments are copied, and the call shares ownership of `sender` until it
// has run, so no handler sees a sender that is gone; a raw pointer, which
// could not promise that, is not accepted.
template <class TArgs = EmptyEventArgs>
void CallThreadedEvent(const EventHandlerList& events, EventHandlerList::Key eventKey, std::shared_ptr<void> sender,
                       const TArgs& args = {}) {
    auto handlers = events.Find<TArgs>(eventKey);
    if (!handlers) return;
    std::thread([handlers = std::move(handlers), sender = std::move(sender), args]() noexcept {
        try {
            handlers->Invoke(sender.get(), args);
        } catch (...) {
            // Nobody is waiting for the outcome.
        }
    }).detach();
}

}  // namespace Varnok::EventHandlerListExtensions
