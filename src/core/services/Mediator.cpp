/*
 * Delivers a message in two passes: it first collects the callbacks whose type the message
 * converts to, each with its converted argument, then calls them.
 */
#include "core/services/Mediator.hpp"

#include <vector>

namespace Varnok::Services {

void Mediator::PublishMessage(const Message& message) {
    std::vector<std::pair<std::shared_ptr<ICallback>, std::any>> snapshot;
    for (const auto& [type, list] : callbacks_) {
        const auto view = views_.find(type);
        if (view == views_.end() || !list) continue;
        const std::optional<std::any> argument = view->second(message);
        if (!argument) continue;
        for (const auto& callback : *list) snapshot.emplace_back(callback, *argument);
    }
    // Runs after the walk over callbacks_ has ended, so a callback may subscribe or unsubscribe;
    // the change counts from the next message. A callback that throws keeps the remaining ones
    // from being called.
    for (const auto& [callback, argument] : snapshot) callback->Call(argument);
}

void Mediator::SubscribeCallback(std::type_index type, View view, std::shared_ptr<ICallback> callback) {
    views_.emplace(type, view);
    callbacks_.AddValue(type, std::move(callback));
}

void Mediator::UnsubscribeCallback(std::type_index type, std::shared_ptr<ICallback> callback) {
    callbacks_.RemoveValue(type, callback);
}

}  // namespace Varnok::Services
