#pragma once
// A dictionary whose indexed read never fails for want of an entry: a key that
// is not stored is handed to OnMissing, whose result is returned and NOT
// stored (the factory runs again on the next read of that key). With no
// OnMissing set, such a read fails with KeyNotFoundException
// "Key {0} could not be found". Most lookup tables of the system are static
// instances filled once by their owner's static initialisation.
//
// C++ shape: operator[] is the indexed read (it returns a value, since a
// factory result is not stored); Set(key, value) is the indexed write.
// Enumeration yields the stored entries in insertion order as long as none has
// been removed. No lock of its own.
#include <algorithm>
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <unordered_map>
#include <utility>
#include <vector>

#include <fmt/format.h>

#include "core/Exceptions.hpp"

namespace Varnok {
// Enumerations name their members through EnumNames (core/EnumNames.hpp).
template <class E>
struct EnumNames;
}  // namespace Varnok

namespace Varnok::Collections {

namespace detail {

template <class T>
struct IsOptional : std::false_type {};
template <class T>
struct IsOptional<std::optional<T>> : std::true_type {};

// Whether a key or value is "null": a null pointer (raw or smart), an empty
// optional, an empty function. Other types are never null.
template <class T>
bool IsNull(const T& value) {
    if constexpr (IsOptional<T>::value) {
        return !value.has_value();
    } else if constexpr (std::is_pointer_v<T> || std::is_null_pointer_v<T>) {
        return value == nullptr;
    } else if constexpr (
        requires { value == nullptr; } && requires { static_cast<bool>(value); }) {
        return !static_cast<bool>(value);
    } else {
        return false;
    }
}

// The text form of a key for error messages: a ToString(key) found by lookup,
// text as is, enumeration values by member name (from their EnumNames table)
// or else as their number, numbers in decimal, otherwise whatever fmt can format.
template <class T>
std::string KeyText(const T& key) {
    if constexpr (requires {
                      { ToString(key) } -> std::convertible_to<std::string>;
                  }) {
        return std::string(ToString(key));
    } else if constexpr (std::is_convertible_v<const T&, std::string_view>) {
        return std::string(std::string_view(key));
    } else if constexpr (std::is_same_v<T, bool>) {
        return key ? "True" : "False";
    } else if constexpr (std::is_enum_v<T>) {
        if constexpr (requires { Varnok::EnumNames<T>::Entries.begin(); }) {
            for (const auto& entry : Varnok::EnumNames<T>::Entries)
                if (entry.Value == key) return std::string(entry.Name);
        }
        return fmt::format("{}", static_cast<std::underlying_type_t<T>>(key));
    } else if constexpr (std::is_arithmetic_v<T>) {
        if constexpr (sizeof(T) == 1 && std::is_integral_v<T>)
            return fmt::format("{}", static_cast<int>(key));
        else
            return fmt::format("{}", key);
    } else if constexpr (IsOptional<T>::value) {
        return key.has_value() ? KeyText(*key) : std::string();
    } else if constexpr (fmt::is_formattable<T>::value) {
        return fmt::format("{}", key);
    } else {
        return std::string();
    }
}

template <class TKey>
[[noreturn]] void ThrowKeyNotFound(const TKey& key) {
    throw KeyNotFoundException(fmt::format("Key {} could not be found", KeyText(key)));
}

template <class TKey>
void CheckKey(const TKey& key) {
    if (IsNull(key)) throw ArgumentNullException("key");
}

template <class TKey>
[[noreturn]] void ThrowDuplicateKey(const TKey& key) {
    throw ArgumentException(fmt::format("An item with the same key has already been added. Key: {}", KeyText(key)));
}

// A live, read-only view of one member of each stored pair (the Keys and Values views).
template <class Pair, class Member, Member Pair::*Field>
class MemberView {
public:
    class iterator {
    public:
        using iterator_concept = std::random_access_iterator_tag;
        using iterator_category = std::random_access_iterator_tag;
        using value_type = Member;
        using difference_type = std::ptrdiff_t;
        using reference = const Member&;
        using pointer = const Member*;

