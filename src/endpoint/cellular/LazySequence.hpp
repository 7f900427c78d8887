/*
 * Wraps a factory of element sources as a range for range-based loops. begin() asks the factory
 * for a new source and pulls the first element at once; each increment pulls the next, and an
 * empty optional marks the end. ToList runs one such pass and copies the elements into a vector.
 */
#pragma once
// A sequence whose elements are fetched only while it is iterated; each
// iteration starts afresh. Single pass per iteration.
#include <functional>
#include <iterator>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace Varnok::Communication::Teskar::Cellular {

template <class T>
class LazySequence {
public:
    // The next element, or none at the end.
    using Source = std::function<std::optional<T>()>;

    explicit LazySequence(std::function<Source()> start) : start_(std::move(start)) {}

    class iterator {
    public:
        using value_type = T;
        using difference_type = std::ptrdiff_t;

        iterator() = default;
        // Pulls the first element, so begin() already runs the source and passes on whatever it
        // throws.
        explicit iterator(std::shared_ptr<Source> source) : source_(std::move(source)) { Advance(); }

        // The reference holds until the next increment, which replaces the element; at the end
        // there is nothing to dereference.
        const T& operator*() const { return *current_; }
        const T* operator->() const { return &*current_; }
        iterator& operator++() {
            Advance();
            return *this;
        }
        void operator++(int) { Advance(); }
        bool operator==(std::default_sentinel_t) const { return !current_.has_value(); }

    private:
        void Advance() { current_ = (*source_)(); }

        // Shared by copies of an iterator: advancing one takes an element that the other will not
        // see.
        std::shared_ptr<Source> source_;
        std::optional<T> current_;
    };

    iterator begin() const { return iterator(std::make_shared<Source>(start_())); }
    std::default_sentinel_t end() const { return {}; }

    std::vector<T> ToList() const {
        std::vector<T> items;
        for (auto it = begin(); it != end(); ++it) items.push_back(*it);
        return items;
    }

private:
    std::function<Source()> start_;
};

}  // namespace Varnok::Communication::Teskar::Cellular
