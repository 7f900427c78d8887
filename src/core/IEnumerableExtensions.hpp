#pragma once
// Sequence helpers: fixed-size chunks of a sequence, an action over every
// element, and a full outer join of two sequences on a key.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <iterator>
#include <memory>
#include <optional>
#include <ranges>
#include <type_traits>
#include <unordered_map>
#include <utility>
#include <variant>
#include <vector>

#include "core/Exceptions.hpp"

namespace Varnok::IEnumerableExtensions {

// ---- Chunk ----

// Lazily cuts a sequence into lists of `chunksize` elements, the last one
// shorter. Nothing is read before enumeration starts; every chunk is a list
// of its own that the consumer may keep. Single pass.
template <std::ranges::view V>
class ChunkView {
public:
    using Chunk = std::vector<std::ranges::range_value_t<V>>;

    ChunkView(V base, std::int32_t chunksize) : base_(std::move(base)), chunksize_(chunksize) {}

    class iterator {
    public:
        using value_type = Chunk;
        using difference_type = std::ptrdiff_t;

        iterator() = default;
        Chunk operator*() const { return chunk_; }
        iterator& operator++() {
            Fill();
            return *this;
        }
        void operator++(int) { Fill(); }
        bool operator==(std::default_sentinel_t) const { return chunk_.empty(); }

    private:
        friend class ChunkView;
        explicit iterator(ChunkView* owner) : owner_(owner), current_(std::ranges::begin(owner->base_)) { Fill(); }

        void Fill() {
            chunk_.clear();
            const auto end = std::ranges::end(owner_->base_);
            if (current_ == end) return;
            // A size below 1 cannot cut anything: refused once there is an element to place.
            if (owner_->chunksize_ <= 0) throw ArgumentOutOfRangeException("chunksize");
            const auto size = static_cast<std::size_t>(owner_->chunksize_);
            chunk_.reserve(size);
            while (current_ != end && chunk_.size() < size) {
                chunk_.push_back(*current_);
                ++current_;
            }
        }

        ChunkView* owner_ = nullptr;
        std::ranges::iterator_t<V> current_{};
        Chunk chunk_;
    };

    iterator begin() { return iterator(this); }
    std::default_sentinel_t end() const { return {}; }

private:
    V base_;
    std::int32_t chunksize_;
};

template <std::ranges::viewable_range R>
requires std::ranges::input_range<R> ChunkView<std::views::all_t<R>> Chunk(R&& source, std::int32_t chunksize) {
    return ChunkView<std::views::all_t<R>>(std::views::all(std::forward<R>(source)), chunksize);
}

// ---- ForEach ----

template <std::ranges::input_range R, class Action>
void ForEach(R&& enumerable, Action&& action) {
    for (auto&& element : enumerable) std::invoke(action, element);
}

// ---- FullOuterJoin ----

namespace Detail {

// Groups keys in order of first appearance under an equality; hashed when
// the equality is the key's own and the key can be hashed.
template <class K, class Eq>
class KeyIndex {
    static constexpr bool Hashed =
        (std::is_same_v<Eq, std::equal_to<>> || std::is_same_v<Eq, std::equal_to<K>>)&&requires(const K& key) {
        std::hash<K>{}(key);
    };

public:
    explicit KeyIndex(Eq eq) : eq_(std::move(eq)) {}

    std::optional<std::size_t> Find(const K& key) const {
        if constexpr (Hashed) {
            auto hit = map_.find(key);
            if (hit == map_.end()) return std::nullopt;
            return hit->second;
        } else {
            for (std::size_t i = 0; i < keys_.size(); ++i) {
                if (std::invoke(eq_, keys_[i], key)) return i;
            }
            return std::nullopt;
        }
    }

    std::size_t Add(const K& key) {
        if constexpr (Hashed) map_.emplace(key, keys_.size());
        keys_.push_back(key);
        return keys_.size() - 1;
    }

    const std::vector<K>& Keys() const { return keys_; }

private:
    Eq eq_;
    std::vector<K> keys_;
    std::conditional_t<Hashed, std::unordered_map<K, std::size_t>, std::monostate> map_;
};

}  // namespace Detail

// The results of a full outer join, produced as they are read.
template <class TA, class TB, class K, class Projection>
class FullOuterJoinView {
public:
    using Result = std::invoke_result_t<const Projection&, const TA&, const TB&, const K&>;