        iterator() = default;
        explicit iterator(typename std::vector<Pair>::const_iterator it) : it_(it) {}
        reference operator*() const { return (*it_).*Field; }
        pointer operator->() const { return &((*it_).*Field); }
        reference operator[](difference_type n) const { return it_[n].*Field; }
        iterator& operator++() {
            ++it_;
            return *this;
        }
        iterator operator++(int) {
            auto c = *this;
            ++it_;
            return c;
        }
        iterator& operator--() {
            --it_;
            return *this;
        }
        iterator operator--(int) {
            auto c = *this;
            --it_;
            return c;
        }
        iterator& operator+=(difference_type n) {
            it_ += n;
            return *this;
        }
        iterator& operator-=(difference_type n) {
            it_ -= n;
            return *this;
        }
        friend iterator operator+(iterator a, difference_type n) { return a += n; }
        friend iterator operator+(difference_type n, iterator a) { return a += n; }
        friend iterator operator-(iterator a, difference_type n) { return a -= n; }
        friend difference_type operator-(const iterator& a, const iterator& b) { return a.it_ - b.it_; }
        friend bool operator==(const iterator& a, const iterator& b) { return a.it_ == b.it_; }
        friend auto operator<=>(const iterator& a, const iterator& b) { return a.it_ <=> b.it_; }

    private:
        typename std::vector<Pair>::const_iterator it_{};
    };
    using const_iterator = iterator;

    explicit MemberView(const std::vector<Pair>* entries) : entries_(entries) {}
    iterator begin() const { return iterator(entries_->begin()); }
    iterator end() const { return iterator(entries_->end()); }
    std::size_t size() const { return entries_->size(); }
    bool empty() const { return entries_->empty(); }

private:
    const std::vector<Pair>* entries_;
};

}  // namespace detail

template <class TKey, class TValue, class Hash = std::hash<TKey>, class KeyEqual = std::equal_to<TKey>>
class LazyDictionary {
public:
    using key_type = TKey;
    using mapped_type = TValue;
    using value_type = std::pair<TKey, TValue>;
    using OnMissingFunction = std::function<TValue(const TKey&)>;
    using const_iterator = typename std::vector<value_type>::const_iterator;
    using iterator = const_iterator;

    // The factory for keys that are not stored; may be unset (empty).
    OnMissingFunction OnMissing;

    LazyDictionary() = default;
    explicit LazyDictionary(OnMissingFunction onMissing) : OnMissing(std::move(onMissing)) {}
    LazyDictionary(std::initializer_list<value_type> entries, OnMissingFunction onMissing = {})
        : OnMissing(std::move(onMissing)) {
        for (const auto& e : entries) Add(e.first, e.second);
    }
    virtual ~LazyDictionary() = default;
    LazyDictionary(const LazyDictionary&) = default;
    LazyDictionary(LazyDictionary&&) noexcept = default;
    LazyDictionary& operator=(const LazyDictionary&) = default;
    LazyDictionary& operator=(LazyDictionary&&) noexcept = default;

    // The factory used while OnMissing is unset: fails with "Key {0} could not be found".
    static TValue MissingDefault(const TKey& key) { detail::ThrowKeyNotFound(key); }

    // Indexed read: the stored value, else OnMissing(key) (not stored).
    TValue operator[](const TKey& key) const { return Get(key); }
    TValue Get(const TKey& key) const {
        detail::CheckKey(key);
        if (auto it = index_.find(key); it != index_.end()) return entries_[it->second].second;
        return Missing(key);
    }

    // Indexed write: stores value under key, replacing any stored value.
    void Set(const TKey& key, TValue value) {
        detail::CheckKey(key);
        if (auto it = index_.find(key); it != index_.end()) {
            entries_[it->second].second = std::move(value);
            return;
        }
        Append(key, std::move(value));
    }

