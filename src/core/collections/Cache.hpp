#pragma once
// A thread-safe get-or-create map. Get returns the stored value or creates it
// with OnMissing, stores it and returns it, all under one re-entrant lock, so
// concurrent Gets of one missing key create the value once and a factory may
// itself use the same cache. Enumeration takes no lock: the entries must not
// change while it runs.
//
// Dispose() disposes the cached values that are disposable (values held by
// pointer: std::shared_ptr, std::unique_ptr or raw pointers to classes
// implementing IDisposable), in ascending DisposeOrder (classes implementing
// IDisposeOrdered; others and an unset Order count as 2147483647), keeping the
// enumeration order among equal orders; a failing disposal does not stop the
// others. Destroying a cache releases its hold on the values without
// disposing them: they may be shared, and only Dispose() says they are done.
//
// CacheKey, the key of a constructor argument in the container (a type and a
// name), is defined here too.
#include <algorithm>
#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <type_traits>
#include <typeindex>
#include <typeinfo>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "core/DisposeOrder.hpp"
#include "core/Exceptions.hpp"
#include "core/IDisposable.hpp"
#include "core/Locker.hpp"
#include "core/ObjectExtensions.hpp"
#include "core/collections/LazyDictionary.hpp"

namespace Varnok::Collections {

namespace detail {

// The object a cached value refers to, when it is held by pointer.
template <class T>
auto ObjectPointer(const T& value) {
    if constexpr (std::is_pointer_v<T>) {
        return value;
    } else if constexpr (requires { requires std::is_pointer_v<decltype(value.get())>; }) {
        return value.get();
    } else if constexpr (std::is_polymorphic_v<T>) {
        return &value;
    } else {
        return static_cast<const void*>(nullptr);
    }
}

template <class T>
std::int32_t DisposalOrderOf(const T& value) {
    constexpr std::int32_t unordered = std::numeric_limits<std::int32_t>::max();
    auto* p = ObjectPointer(value);
    using P = std::remove_cv_t<std::remove_pointer_t<decltype(p)>>;
    if constexpr (std::is_polymorphic_v<P>) {
        if (p == nullptr) return unordered;
        if (auto* ordered = dynamic_cast<const IDisposeOrdered*>(p))
            return ordered->GetDisposeOrder().Order.value_or(unordered);
    }
    return unordered;
}

template <class T>
void DisposeValue(const T& value) noexcept {
    auto* p = ObjectPointer(value);
    using P = std::remove_pointer_t<decltype(p)>;
    if constexpr (!std::is_void_v<std::remove_cv_t<P>>) {
        if (p != nullptr) ObjectExtensions::SafeDispose(p);
    }
}

}  // namespace detail

template <class TKey, class TValue, class Hash = std::hash<TKey>, class KeyEqual = std::equal_to<TKey>>
class Cache : public IDisposable {
public:
    using Factory = std::function<TValue(const TKey&)>;
    using Map = std::unordered_map<TKey, TValue, Hash, KeyEqual>;
    using const_iterator = typename Map::const_iterator;

    // OnMissing fails with KeyNotFoundException "Key {0} could not be found".
    Cache() : onMissing_([](const TKey& key) -> TValue { detail::ThrowKeyNotFound(key); }) {}
    explicit Cache(Factory onMissing, bool cacheNulls = false)
        : onMissing_(std::move(onMissing)), cacheNulls_(cacheNulls) {}
    ~Cache() override = default;
    Cache(const Cache&) = delete;
    Cache& operator=(const Cache&) = delete;

    Factory OnMissing() const {
        std::lock_guard lock(locker_);
        return onMissing_;
    }
    void SetOnMissing(Factory onMissing) {
        std::lock_guard lock(locker_);
        onMissing_ = std::move(onMissing);
    }
    bool Disposed() const {
        std::lock_guard lock(locker_);
        return disposed_;
    }

    // The stored value; otherwise OnMissing(key), stored unless it is null and
    // nulls are not cached, and returned. A failing factory leaves the cache unchanged.
    TValue Get(const TKey& key) {
        std::lock_guard lock(locker_);
        detail::CheckKey(key);
        auto& map = Live();
        if (auto it = map.find(key); it != map.end()) return it->second;
        if (!onMissing_) detail::ThrowKeyNotFound(key);
        const Factory factory = onMissing_;  // the factory may change OnMissing
        TValue value = factory(key);
        if (cacheNulls_ || !detail::IsNull(value)) Live().insert_or_assign(key, value);
        return value;
    }

