#pragma once
// A dictionary from a key to a list of items whose list is created, and
// stored, on first use. Lists are held by shared pointer, so the list an
// indexed read hands out is the stored one and changes to it stay.
//
// Items compare with their type's own equality; items held by pointer to an
// object with Equals (callback references) compare through Equals, so an
// equal reference made anew finds the registered one.
#include <algorithm>
#include <memory>
#include <ranges>
#include <utility>
#include <vector>

#include "core/collections/LazyDictionary.hpp"

namespace Varnok::Collections {

namespace detail {

template <class K>
bool ItemEquals(const K& a, const K& b) {
    if constexpr (requires { a->Equals(*b); }) {
        if (!a || !b) return !a && !b;
        return a->Equals(*b);
    } else {
        return a == b;
    }
}

}  // namespace detail

template <class T, class K, class Hash = std::hash<T>, class KeyEqual = std::equal_to<T>>
class MultiDictionary : public LazyDictionary<T, std::shared_ptr<std::vector<K>>, Hash, KeyEqual> {
public:
    using List = std::vector<K>;
    using Base = LazyDictionary<T, std::shared_ptr<List>, Hash, KeyEqual>;

    MultiDictionary() {
        this->OnMissing = [this](const T& key) {
            auto list = std::make_shared<List>();
            this->Set(key, list);
            return list;
        };
    }
    // The factory refers to this object, so it cannot be copied or moved.
    MultiDictionary(const MultiDictionary&) = delete;
    MultiDictionary& operator=(const MultiDictionary&) = delete;

    void AddValue(const T& key, K newItem) { this->Get(key)->push_back(std::move(newItem)); }

    // The list is created first, so an empty sequence still leaves an empty list under key.
    template <std::ranges::input_range R>
    void AddValues(const T& key, R&& newItems) {
        const auto list = this->Get(key);
        for (auto&& item : newItems) list->push_back(item);
    }

    // Removes the first item equal to value, and the key once its list is
    // empty; true when an item was removed.
    bool RemoveValue(const T& key, const K& value) {
        std::shared_ptr<List> list;
        if (!this->TryGetValue(key, list) || !list) return false;
        const bool removed = RemoveFirst(*list, value);
        if (list->empty()) this->Remove(key);
        return removed;
    }

    // Removes the first item equal to each element in turn; an element with
    // no match changes nothing.
    template <std::ranges::input_range R>
    void RemoveValues(const T& key, R&& toRemove) {
        std::shared_ptr<List> list;
        if (!this->TryGetValue(key, list) || !list) return;
        for (auto&& value : toRemove) RemoveFirst(*list, value);
        if (list->empty()) this->Remove(key);
    }

private:
    static bool RemoveFirst(List& list, const K& value) {
        const auto it =
            std::find_if(list.begin(), list.end(), [&](const K& item) { return detail::ItemEquals(value, item); });
        if (it == list.end()) return false;
        list.erase(it);
        return true;
    }
};

}  // namespace Varnok::Collections
