/*
 * Keeps its items in one vector and checks indexes by kind of call: reads accept every
 * non-negative index, Set and RemoveAt only those of stored items, and Insert also the position
 * just past the end. A read past the end passes its index to OnMissing and runs it anew each time,
 * so two reads of one index may differ. Searching, copying, counting and iterating look at the
 * vector alone and never call the factory.
 */
#pragma once
// A list whose indexed read answers positions beyond its end through a
// factory, without storing the answer. Everything else is the stored items'.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <ranges>
#include <utility>
#include <vector>

#include "core/Exceptions.hpp"

namespace Varnok::Collections {

template <class T>
class MissingList {
public:
    using OnMissingFunction = std::function<T(std::int32_t)>;
    using const_iterator = typename std::vector<T>::const_iterator;

    // Answers reads at or beyond Count(); an unset factory answers T's default value.
    OnMissingFunction OnMissing;

    MissingList() : OnMissing([](std::int32_t) { return T{}; }) {}
    explicit MissingList(OnMissingFunction onMissing) : OnMissing(std::move(onMissing)) {}
    template <std::ranges::input_range Range>
    MissingList(OnMissingFunction onMissing, const Range& items)
        : OnMissing(std::move(onMissing)), cached_(std::ranges::begin(items), std::ranges::end(items)) {}
    // A braced list cannot be deduced as Range, so it needs this overload.
    MissingList(OnMissingFunction onMissing, std::initializer_list<T> items)
        : OnMissing(std::move(onMissing)), cached_(items) {}

    T operator[](std::int32_t index) const { return Get(index); }
    T Get(std::int32_t index) const {
        // Negative indexes must be refused before the cast below, where -1 would become a huge
        // unsigned number and reach the factory.
        if (index < 0) ThrowIndex();
        // With three stored items, Get(2) returns a copy of the third, while Get(3) returns
        // OnMissing(3) and Count() stays 3.
        if (static_cast<std::size_t>(index) >= cached_.size()) return OnMissing ? OnMissing(index) : T{};
        return cached_[static_cast<std::size_t>(index)];
    }
    // Replaces a stored item; the list does not grow.
    void Set(std::int32_t index, T value) {
        CheckStored(index);
        cached_[static_cast<std::size_t>(index)] = std::move(value);
    }

    void Add(T item) { cached_.push_back(std::move(item)); }
    void Insert(std::int32_t index, T item) {
        if (index < 0 || static_cast<std::size_t>(index) > cached_.size())
            throw ArgumentOutOfRangeException("index", "Index must be within the bounds of the List.");
        // An index equal to Count() gives end(), so the item is appended; otherwise later items
        // move up by one.
        cached_.insert(cached_.begin() + index, std::move(item));
    }
    // Removes only the first equal item; later ones move down, so the old last index is then
    // answered by the factory.
    bool Remove(const T& item) {
        const auto it = std::find(cached_.begin(), cached_.end(), item);
        if (it == cached_.end()) return false;
        cached_.erase(it);
        return true;
    }
    void RemoveAt(std::int32_t index) {
        CheckStored(index);
        cached_.erase(cached_.begin() + index);
    }
    void Clear() { cached_.clear(); }
    bool Contains(const T& item) const { return std::find(cached_.begin(), cached_.end(), item) != cached_.end(); }
    std::int32_t IndexOf(const T& item) const {
        const auto it = std::find(cached_.begin(), cached_.end(), item);
        return it == cached_.end() ? -1 : static_cast<std::int32_t>(it - cached_.begin());
    }
    void CopyTo(std::vector<T>& array, std::int32_t arrayIndex) const {
        if (arrayIndex < 0) throw ArgumentOutOfRangeException("arrayIndex");
        // Tested before copying, so a failure leaves array untouched. Two items at arrayIndex 3
        // need a size of 5; array is never grown.
        if (static_cast<std::size_t>(arrayIndex) + cached_.size() > array.size())
            throw ArgumentException(
                "Destination array is not long enough to copy all the items in the collection. Check array index "
                "and length.");
        std::copy(cached_.begin(), cached_.end(), array.begin() + arrayIndex);
    }
    std::int32_t Count() const { return static_cast<std::int32_t>(cached_.size()); }
    bool IsReadOnly() const { return false; }

    const_iterator begin() const { return cached_.begin(); }
    const_iterator end() const { return cached_.end(); }

private:
    [[noreturn]] static void ThrowIndex() {
        throw ArgumentOutOfRangeException("index",
                                          "Index was out of range. Must be non-negative and less than the size of the "
                                          "collection.");
    }
    void CheckStored(std::int32_t index) const {
        if (index < 0 || static_cast<std::size_t>(index) >= cached_.size()) ThrowIndex();
    }

    std::vector<T> cached_;
};

}  // namespace Varnok::Collections