    struct Group {
        K Key;
        std::vector<TA> A;
        std::vector<TB> B;
    };

    struct State {
        std::vector<Group> Groups;
        TA DefaultA;
        TB DefaultB;
        Projection Project;
    };

    class iterator {
    public:
        using value_type = std::remove_cvref_t<Result>;
        using difference_type = std::ptrdiff_t;
        using iterator_category = std::input_iterator_tag;
        using iterator_concept = std::forward_iterator_tag;

        iterator() = default;
        Result operator*() const {
            const Group& group = state_->Groups[group_];
            const TA& xa = group.A.empty() ? state_->DefaultA : group.A[a_];
            const TB& xb = group.B.empty() ? state_->DefaultB : group.B[b_];
            return std::invoke(state_->Project, xa, xb, group.Key);
        }
        iterator& operator++() {
            const Group& group = state_->Groups[group_];
            if (++b_ < std::max<std::size_t>(group.B.size(), 1)) return *this;
            b_ = 0;
            if (++a_ < std::max<std::size_t>(group.A.size(), 1)) return *this;
            a_ = 0;
            ++group_;
            return *this;
        }
        iterator operator++(int) {
            iterator copy = *this;
            ++*this;
            return copy;
        }
        bool operator==(const iterator& o) const { return group_ == o.group_ && a_ == o.a_ && b_ == o.b_; }

    private:
        friend class FullOuterJoinView;
        iterator(std::shared_ptr<const State> state, std::size_t group) : state_(std::move(state)), group_(group) {}

        std::shared_ptr<const State> state_;
        std::size_t group_ = 0;
        std::size_t a_ = 0;
        std::size_t b_ = 0;
    };

    explicit FullOuterJoinView(std::shared_ptr<const State> state) : state_(std::move(state)) {}
    iterator begin() const { return iterator(state_, 0); }
    iterator end() const { return iterator(state_, state_->Groups.size()); }

private:
    std::shared_ptr<const State> state_;
};

// Groups `a` and `b` by their keys at once; enumerating the result yields,
// key by key (the keys of `a` in order of first appearance, then the new
// keys of `b`), projection(xa, xb, key) for every pair of the key's elements,
// a side without elements contributing its default alone.
template <std::ranges::input_range RA, std::ranges::input_range RB, class KeyA, class KeyB, class Projection,
          class Eq = std::equal_to<>>
auto FullOuterJoin(RA&& a, RB&& b, KeyA selectKeyA, KeyB selectKeyB, Projection projection,
                   std::ranges::range_value_t<RA> defaultA = {}, std::ranges::range_value_t<RB> defaultB = {},
                   Eq cmp = {}) {
    using TA = std::ranges::range_value_t<RA>;
    using TB = std::ranges::range_value_t<RB>;
    using K = std::remove_cvref_t<std::invoke_result_t<KeyA&, const TA&>>;
    using View = FullOuterJoinView<TA, TB, K, Projection>;
    using Group = typename View::Group;

    Detail::KeyIndex<K, Eq> index(std::move(cmp));
    std::vector<Group> groups;
    for (auto&& element : a) {
        const TA& xa = element;
        K key = std::invoke(selectKeyA, xa);
        auto at = index.Find(key);
        if (!at) {
            at = index.Add(key);
            groups.push_back(Group{std::move(key), {}, {}});
        }
        groups[*at].A.push_back(xa);
    }
    for (auto&& element : b) {
        const TB& xb = element;
        K key = std::invoke(selectKeyB, xb);
        auto at = index.Find(key);
        if (!at) {
            at = index.Add(key);
            groups.push_back(Group{std::move(key), {}, {}});
        }
        groups[*at].B.push_back(xb);
    }
    auto state = std::make_shared<const typename View::State>(
        typename View::State{std::move(groups), std::move(defaultA), std::move(defaultB), std::move(projection)});
    return View(std::move(state));
}

}  // namespace Varnok::IEnumerableExtensions