    // Stores a new entry; a stored key fails with ArgumentException and changes nothing.
    void Add(const TKey& key, TValue value) {
        detail::CheckKey(key);
        if (index_.contains(key)) detail::ThrowDuplicateKey(key);
        Append(key, std::move(value));
    }
    void Add(const value_type& pair) { Add(pair.first, pair.second); }

    // True whenever OnMissing is set; otherwise whether key is stored.
    bool ContainsKey(const TKey& key) const {
        detail::CheckKey(key);
        return static_cast<bool>(OnMissing) || index_.contains(key);
    }
    // Whether key is stored, whatever OnMissing.
    bool ContainsStoredKey(const TKey& key) const { return index_.contains(key); }

    // The stored value; otherwise the factory's result, true when it is not null.
    // Any failure of the factory gives false and a default value. Nothing is stored.
    bool TryGetValue(const TKey& key, TValue& value) const {
        detail::CheckKey(key);
        if (auto it = index_.find(key); it != index_.end()) {
            value = entries_[it->second].second;
            return true;
        }
        try {
            value = Missing(key);
        } catch (...) {
            value = TValue{};
            return false;
        }
        return !detail::IsNull(value);
    }

    // Removes the stored entry; true when one was removed. OnMissing plays no part.
    bool Remove(const TKey& key) {
        detail::CheckKey(key);
        auto it = index_.find(key);
        if (it == index_.end()) return false;
        EraseAt(it);
        return true;
    }
    // Removes the entry only when both key and value match.
    bool Remove(const value_type& pair) {
        auto it = index_.find(pair.first);
        if (it == index_.end() || !(entries_[it->second].second == pair.second)) return false;
        EraseAt(it);
        return true;
    }
    // True whenever OnMissing is set; otherwise whether that key is stored with that value.
    bool Contains(const value_type& pair) const {
        if (OnMissing) return true;
        auto it = index_.find(pair.first);
        return it != index_.end() && entries_[it->second].second == pair.second;
    }

    // Removes every stored entry; OnMissing stays.
    void Clear() {
        entries_.clear();
        index_.clear();
    }
    std::int32_t Count() const { return static_cast<std::int32_t>(entries_.size()); }
    bool IsReadOnly() const { return false; }
    // Copies the stored entries into array from arrayIndex on.
    void CopyTo(std::vector<value_type>& array, std::int32_t arrayIndex) const {
        if (arrayIndex < 0) throw ArgumentOutOfRangeException("arrayIndex");
        if (static_cast<std::size_t>(arrayIndex) + entries_.size() > array.size())
            throw ArgumentException(
                "Destination array is not long enough to copy all the items in the collection. Check array index "
                "and length.");
        std::copy(entries_.begin(), entries_.end(), array.begin() + arrayIndex);
    }

    // Live views of the stored keys and stored values only.
    auto Keys() const { return detail::MemberView<value_type, TKey, &value_type::first>(&entries_); }
    auto Values() const { return detail::MemberView<value_type, TValue, &value_type::second>(&entries_); }

    // The stored entries.
    const_iterator begin() const { return entries_.begin(); }
    const_iterator end() const { return entries_.end(); }

protected:
    TValue Missing(const TKey& key) const {
        if (OnMissing) return OnMissing(key);
        return MissingDefault(key);
    }

private:
    void Append(const TKey& key, TValue value) {
        entries_.emplace_back(key, std::move(value));
        try {
            index_.emplace(key, entries_.size() - 1);
        } catch (...) {
            entries_.pop_back();
            throw;
        }
    }
    void EraseAt(typename std::unordered_map<TKey, std::size_t, Hash, KeyEqual>::iterator it) {
        const std::size_t pos = it->second;
        index_.erase(it);
        const std::size_t last = entries_.size() - 1;
        if (pos != last) {
            entries_[pos] = std::move(entries_[last]);
            index_.find(entries_[pos].first)->second = pos;
        }
        entries_.pop_back();
    }

    std::vector<value_type> entries_;
    std::unordered_map<TKey, std::size_t, Hash, KeyEqual> index_;
};

}  // namespace Varnok::Collections
