#pragma once
// A fixed-capacity window of the most recent bytes of a continuous byte stream:
// a ring in which a push beyond the capacity drops the oldest byte. A de-framer
// pushes every received byte and asks, with SequenceEndsWith, whether the
// window now ends with a known header. Pushing is constant time and never
// allocates; the storage is allocated once.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <iterator>
#include <ranges>
#include <type_traits>
#include <vector>

#include "core/Exceptions.hpp"

namespace Varnok::IO {

class SlidingBuffer {
public:
    class Iterator {
    public:
        using iterator_concept = std::bidirectional_iterator_tag;
        using iterator_category = std::input_iterator_tag;
        using value_type = std::uint8_t;
        using difference_type = std::ptrdiff_t;
        using reference = std::uint8_t;

        Iterator() = default;
        Iterator(const SlidingBuffer* owner, std::int32_t index) : owner_(owner), index_(index) {}
        std::uint8_t operator*() const { return (*owner_)[index_]; }
        Iterator& operator++() {
            ++index_;
            return *this;
        }
        Iterator operator++(int) {
            auto copy = *this;
            ++index_;
            return copy;
        }
        Iterator& operator--() {
            --index_;
            return *this;
        }
        Iterator operator--(int) {
            auto copy = *this;
            --index_;
            return copy;
        }
        bool operator==(const Iterator& other) const { return index_ == other.index_; }

    private:
        const SlidingBuffer* owner_ = nullptr;
        std::int32_t index_ = 0;
    };

    // A window of bufferLength bytes (at least 1), all zero, holding nothing.
    explicit SlidingBuffer(std::int32_t bufferLength);

    // Capacity.
    std::int32_t BufferLength() const { return bufferLength_; }
    // Number of bytes held, 0 to BufferLength().
    std::int32_t Length() const { return length_; }

    // Appends data as the newest byte, dropping the oldest when full.
    void Push(std::uint8_t data) {
        const std::int32_t slot = (length_ + startPosition_) % bufferLength_;
        if (length_ < bufferLength_)
            ++length_;
        else
            startPosition_ = (startPosition_ + 1) % bufferLength_;
        buffer_[static_cast<std::size_t>(slot)] = data;
    }
    // Appends the low 8 bits of data.
    void Push(std::int32_t data) { Push(static_cast<std::uint8_t>(data & 0xFF)); }

    // Empties the window and zeroes the storage.
    void Flush();

    // The byte at index counted from the oldest: the storage byte at
    // (start + index) mod BufferLength(). Not compared with Length() (stale
    // bytes or zeros past it; indices past the capacity wrap around); a
    // negative start + index fails with IndexOutOfRangeException.
    std::uint8_t operator[](std::int32_t index) const {
        const std::int64_t at = static_cast<std::int64_t>(startPosition_) + index;
        if (at < 0) throw IndexOutOfRangeException();
        return buffer_[static_cast<std::size_t>(at % bufferLength_)];
    }

    // The Length() bytes held, oldest first; the count is taken when the enumeration starts.
    Iterator begin() const { return Iterator(this, 0); }
    Iterator end() const { return Iterator(this, length_); }

    // A copy of the bytes held, oldest first.
    std::vector<std::uint8_t> ToArray() const;

private:
    std::vector<std::uint8_t> buffer_;
    std::int32_t startPosition_ = 0;
    std::int32_t bufferLength_;
    std::int32_t length_ = 0;
};

}  // namespace Varnok::IO

namespace Varnok::IEnumerableExtensions {

namespace detail {
template <class Comparer, class A, class B>
bool ElementsEqual(const Comparer& comparer, const A& a, const B& b) {
    if constexpr (requires { static_cast<bool>(comparer); } && !std::is_empty_v<Comparer>) {
        // A null comparer (an empty std::function) means the element type's default equality.
        if (!static_cast<bool>(comparer)) return a == b;
    }
    return comparer(a, b);
}

template <class Range>
constexpr bool Walkable = std::ranges::bidirectional_range<const Range>&& std::ranges::common_range<const Range>;
}  // namespace detail

// True when the last elements of first equal, one for one, all the elements of
// second in order: both are walked backwards from their ends in step. An empty
// second is a suffix of every sequence; a second longer than first never is.
template <std::ranges::range First, std::ranges::range Second, class Comparer = std::equal_to<>>
bool SequenceEndsWith(const First& first, const Second& second, const Comparer& comparer = {}) {
    if constexpr (detail::Walkable<First> && detail::Walkable<Second>) {
        auto fb = std::ranges::begin(first);
        auto fi = std::ranges::end(first);
        auto sb = std::ranges::begin(second);
        auto si = std::ranges::end(second);
        while (si != sb) {
            if (fi == fb) return false;
            --si;
            --fi;
            if (!detail::ElementsEqual(comparer, *fi, *si)) return false;
        }
        return true;
    } else if constexpr (!detail::Walkable<First>) {
        const std::vector<std::ranges::range_value_t<const First>> f(std::ranges::begin(first),
                                                                     std::ranges::end(first));
        return SequenceEndsWith(f, second, comparer);
    } else {
        const std::vector<std::ranges::range_value_t<const Second>> s(std::ranges::begin(second),
                                                                      std::ranges::end(second));
        return SequenceEndsWith(first, s, comparer);
    }
}

// The same over pointers to sequences: a null first fails with ArgumentNullException
// "first", a null second with "second".
template <std::ranges::range First, std::ranges::range Second, class Comparer = std::equal_to<>>
bool SequenceEndsWith(const First* first, const Second* second, const Comparer& comparer = {}) {
    if (first == nullptr) throw ArgumentNullException("first");
    if (second == nullptr) throw ArgumentNullException("second");
    return SequenceEndsWith(*first, *second, comparer);
}

}  // namespace Varnok::IEnumerableExtensions

namespace Varnok {
using IEnumerableExtensions::SequenceEndsWith;
}  // namespace Varnok
