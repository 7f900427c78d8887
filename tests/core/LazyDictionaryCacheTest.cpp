/*
 * Checks two keyed containers that ask a factory for a missing key, and the CacheKey type that can
 * serve as a key. LazyDictionary hands out the factory's answer without storing it, so the factory
 * runs again on the next read, while Cache stores what it creates and does so once even when many
 * threads ask together. Disposing a Cache disposes its values in their DisposeOrder and makes it
 * unusable from the moment disposal starts. The helper classes write their disposals to a shared
 * Log, and latches hold threads at the point a test needs.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <future>
#include <latch>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <string_view>
#include <thread>
#include <unordered_map>
#include <vector>

#include "core/DisposeOrder.hpp"
#include "core/Exceptions.hpp"
#include "core/IDisposable.hpp"
#include "core/collections/Cache.hpp"
#include "core/collections/LazyDictionary.hpp"
#include "support/core/PeerDeadline.hpp"

using namespace Varnok;
using Varnok::Collections::Cache;
using Varnok::Collections::CacheKey;
using Varnok::Collections::LazyDictionary;

namespace LazyTestTypes {
// Gets its text from the EnumNames table below, while Shade has only a ToString; between them they
// cover two ways an enum key is named in a message.
enum class Color { Red = 1, Blue = 2 };
enum class Shade { Light = 1 };
inline std::string ToString(Shade) { return "Light-by-ToString"; }
}  // namespace LazyTestTypes

// An explicit specialization has to be declared before the first use that would instantiate the
// template, so it stands ahead of the tests. A value without an entry here, such as 9, appears in
// messages as its number.
template <>
struct Varnok::EnumNames<LazyTestTypes::Color> {
    struct Entry {
        LazyTestTypes::Color Value;
        std::string_view Name;
    };
    static constexpr std::array<Entry, 2> Entries{
        {{LazyTestTypes::Color::Red, "Red"}, {LazyTestTypes::Color::Blue, "Blue"}}};
};

namespace {

// Gives the text of the KeyNotFoundException that f throws. If f returns normally the result is a
// marker that no expected message equals, and an exception of another type passes through and
// fails the test.
template <class F>
std::string MessageOf(F&& f) {
    try {
        f();
    } catch (const KeyNotFoundException& e) {
        return e.what();
    }
    return "<no KeyNotFoundException>";
}

}  // namespace

// ---------------------------------------------------------------- LazyDictionary

TEST(LazyDictionaryTest, WithoutFactoryAnAbsentKeyIsNotFound) {
    LazyDictionary<int, std::string> d;
    EXPECT_EQ(MessageOf([&] { (void)d[5]; }), "Key 5 could not be found");
    EXPECT_FALSE(d.ContainsKey(5));
    std::string value = "untouched";
    // A failed read still writes to its out argument: the old text is replaced by a default value,
    // so a caller cannot keep a fallback in it.
    EXPECT_FALSE(d.TryGetValue(5, value));
    EXPECT_EQ(value, "");
    // MissingDefault can be called like a factory and throws for the key it is given. The extra
    // parentheses keep the comma between the template arguments from splitting the macro's
    // arguments.
    EXPECT_THROW((LazyDictionary<int, int>::MissingDefault(1)), KeyNotFoundException);
}

TEST(LazyDictionaryTest, KeyTextInTheNotFoundMessage) {
    EXPECT_EQ(MessageOf([] { (void)LazyDictionary<std::string, int>()["abc"]; }), "Key abc could not be found");
    // A uint8_t is a character type to a stream, so the key must be converted to a number first:
    // 0xF3 is shown as 243.
    EXPECT_EQ(MessageOf([] { (void)LazyDictionary<std::uint8_t, int>()[0xF3]; }), "Key 243 could not be found");
    EXPECT_EQ(MessageOf([] { (void)LazyDictionary<std::int64_t, int>()[-7]; }), "Key -7 could not be found");
    EXPECT_EQ(MessageOf([] { (void)LazyDictionary<LazyTestTypes::Color, int>()[LazyTestTypes::Color::Blue]; }),
              "Key Blue could not be found");
    EXPECT_EQ(
        MessageOf([] { (void)LazyDictionary<LazyTestTypes::Color, int>()[static_cast<LazyTestTypes::Color>(9)]; }),
        "Key 9 could not be found");
    EXPECT_EQ(MessageOf([] { (void)LazyDictionary<LazyTestTypes::Shade, int>()[LazyTestTypes::Shade::Light]; }),
              "Key Light-by-ToString could not be found");
}

TEST(LazyDictionaryTest, FactoryAnswersWithoutStoring) {
    int calls = 0;
    LazyDictionary<int, std::string> d([&](const int& k) {
        ++calls;
        return "x" + std::to_string(k);
    });
    EXPECT_EQ(d[7], "x7");
    EXPECT_EQ(d[7], "x7");
    EXPECT_EQ(calls, 2) << "the factory runs again on the next read";
    EXPECT_EQ(d.Count(), 0);
    EXPECT_TRUE(d.Keys().empty());
    EXPECT_EQ(d.Values().size(), 0u);
    // ContainsKey counts what the factory could answer, while ContainsStoredKey and Remove look
    // only at stored entries, and two reads of 7 have stored none.
    EXPECT_TRUE(d.ContainsKey(7));
    EXPECT_FALSE(d.ContainsStoredKey(7));
    EXPECT_FALSE(d.Remove(7));
    std::string v;
    EXPECT_TRUE(d.TryGetValue(8, v));
    EXPECT_EQ(v, "x8");
    EXPECT_TRUE(d.Contains({123, "anything"})) << "every pair is 'contained' while a factory is set";
    EXPECT_EQ(d.Count(), 0);
}

TEST(LazyDictionaryTest, FactoryCanBeSetAndUnsetAtAnyTime) {
    LazyDictionary<int, int> d;
    d.Add(1, 10);
    EXPECT_FALSE(d.ContainsKey(2));
    d.OnMissing = [](const int& k) { return -k; };
    EXPECT_EQ(d[2], -2);
    EXPECT_EQ(d[1], 10) << "stored entries win over the factory";
    d.Clear();
    EXPECT_EQ(d.Count(), 0);
    EXPECT_EQ(d[1], -1) << "Clear keeps OnMissing";
    d.OnMissing = nullptr;
    EXPECT_THROW((void)d[1], KeyNotFoundException);
}

TEST(LazyDictionaryTest, NullResultsOfTheFactory) {
    LazyDictionary<int, std::shared_ptr<int>> d([](const int&) { return std::shared_ptr<int>(); });
    std::shared_ptr<int> v = std::make_shared<int>(1);
    // TryGetValue treats a null result as not found and overwrites v with it, whereas the index
    // returns the null without throwing. An empty optional is handled like a null pointer.
    EXPECT_FALSE(d.TryGetValue(1, v));
    EXPECT_EQ(v, nullptr);
    EXPECT_EQ(d[1], nullptr);

    LazyDictionary<int, std::optional<int>> o([](const int&) { return std::optional<int>(); });
    std::optional<int> ov = 3;
    EXPECT_FALSE(o.TryGetValue(1, ov));
    EXPECT_FALSE(ov.has_value());
    LazyDictionary<int, std::optional<int>> o2([](const int& k) { return std::optional<int>(k); });
    EXPECT_TRUE(o2.TryGetValue(4, ov));
    EXPECT_EQ(ov, 4);
}

TEST(LazyDictionaryTest, FailingFactory) {
    LazyDictionary<int, std::string> d([](const int&) -> std::string { throw std::runtime_error("boom"); });
    std::string v = "before";
    // TryGetValue turns the factory's exception into false and a default value. The index lets the
    // same exception through with its own type, not as a KeyNotFoundException.
    EXPECT_FALSE(d.TryGetValue(1, v));
    EXPECT_EQ(v, "");
    EXPECT_THROW((void)d[1], std::runtime_error);
    LazyDictionary<int, std::string> e([](const int&) -> std::string { throw InvalidOperationException("no"); });
    EXPECT_THROW((void)e[1], InvalidOperationException);
    EXPECT_FALSE(e.TryGetValue(1, v));
}

TEST(LazyDictionaryTest, AddAndIndexedWrite) {
    LazyDictionary<std::string, int> d;
    d.Add("a", 1);
    try {
        d.Add("a", 2);
        FAIL();
    } catch (const ArgumentException& e) {
        EXPECT_STREQ(e.what(), "An item with the same key has already been added. Key: a");
    }
    EXPECT_EQ(d["a"], 1) << "a failed Add changes nothing";
    d.Set("a", 3);
    EXPECT_EQ(d["a"], 3);
    // Set adds an absent key as readily as it replaces a present one; only Add insists that the
    // key is new.
    d.Set("b", 4);
    EXPECT_EQ(d.Count(), 2);
    EXPECT_TRUE(d.ContainsKey("b"));
    EXPECT_FALSE(d.ContainsKey("B")) << "text keys are case-sensitive";
    EXPECT_TRUE(d.Remove("a"));
    EXPECT_FALSE(d.Remove("a"));
    EXPECT_EQ(d.Count(), 1);
}

TEST(LazyDictionaryTest, NullKeysAreRejected) {
    LazyDictionary<std::shared_ptr<int>, int> d([](const std::shared_ptr<int>&) { return 0; });
    // The factory would answer 0 for this key, so the exception shows that the null check comes
    // before the factory is asked.
    EXPECT_THROW((void)d[nullptr], ArgumentNullException);
    EXPECT_THROW(d.Add(nullptr, 1), ArgumentNullException);
    EXPECT_THROW(d.Set(nullptr, 1), ArgumentNullException);
    EXPECT_THROW(d.ContainsKey(nullptr), ArgumentNullException);
    auto k = std::make_shared<int>(1);
    d.Add(k, 5);
    EXPECT_EQ(d[k], 5);
}

TEST(LazyDictionaryTest, EnumerationInInsertionOrderAndLiveViews) {
    LazyDictionary<int, std::string> d{{3, "c"}, {1, "a"}, {2, "b"}};
    std::vector<int> keys;
    for (const auto& [k, v] : d) keys.push_back(k);
    EXPECT_EQ(keys, (std::vector<int>{3, 1, 2}));
    // Both views are taken before the Add, so finding 9 and "z" through them shows that they read
    // the dictionary itself and not a snapshot.
    auto kv = d.Keys();
    auto vv = d.Values();
    d.Add(9, "z");
    EXPECT_EQ(std::vector<int>(kv.begin(), kv.end()), (std::vector<int>{3, 1, 2, 9})) << "a live view";
    EXPECT_EQ(std::vector<std::string>(vv.begin(), vv.end()), (std::vector<std::string>{"c", "a", "b", "z"}));
    d.Remove(1);
    // The keys are compared as a set because the order after a removal is not part of what is
    // checked. The lookups that follow make sure the remaining keys still lead to their own
    // values.
    std::set<int> after(kv.begin(), kv.end());
    EXPECT_EQ(after, (std::set<int>{2, 3, 9}));
    for (int k : {2, 3, 9}) EXPECT_TRUE(d.ContainsStoredKey(k));
    EXPECT_EQ(d[9], "z");
    EXPECT_EQ(d[2], "b");
}

TEST(LazyDictionaryTest, PairCollectionMembers) {
    LazyDictionary<int, std::string> d;
    d.Add({1, "a"});
    d.Add({2, "b"});
    EXPECT_FALSE(d.IsReadOnly());
    EXPECT_TRUE(d.Contains({1, "a"}));
    EXPECT_FALSE(d.Contains({1, "b"}));
    // The explicit pair type picks the overload that removes a whole pair; a plain key would be
    // removed whatever its value.
    EXPECT_FALSE(d.Remove(std::pair<int, std::string>{1, "b"})) << "the value must match too";
    EXPECT_TRUE(d.Remove(std::pair<int, std::string>{1, "a"}));
    std::vector<std::pair<int, std::string>> out(3);
    d.CopyTo(out, 1);
    EXPECT_EQ(out[1], (std::pair<int, std::string>{2, "b"}));
    // One entry is left and the target has three places, so index 1 fits, while index 3 leaves no
    // room. A negative index is reported as a different kind of error.
    EXPECT_THROW(d.CopyTo(out, 3), ArgumentException);
    EXPECT_THROW(d.CopyTo(out, -1), ArgumentOutOfRangeException);
}

// ---------------------------------------------------------------- Cache

TEST(CacheTest, GetCreatesOnceAndStores) {
    int calls = 0;
    Cache<int, std::string> c([&](const int& k) {
        ++calls;
        return "v" + std::to_string(k);
    });
    EXPECT_FALSE(c.ContainsEntry(1));
    EXPECT_EQ(c.Get(1), "v1");
    EXPECT_EQ(c.Get(1), "v1");
    EXPECT_EQ(calls, 1);
    EXPECT_TRUE(c.ContainsEntry(1));
    c.Set(1, "other");
    EXPECT_EQ(c.Get(1), "other");
    c.Remove(1);
    // Removing a key that is not cached does nothing. After the removal of 1 the next Get has to
    // create the value anew, which brings the count of factory calls to 2.
    c.Remove(42);
    EXPECT_FALSE(c.ContainsEntry(1));
    EXPECT_EQ(c.Get(1), "v1");
    EXPECT_EQ(calls, 2);
}

TEST(CacheTest, DefaultFactoryFailsWithKeyNotFound) {
    Cache<int, int> c;
    EXPECT_EQ(MessageOf([&] { c.Get(5); }), "Key 5 could not be found");
    EXPECT_FALSE(c.ContainsEntry(5));
    c.Set(5, 1);
    EXPECT_EQ(c.Get(5), 1);
}

TEST(CacheTest, NullResults) {
    int calls = 0;
    auto factory = [&](const int&) {
        ++calls;
        return std::shared_ptr<int>();
    };
    // Without the second argument a null result is returned but not stored, so each Get asks the
    // factory again. With true the null counts as a cached value and the second Get finds it.
    Cache<int, std::shared_ptr<int>> noNulls(factory);
    EXPECT_EQ(noNulls.Get(1), nullptr);
    EXPECT_EQ(noNulls.Get(1), nullptr);
    EXPECT_EQ(calls, 2);
    EXPECT_FALSE(noNulls.ContainsEntry(1));

    calls = 0;
    Cache<int, std::shared_ptr<int>> nulls(factory, true);
    EXPECT_EQ(nulls.Get(1), nullptr);
    EXPECT_EQ(nulls.Get(1), nullptr);
    EXPECT_EQ(calls, 1);
    EXPECT_TRUE(nulls.ContainsEntry(1));
}

TEST(CacheTest, MergeKeepsCachedValues) {
    Cache<int, std::string> c;
    c.Set(2, "z");
    c.Merge(std::vector<std::pair<int, std::string>>{{1, "a"}, {2, "b"}});
    std::map<int, std::string> all(c.begin(), c.end());
    EXPECT_EQ(all, (std::map<int, std::string>{{1, "a"}, {2, "z"}}));
    // The same new key twice: the second add fails, the pairs before it stay.
    EXPECT_THROW(c.Merge({{3, "c"}, {4, "d"}, {3, "e"}, {5, "f"}}), ArgumentException);
    // The first pair for 3 keeps its "c" and the later "e" never replaces it. The pair for 5
    // stands behind the failing one and is not reached.
    EXPECT_EQ(c.Get(3), "c");
    EXPECT_EQ(c.Get(4), "d");
    EXPECT_FALSE(c.ContainsEntry(5));
    // A key already cached may appear more than once: it is ignored each time.
    c.Merge({{2, "y"}, {2, "x"}});
    EXPECT_EQ(c.Get(2), "z");
}

TEST(CacheTest, FailingFactoryLeavesTheCacheUnchangedAndReleasesTheLock) {
    Cache<int, int> c([](const int& k) -> int {
        if (k < 0) throw std::runtime_error("negative");
        return k * 2;
    });
    EXPECT_THROW(c.Get(-1), std::runtime_error);
    EXPECT_FALSE(c.ContainsEntry(-1));
    // The Get runs on another thread because a factory may call back into its own cache, so the
    // thread that failed could re-enter even if it still held the lock. The wait is bounded, so a
    // lock left behind is reported by the assertion.
    auto other = std::async(std::launch::async, [&] { return c.Get(4); });
    ASSERT_EQ(other.wait_for(Testing::PeerDeadline), std::future_status::ready) << "lock still held";
    EXPECT_EQ(other.get(), 8);
}

TEST(CacheTest, FactoryMayUseTheSameCache) {
    Cache<int, std::uint64_t> fib;
    // The factory is set after construction because it refers to the cache itself. Each Get stores
    // nested entries while the outer one is still at work, so the lock must admit its own thread
    // again. The keys 0 to 50 are each created once, which gives 51 entries; without the stored
    // values the number of calls would explode.
    fib.SetOnMissing([&fib](const int& n) -> std::uint64_t { return n < 2 ? n : fib.Get(n - 1) + fib.Get(n - 2); });
    EXPECT_EQ(fib.Get(50), 12586269025ull);
    EXPECT_EQ(fib.Count(), 51u);
}

TEST(CacheTest, ConcurrentGetsOfOneMissingKeyRunTheFactoryOnce) {
    for (int round = 0; round < 5; ++round) {
        std::atomic<int> calls{0};
        Cache<int, std::shared_ptr<int>> c([&](const int& k) {
            calls.fetch_add(1);
            std::this_thread::sleep_for(std::chrono::milliseconds(20));  // widen the window for a second creation
            return std::make_shared<int>(k);
        });
        constexpr int kThreads = 12;
        // No thread gets past the latch until all twelve have arrived, so their calls to Get fall
        // as close together as possible.
        std::latch start(kThreads);
        std::vector<std::shared_ptr<int>> results(kThreads);
        std::vector<std::thread> threads;
        for (int i = 0; i < kThreads; ++i)
            threads.emplace_back([&, i] {
                start.arrive_and_wait();
                // Each thread writes only its own element and the vector is never resized, so no
                // lock is needed; the results are read after the joins.
                results[i] = c.Get(round);
            });
        for (auto& t : threads) t.join();
        EXPECT_EQ(calls.load(), 1) << "round " << round;
        for (const auto& r : results) {
            ASSERT_NE(r, nullptr);
            EXPECT_EQ(r.get(), results[0].get()) << "every caller got the one created value";
        }
    }
}

TEST(CacheTest, ConcurrentGetsOfManyKeys) {
    std::atomic<int> calls{0};
    Cache<int, int> c([&](const int& k) {
        calls.fetch_add(1);
        return k + 1;
    });
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t)
        threads.emplace_back([&] {
            // The eight threads walk the same 50 keys ten times each. That makes 4000 reads but
            // only 50 creations.
            for (int i = 0; i < 500; ++i) EXPECT_EQ(c.Get(i % 50), i % 50 + 1);
        });
    for (auto& t : threads) t.join();
    EXPECT_EQ(calls.load(), 50);
}

namespace {

// Keeps the names in the order of disposal. The disposable objects hold a reference to it, so it
// has to outlive them.
struct Log {
    std::vector<std::string> disposed;
};

class Tracked : public IDisposable {
public:
    Tracked(Log& log, std::string name) : log_(log), name_(std::move(name)) {}
    // Adds the name on each call without a guard, so a value disposed twice would show up twice in
    // the log.
    void Dispose() override { log_.disposed.push_back(name_); }

private:
    Log& log_;
    std::string name_;
};

class OrderedTracked : public Tracked, public IDisposeOrdered {
public:
    OrderedTracked(Log& log, std::string name, DisposeOrder order) : Tracked(log, std::move(name)), order_(order) {}
    DisposeOrder GetDisposeOrder() const override { return order_; }

private:
    DisposeOrder order_;
};

// Its order of 0 places it ahead of the values with a larger order or none, so those are still
// waiting when it throws.
class Throwing : public IDisposable, public IDisposeOrdered {
public:
    void Dispose() override { throw std::runtime_error("dispose failed"); }
    DisposeOrder GetDisposeOrder() const override { return DisposeOrder(0); }
};

class NotDisposable {
public:
    virtual ~NotDisposable() = default;
};

}  // namespace

TEST(CacheTest, DisposalFollowsTheDisposeOrder) {
    Log log;
    auto c = std::make_unique<Cache<int, std::shared_ptr<IDisposable>>>();
    // The orders 2, none and 1 are given to the keys 1, 2 and 3, so neither key order nor
    // insertion order would produce the expected list.
    c->Set(1, std::make_shared<OrderedTracked>(log, "two", DisposeOrder(2)));
    c->Set(2, std::make_shared<Tracked>(log, "none"));
    c->Set(3, std::make_shared<OrderedTracked>(log, "one", DisposeOrder(1)));
    c->Dispose();
    EXPECT_EQ(log.disposed, (std::vector<std::string>{"one", "two", "none"}));
    EXPECT_TRUE(c->Disposed());
    c->Dispose();
    EXPECT_EQ(log.disposed.size(), 3u) << "a second Dispose does nothing";
    EXPECT_EQ(c->begin(), c->end()) << "the entries were dropped";
    EXPECT_THROW(c->Get(1), ObjectDisposedException);
}

namespace {

// Holds its disposal until released, so another thread can act while the cache is being disposed.
class SlowToDispose : public IDisposable {
public:
    void Dispose() override {
        // Tells the test that disposal is under way, then blocks. A latch cannot be reset, so each
        // object serves for one such meeting.
        started.count_down();
        release.wait();
    }
    std::latch started{1};
    std::latch release{1};
};

}  // namespace

TEST(CacheTest, ACacheBeingDisposedIsNoLongerUsable) {
    auto slow = std::make_shared<SlowToDispose>();
    int created = 0;
    Cache<int, std::shared_ptr<IDisposable>> c([&](const int&) -> std::shared_ptr<IDisposable> {
        ++created;
        return std::make_shared<SlowToDispose>();
    });
    c.Set(1, slow);
    std::thread disposer([&] { c.Dispose(); });
    // Without this wait the calls below could run before the disposer thread has started, and they
    // would succeed.
    slow->started.wait();
    // A value made now would be dropped with the cache, never disposed.
    EXPECT_THROW(c.Get(2), ObjectDisposedException);
    EXPECT_THROW(c.Set(3, nullptr), ObjectDisposedException);
    EXPECT_THROW(c.Merge({{4, nullptr}}), ObjectDisposedException);
    EXPECT_EQ(created, 0);
    // Has to come before the join, since the disposer stays blocked inside Dispose until the latch
    // opens.
    slow->release.count_down();
    disposer.join();
    EXPECT_TRUE(c.Disposed());
    EXPECT_THROW(c.Get(1), ObjectDisposedException);
}

TEST(CacheTest, DisposalKeepsEnumerationOrderAmongEqualOrdersAndSurvivesFailures) {
    Log log;
    Cache<int, std::shared_ptr<IDisposable>> c(nullptr, true);
    DisposeOrder unset;
    unset.Order = std::nullopt;
    c.Set(1, std::make_shared<OrderedTracked>(log, "unset", unset));
    // The exception from this value must not keep the later ones from being disposed, and the null
    // under key 5 must be skipped.
    c.Set(2, std::make_shared<Throwing>());
    c.Set(3, std::make_shared<OrderedTracked>(log, "max", DisposeOrder(2147483647)));
    c.Set(4, std::make_shared<Tracked>(log, "plain"));
    c.Set(5, nullptr);
    c.Set(6, std::make_shared<OrderedTracked>(log, "minus", DisposeOrder(-5)));
    c.Set(7, std::make_shared<OrderedTracked>(log, "zero", DisposeOrder()));
    // The expected order: ascending, and among the equal orders (unset, none and
    // 2147483647) the cache's own enumeration order.
    std::vector<std::string> tail;
    // The order is read from the cache and not assumed, because the sequence of the Set calls is
    // no promise about enumeration. It must be read before Dispose, which drops the entries.
    for (const auto& [k, v] : c) {
        if (k == 1) tail.push_back("unset");
        if (k == 3) tail.push_back("max");
        if (k == 4) tail.push_back("plain");
    }
    c.Dispose();
    std::vector<std::string> expected{"minus", "zero"};
    expected.insert(expected.end(), tail.begin(), tail.end());
    EXPECT_EQ(log.disposed, expected);
}

TEST(CacheTest, ValuesThatAreNotDisposableArePassedOver) {
    Cache<int, std::shared_ptr<NotDisposable>> a;
    a.Set(1, std::make_shared<NotDisposable>());
    a.Dispose();
    Cache<int, int> b;
    b.Set(1, 1);
    b.Dispose();
    EXPECT_TRUE(a.Disposed());
    EXPECT_TRUE(b.Disposed());
}

TEST(CacheTest, DestroyingAnUndisposedCacheDoesNotDisposeItsValues) {
    Log log;
    auto value = std::make_shared<Tracked>(log, "kept");
    {
        Cache<int, std::shared_ptr<Tracked>> c;
        c.Set(1, value);
    }
    // Only an explicit Dispose reaches the values. The destructor just lets go of its share, and
    // the object lives on through value.
    EXPECT_TRUE(log.disposed.empty());
}

// ---------------------------------------------------------------- CacheKey

TEST(CacheKeyTest, EqualityAndHash) {
    const auto a = CacheKey::For<int>("name");
    const auto b = CacheKey::For<int>("Name");
    const auto c = CacheKey::For<int>("name");
    const auto d = CacheKey::For<long>("name");
    const auto n1 = CacheKey::For<int>();
    const auto n2 = CacheKey::For<int>(std::nullopt);
    EXPECT_NE(a, b) << "names differing only in case";
    EXPECT_EQ(a, c);
    EXPECT_NE(a, d) << "same name, different types";
    EXPECT_EQ(n1, n2) << "two null names";
    EXPECT_NE(n1, a);
    EXPECT_TRUE(a.Equals(a));
    // Equal keys must have equal hashes, or the unordered_map below could keep a and c as two
    // entries.
    EXPECT_EQ(a.GetHashCode(), c.GetHashCode());
    EXPECT_EQ(n1.GetHashCode(), n2.GetHashCode());
    EXPECT_EQ(a.Type(), std::type_index(typeid(int)));
    EXPECT_EQ(a.Name(), "name");

    std::unordered_map<CacheKey, int> m;
    m[a] = 1;
    m[b] = 2;
    // c equals a, so this overwrites the 1 with 3 and the map stays at two entries.
    m[c] = 3;
    EXPECT_EQ(m.size(), 2u);
    EXPECT_EQ(m.at(a), 3);
    Cache<CacheKey, int> keyed([](const CacheKey& k) { return k.Name() ? static_cast<int>(k.Name()->size()) : -1; });
    EXPECT_EQ(keyed.Get(a), 4);
    EXPECT_EQ(keyed.Get(n1), -1);
}
