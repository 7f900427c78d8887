#pragma once
// The elements of a list of shared objects that are of one kind, by a checked
// cast (a model list holds the models of many keys side by side).
#include <memory>
#include <utility>
#include <vector>

namespace Varnok::Collections {

// The first element that is a T, in the list's order; null without one.
template <class T, class List>
std::shared_ptr<T> FirstOfType(const List& items) {
    for (const auto& item : items)
        if (auto typed = std::dynamic_pointer_cast<T>(item)) return typed;
    return nullptr;
}

// Every element that is a T, in the list's order.
template <class T, class List>
std::vector<std::shared_ptr<T>> AllOfType(const List& items) {
    std::vector<std::shared_ptr<T>> typed;
    for (const auto& item : items)
        if (auto one = std::dynamic_pointer_cast<T>(item)) typed.push_back(std::move(one));
    return typed;
}

}  // namespace Varnok::Collections