    void Set(const TKey& key, TValue value) {
        std::lock_guard lock(locker_);
        detail::CheckKey(key);
        Live().insert_or_assign(key, std::move(value));
    }

    void Remove(const TKey& key) {
        std::lock_guard lock(locker_);
        detail::CheckKey(key);
        Live().erase(key);
    }

    // Whether key is stored (the factory plays no part).
    bool ContainsEntry(const TKey& key) {
        std::lock_guard lock(locker_);
        detail::CheckKey(key);
        return Live().contains(key);
    }

    // Adds every pair whose key is not cached when the merge starts, in order;
    // the same new key given twice fails with the duplicate-key error at its
    // second add, keeping the pairs added before.
    template <class Range>
    void Merge(const Range& pairs) {
        std::lock_guard lock(locker_);
        auto& map = Live();
        std::unordered_set<TKey, Hash, KeyEqual> added;
        for (const auto& [key, value] : pairs) {
            detail::CheckKey(key);
            if (added.contains(key)) detail::ThrowDuplicateKey(key);
            if (map.contains(key)) continue;
            map.emplace(key, value);
            added.insert(key);
        }
    }
    void Merge(std::initializer_list<std::pair<TKey, TValue>> pairs) {
        Merge<std::initializer_list<std::pair<TKey, TValue>>>(pairs);
    }

    std::size_t Count() const {
        std::lock_guard lock(locker_);
        return cache_ ? cache_->size() : 0;
    }

    // The live entries, without the lock (empty once disposed).
    const_iterator begin() const { return cache_ ? cache_->cbegin() : Empty().cbegin(); }
    const_iterator end() const { return cache_ ? cache_->cend() : Empty().cend(); }

    void Dispose() override {
        std::vector<TValue> values;
        {
            std::lock_guard lock(locker_);
            if (disposed_) return;
            disposed_ = true;
            if (!cache_) return;
            values.reserve(cache_->size());
            for (const auto& entry : *cache_) values.push_back(entry.second);
        }
        std::vector<std::pair<std::int32_t, std::size_t>> order;
        order.reserve(values.size());
        for (std::size_t i = 0; i < values.size(); ++i) order.emplace_back(detail::DisposalOrderOf(values[i]), i);
        std::stable_sort(order.begin(), order.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
        for (const auto& [o, i] : order) detail::DisposeValue(values[i]);
        std::lock_guard lock(locker_);
        cache_.reset();
    }

private:
    // Refused from the moment disposal starts, not only once the entries are
    // dropped: a value made while the cached ones are being disposed would be
    // dropped with them without ever being disposed.
    Map& Live() {
        if (disposed_ || !cache_) throw ObjectDisposedException("Cache");
        return *cache_;
    }
    static const Map& Empty() {
        static const Map empty;
        return empty;
    }

    std::optional<Map> cache_{std::in_place};
    mutable Locker locker_;
    Factory onMissing_;
    bool cacheNulls_ = false;
    bool disposed_ = false;
};

// The key of a constructor argument in the container: a type and a name.
class CacheKey {
public:
    CacheKey(std::type_index type, std::optional<std::string> name) : type_(type), name_(std::move(name)) {}
    template <class T>
    static CacheKey For(std::optional<std::string> name = std::nullopt) {
        return CacheKey(std::type_index(typeid(T)), std::move(name));
    }

    const std::optional<std::string>& Name() const { return name_; }
    std::type_index Type() const { return type_; }

    // Same type, and names equal ordinally and case-sensitively (two absent names are equal).
    bool Equals(const CacheKey& other) const {
        return this == &other || (type_ == other.type_ && name_ == other.name_);
    }
    bool operator==(const CacheKey& other) const { return Equals(other); }

    // The text hash of the type's name followed directly by the name.
    std::size_t GetHashCode() const {
        std::string text = type_.name();
        if (name_) text += *name_;
        return std::hash<std::string>{}(text);
    }

private:
    std::type_index type_;
    std::optional<std::string> name_;
};

}  // namespace Varnok::Collections

template <>
struct std::hash<Varnok::Collections::CacheKey> {
    std::size_t operator()(const Varnok::Collections::CacheKey& key) const noexcept { return key.GetHashCode(); }
};
