#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <forward_list>
#include <fstream>
#include <future>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <tuple>
#include <typeindex>
#include <vector>

#include <unistd.h>

#include "core/AssemblyExtensions.hpp"
#include "core/EventHandlerListExtensions.hpp"
#include "core/Exceptions.hpp"
#include "core/FileInfoExtensions.hpp"
#include "core/IDisposable.hpp"
#include "core/IEnumerableExtensions.hpp"
#include "core/ObjectExtensions.hpp"
#include "core/TypeExtensions.hpp"
#include "core/collections/OfType.hpp"
#include "support/core/PeerDeadline.hpp"

using namespace Varnok;
namespace IE = Varnok::IEnumerableExtensions;

namespace {

// A source that counts how far it has been read.
struct CountingSource {
    // The counter lives outside the source, so reads through any copy of the source or of its
    // iterators add to the same number.
    std::vector<int> values;
    int* reads;
    struct iterator {
        // The defaults let an iterator be built without a source, which the standard iterator
        // concepts ask for. Such an iterator must not be dereferenced.
        const CountingSource* owner = nullptr;
        std::size_t at = 0;
        using value_type = int;
        using difference_type = std::ptrdiff_t;
        int operator*() const {
            // Only a dereference counts as a read; stepping or comparing does not. Dereferencing
            // the same position twice counts two.
            ++*owner->reads;
            return owner->values[at];
        }
        iterator& operator++() {
            ++at;
            return *this;
        }
        iterator operator++(int) {
            auto copy = *this;
            ++at;
            return copy;
        }
        // Compares positions only, so it is meaningful just for iterators of one source.
        bool operator==(const iterator& o) const { return at == o.at; }
    };
    // The iterator keeps this object's address, so the source has to outlive it and stay where it
    // is.
    iterator begin() const { return {this, 0}; }
    iterator end() const { return {this, values.size()}; }
};

}  // namespace

TEST(ChunkTest, CutsIntoListsTheLastOneShorter) {
    using Chunks = std::vector<std::vector<int>>;
    // Copies the chunks out while walking the view, so a failure that shows only on enumeration
    // still happens inside the calling expectation.
    auto collect = [](auto&& view) {
        Chunks out;
        for (auto chunk : view) out.push_back(chunk);
        return out;
    };
    const std::vector<int> five{1, 2, 3, 4, 5};
    // Five elements by two give 2 + 2 + 1; the remainder forms a short last chunk rather than
    // being dropped or padded.
    EXPECT_EQ(collect(IE::Chunk(five, 2)), (Chunks{{1, 2}, {3, 4}, {5}}));
    EXPECT_EQ(collect(IE::Chunk(five, 5)), (Chunks{{1, 2, 3, 4, 5}}));
    EXPECT_EQ(collect(IE::Chunk(five, 9)), (Chunks{{1, 2, 3, 4, 5}}));
    EXPECT_EQ(collect(IE::Chunk(std::vector<int>{}, 2)), Chunks{});
    // A forward_list has neither size() nor random access, so chunking has to work by stepping
    // alone.
    EXPECT_EQ(collect(IE::Chunk(std::forward_list<int>{7, 8, 9}, 2)), (Chunks{{7, 8}, {9}}));
    // A size of zero over an empty source passes, because there is no element to put into a chunk;
    // the next line shows the same size failing once there are elements.
    EXPECT_EQ(collect(IE::Chunk(std::vector<int>{}, 0)), Chunks{});
    EXPECT_THROW(collect(IE::Chunk(five, 0)), ArgumentOutOfRangeException);
}

TEST(ChunkTest, ReadsOnlyAsFarAsTheConsumerGoes) {
    int reads = 0;
    CountingSource source{{1, 2, 3, 4, 5, 6}, &reads};
    auto chunks = IE::Chunk(source, 2);
    EXPECT_EQ(reads, 0) << "nothing is read before enumeration";
    auto it = chunks.begin();
    const std::vector<int> first = *it;
    // The first chunk costs exactly its two elements: there is no reading ahead into the third
    // one, and copying the chunk out does not read the source again.
    EXPECT_EQ(reads, 2);
    ++it;
    // The first chunk was copied before the step, so it must not share storage that the second one
    // reuses.
    EXPECT_EQ(first, (std::vector<int>{1, 2})) << "a kept chunk survives reading on";
    EXPECT_EQ(*it, (std::vector<int>{3, 4}));
    EXPECT_EQ(reads, 4);
}

TEST(ForEachTest, VisitsInOrderAndLetsErrorsOut) {
    std::vector<int> seen;
    IE::ForEach(std::vector<int>{3, 1, 2}, [&](int v) { seen.push_back(v); });
    EXPECT_EQ(seen, (std::vector<int>{3, 1, 2}));
    // The second element of 3, 1, 2 raises the error, and it must come out of ForEach with its
    // type unchanged.
    EXPECT_THROW(IE::ForEach(seen,
                             [](int v) {
                                 if (v == 1) throw std::runtime_error("stop");
                             }),
                 std::runtime_error);
}

// Rows come out grouped by key, in the order in which the keys first appear: the left sequence
// first, then keys found only on the right.
TEST(FullOuterJoinTest, PairsMatchesAndDefaultsKeyByKey) {
    using Item = std::pair<int, std::string>;
    using Row = std::tuple<std::string, std::string, int>;
    const std::vector<Item> a{{1, "x"}, {2, "y"}};
    const std::vector<Item> b{{2, "p"}, {3, "q"}};
    auto key = [](const Item& i) { return i.first; };
    // The key is taken from the third argument, not from the items. On an unmatched side the item
    // is a default one whose own key is 0, so row 3 could not get its key from the left item.
    auto project = [](const Item& xa, const Item& xb, int k) { return Row{xa.second, xb.second, k}; };
    auto rows = IE::FullOuterJoin(a, b, key, key, project);
    // Key 1 is only on the left and gets an empty right text, key 2 is on both sides, and key 3 is
    // only on the right and gets an empty left text.
    EXPECT_EQ(std::vector<Row>(rows.begin(), rows.end()),
              (std::vector<Row>{{"x", "", 1}, {"y", "p", 2}, {"", "q", 3}}));

    // The two items with key 5 are deliberately apart, with key 6 between them, to show that
    // grouping brings them together.
    const std::vector<Item> a2{{5, "a1"}, {6, "z"}, {5, "a2"}};
    const std::vector<Item> b2{{5, "b1"}, {5, "b2"}};
    auto cross = IE::FullOuterJoin(a2, b2, key, key, project, Item{0, "-"}, Item{0, "?"});
    // Key 5 has two items on each side and gives 2 x 2 = 4 rows, with the left item varying
    // slowest. Key 6 has no right item and takes the "?" default. The "-" default is not used,
    // since both right items find a partner.
    EXPECT_EQ(std::vector<Row>(cross.begin(), cross.end()),
              (std::vector<Row>{{"a1", "b1", 5}, {"a1", "b2", 5}, {"a2", "b1", 5}, {"a2", "b2", 5}, {"z", "?", 6}}));
}

TEST(FullOuterJoinTest, ProjectsLazilyAndHonoursTheComparer) {
    int projections = 0;
    const std::vector<std::string> a{"Apple", "pear"};
    const std::vector<std::string> b{"APPLE", "Plum"};
    auto lower = [](const std::string& s) {
        std::string l = s;
        // std::tolower takes an int that must fit an unsigned char or be EOF, so a negative char
        // has to be converted first.
        for (char& c : l) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        return l;
    };
    // Gets the lowercased keys, not the original texts. "pear" and "plum" differ as whole strings
    // but share their first letter, so they join only if this comparer is used. Without it the
    // result would have three rows, two of them with "none".
    auto firstLetterEq = [](const std::string& x, const std::string& y) { return x.substr(0, 1) == y.substr(0, 1); };
    auto rows = IE::FullOuterJoin(
        a, b, lower, lower,
        [&](const std::string& xa, const std::string& xb, const std::string&) {
            ++projections;
            return xa + "+" + xb;
        },
        std::string("none"), std::string("none"), firstLetterEq);
    // Building the view must not call the projection; the count moves only once rows are read.
    EXPECT_EQ(projections, 0);
    EXPECT_EQ(std::vector<std::string>(rows.begin(), rows.end()),
              (std::vector<std::string>{"Apple+APPLE", "pear+Plum"}));
    // One projection for each of the two rows: the matching itself calls none, and no row is
    // projected twice.
    EXPECT_EQ(projections, 2);
}

namespace {
// The virtual destructor makes the type polymorphic, which a run-time cast down to Left or Right
// needs.
struct Kind {
    virtual ~Kind() = default;
};
struct Left : Kind {
    int Id = 0;
    explicit Left(int id) : Id(id) {}
};
struct Right : Kind {};
}  // namespace

TEST(OfTypeTest, PicksTheElementsOfOneKindInOrder) {
    // A null pointer and an element of the other kind stand before the first Left, so finding it
    // means passing over both without touching the null.
    const std::vector<std::shared_ptr<Kind>> items{nullptr, std::make_shared<Right>(), std::make_shared<Left>(1),
                                                   std::make_shared<Left>(2)};
    EXPECT_EQ(Collections::FirstOfType<Left>(items)->Id, 1);
    // The wanted kind may be const even though the sequence holds pointers to non-const objects.
    EXPECT_EQ(Collections::FirstOfType<const Left>(items)->Id, 1);
    // With no match, whether the sequence is empty or holds only other kinds, the answer is a null
    // pointer and not an error.
    EXPECT_EQ(Collections::FirstOfType<Left>(std::vector<std::shared_ptr<Kind>>{}), nullptr);
    EXPECT_EQ(Collections::FirstOfType<Left>(std::vector<std::shared_ptr<Kind>>{std::make_shared<Right>()}), nullptr);

    const auto lefts = Collections::AllOfType<Left>(items);
    ASSERT_EQ(lefts.size(), 2u);
    EXPECT_EQ(lefts[0]->Id, 1);
    EXPECT_EQ(lefts[1]->Id, 2);
    // The null element is of no kind, so it does not add to this count.
    EXPECT_EQ(Collections::AllOfType<Right>(items).size(), 1u);
}

namespace {

class Disposable : public IDisposable {
public:
    int disposals = 0;
    bool fail = false;
    void Dispose() override {
        // Counts before it may throw, so a test can tell that a failing Dispose was really called.
        ++disposals;
        if (fail) throw IOException("port gone");
    }
};

// Not disposable, but polymorphic, so its run-time type can still be asked for.
class Plain {
public:
    virtual ~Plain() = default;
};

// Its two bases are unrelated, so going from a Plain pointer to IDisposable takes a sideways cast
// that only the run-time type can answer.
class DisposablePlain : public Plain, public IDisposable {
public:
    int disposals = 0;
    void Dispose() override { ++disposals; }
};

}  // namespace

TEST(SafeDisposeTest, DisposesWhatIsDisposableAndSwallowsFailures) {
    // Three shapes of nothing: the bare null literal, a typed null pointer and an empty
    // shared_ptr. The calls must compile as well as do nothing.
    ObjectExtensions::SafeDispose(nullptr);
    ObjectExtensions::SafeDispose(static_cast<IDisposable*>(nullptr));
    ObjectExtensions::SafeDispose(std::shared_ptr<Disposable>());

    auto failing = std::make_shared<Disposable>();
    failing->fail = true;
    // The exception stops inside SafeDispose, and the count below shows it was swallowed after one
    // attempt, with no second try.
    EXPECT_NO_THROW(ObjectExtensions::SafeDispose(failing));
    EXPECT_EQ(failing->disposals, 1);

    auto owned = std::make_unique<Disposable>();
    // The unique_ptr is passed without being moved, so it still owns the object and the count can
    // be read afterwards.
    ObjectExtensions::SafeDispose(owned);
    EXPECT_EQ(owned->disposals, 1);

    DisposablePlain hidden;
    Plain* asPlain = &hidden;
    ObjectExtensions::SafeDispose(asPlain);
    EXPECT_EQ(hidden.disposals, 1) << "found through the object's run-time type";

    Plain plain;
    int number = 0;
    // Neither a non-disposable class nor an int, which has no run-time type to ask, can be
    // disposed, yet both calls must compile and pass without effect.
    ObjectExtensions::SafeDispose(&plain);
    ObjectExtensions::SafeDispose(&number);
}

namespace {

// A small type description of the kind the container provides.
struct FakeType {
    // The name is the whole identity of a type here: two separate copies with equal names compare
    // equal.
    std::string name;
    std::shared_ptr<FakeType> base;
    std::shared_ptr<FakeType> definition;
    std::vector<std::string> assignableTo;

    // Declared without a body. A type can be looked up only if it has a specialisation, as
    // IChannel has below; any other would fail to link.
    template <class T>
    static FakeType Of();

    bool operator==(const FakeType& o) const { return name == o.name; }
    std::optional<FakeType> BaseType() const { return base ? std::optional<FakeType>(*base) : std::nullopt; }
    bool IsGenericType() const { return definition != nullptr; }
    // A type that is not generic answers with itself, so callers must ask IsGenericType first if
    // they need to tell the two apart.
    FakeType GetGenericTypeDefinition() const { return definition ? *definition : *this; }
    bool IsAssignableTo(const FakeType& other) const {
        // Tries the type itself, then its own list, then its base, which repeats the three steps.
        // SerialChannel lists nothing, but its base Channel lists IChannel, so it is assignable to
        // IChannel.
        if (other == *this) return true;
        for (const auto& n : assignableTo) {
            if (n == other.name) return true;
        }
        return base && base->IsAssignableTo(other);
    }
};

struct IChannel {};
// A specialisation has to be declared before the first use of Of<IChannel>(), so it stands ahead
// of the tests.
template <>
FakeType FakeType::Of<IChannel>() {
    return FakeType{"IChannel", nullptr, nullptr, {}};
}

}  // namespace

TEST(TypeExtensionsTest, CastsClosesAndBaseChains) {
    auto root = std::make_shared<FakeType>(FakeType{"Object", nullptr, nullptr, {}});
    auto channel = std::make_shared<FakeType>(FakeType{"Channel", root, nullptr, {"IChannel"}});
    const FakeType serial{"SerialChannel", channel, nullptr, {}};
    const FakeType openList{"List`1", root, nullptr, {}};
    // Its definition is a copy of openList; the names match, so the copy still counts as the same
    // open type.
    const FakeType intList{"List`1[Int32]", root, std::make_shared<FakeType>(openList), {}};

    EXPECT_TRUE(TypeExtensions::CanBeCastTo<IChannel>(serial));
    // A type can be cast to itself, without being named in its own list.
    EXPECT_TRUE(TypeExtensions::CanBeCastTo<IChannel>(FakeType::Of<IChannel>()));
    EXPECT_FALSE(TypeExtensions::CanBeCastTo<IChannel>(*root));
    EXPECT_TRUE(TypeExtensions::Closes(intList, openList));
    EXPECT_FALSE(TypeExtensions::Closes(serial, openList));
    // Being generic is not enough; the definition has to be the one asked about.
    EXPECT_FALSE(TypeExtensions::Closes(intList, *channel));

    auto names = [](const std::vector<FakeType>& types) {
        std::vector<std::string> out;
        for (const auto& t : types) out.push_back(t.name);
        return out;
    };
    // The chain begins with the type itself and ends with the root, nearest first. A type without
    // a base, as two lines below, gives a chain of one.
    EXPECT_EQ(names(TypeExtensions::GetBaseTypes(*channel)), (std::vector<std::string>{"Channel", "Object"}));
    EXPECT_EQ(names(TypeExtensions::GetBaseTypes(serial)),
              (std::vector<std::string>{"SerialChannel", "Channel", "Object"}));
    EXPECT_EQ(names(TypeExtensions::GetBaseTypes(*root)), (std::vector<std::string>{"Object"}));
}

namespace {
struct Module {
    std::vector<std::string> titles;
    const std::vector<std::string>& TitleAttributes() const { return titles; }
};
}  // namespace

TEST(AssemblyExtensionsTest, TitleFallsBackToTheApplicationName) {
    // The first of several titles is the one used. An empty first title is treated like a missing
    // one and leads to the fallback name.
    const Module titled{{"Field Reader", "Other"}};
    const Module untitled{{}};
    const Module emptyTitle{{""}};
    EXPECT_EQ(AssemblyExtensions::GetTitle(&titled), "Field Reader");
    EXPECT_EQ(AssemblyExtensions::GetTitle(&untitled), "Varnok Application");
    EXPECT_EQ(AssemblyExtensions::GetTitle(&emptyTitle), "Varnok Application");
    // A null pointer of a known type and the bare null literal can select different overloads, so
    // both are tried.
    EXPECT_EQ(AssemblyExtensions::GetTitle(static_cast<const Module*>(nullptr)), "Varnok Application");
    EXPECT_EQ(AssemblyExtensions::GetTitle(nullptr), "Varnok Application");
}

TEST(FileInfoExtensionsTest, CreatesTheFolderButNotTheFile) {
    namespace fs = std::filesystem;
    // The process id keeps two test runs at the same time out of each other's folder, and the
    // removal below clears what an earlier process with that id may have left.
    const fs::path base = fs::temp_directory_path() / ("ostrel-fileinfo-" + std::to_string(::getpid()));
    fs::remove_all(base);
    // The empty third part is skipped and adds no path level. Folders are made for everything but
    // the last part, which is taken as the file name.
    const fs::path file = FileInfoExtensions::EnsureFileLocation(base.string(), "logs", "", "deep", "2024.txt");
    EXPECT_EQ(file, base / "logs" / "deep" / "2024.txt");
    EXPECT_TRUE(fs::is_directory(base / "logs" / "deep"));
    EXPECT_FALSE(fs::exists(file));
    // A rooted part starts the path afresh.
    EXPECT_EQ(FileInfoExtensions::EnsureFileLocation("ignored", base / "x.txt"), base / "x.txt");
    // A bare name has no folder part, so the path comes back unchanged and stays relative.
    EXPECT_EQ(FileInfoExtensions::EnsureFileLocation("plain-name.txt"), fs::path("plain-name.txt"));
    EXPECT_THROW(FileInfoExtensions::EnsureFileLocation(), ArgumentNullException);
    // Parts that are all empty count the same as no parts.
    EXPECT_THROW(FileInfoExtensions::EnsureFileLocation("", ""), ArgumentNullException);
    { std::ofstream blocker(base / "blocker"); }
    // The blocker is a regular file, so no folder can be made beneath it; the file system's
    // failure arrives as an IOException.
    EXPECT_THROW(FileInfoExtensions::EnsureFileLocation(base / "blocker" / "inner", "f.txt"), IOException);
    fs::remove_all(base);
}

TEST(EventHandlerListTest, CallsTheHandlersOfOneKey) {
    EventHandlerList events;
    // Handlers are filed under addresses, not values: both ints are 0, but they are two objects
    // and therefore two keys.
    const int opened = 0, closed = 0;
    std::vector<std::string> calls;
    int sender = 42;
    // The sender arrives as a bare pointer, and the handler has to cast it back to the type that
    // was passed in.
    events.AddHandler<std::string>(&opened, [&](void* s, const std::string& text) {
        calls.push_back(text + ":" + std::to_string(*static_cast<int*>(s)));
    });
    const auto token =
        events.AddHandler<std::string>(&opened, [&](void*, const std::string&) { calls.push_back("2nd"); });
    // Without a type argument the handler is one for events that carry no data.
    events.AddHandler(&closed, [&](void*, const EmptyEventArgs&) { calls.push_back("closed"); });

    EventHandlerListExtensions::CallEvent(events, &opened, &sender, std::string("open"));
    EventHandlerListExtensions::CallEvent(events, &closed, &sender);
    EventHandlerListExtensions::CallEvent(events, &opened, &sender);  // other argument type: nothing to call
    // Takes away only the handler the token came from. The first one stays, which is why "again"
    // is still recorded but "2nd" is not.
    events.RemoveHandler<std::string>(&opened, token);
    EventHandlerListExtensions::CallEvent(events, &opened, &sender, std::string("again"));
    EXPECT_EQ(calls, (std::vector<std::string>{"open:42", "2nd", "closed", "again:42"}));
    // The key still holds a handler for strings, and one key takes handlers of a single argument
    // type.
    EXPECT_THROW(events.AddHandler<int>(&opened, [](void*, const int&) {}), ArgumentException);
}

TEST(EventHandlerListTest, ThreadedCallReturnsAtOnceAndDropsErrors) {
    EventHandlerList events;
    const int key = 0;
    std::promise<std::thread::id> ran;
    std::promise<void> release;
    // A shared_future can be copied, so the handler holds its own copy to wait on.
    auto released = release.get_future().share();
    events.AddHandler<int>(&key, [&, released](void*, const int& value) {
        released.wait();
        // Reports before throwing; the other way round the promise would stay unset and the wait
        // below would run out.
        ran.set_value(std::this_thread::get_id());
        if (value == 1) throw std::runtime_error("nobody listens");
    });
    // Taken before the call, because the test reads the result through this future while the
    // handler sets it on another thread.
    auto done = ran.get_future();
    EventHandlerListExtensions::CallThreadedEvent(events, &key, nullptr, 1);
    // The handler is still blocked, so the call cannot have waited for it.
    release.set_value();
    // A fatal check with a time limit: without it, a handler that never ran would leave get()
    // below waiting for ever.
    ASSERT_EQ(done.wait_for(Testing::PeerDeadline), std::future_status::ready);
    EXPECT_NE(done.get(), std::this_thread::get_id());
    EventHandlerListExtensions::CallThreadedEvent(events, &key + 1, nullptr, 1);  // no handlers: nothing happens
}

TEST(EventHandlerListTest, AThreadedCallKeepsItsSenderUntilItHasRun) {
    struct Sender {
        std::string Name = "meter 17";
    };
    EventHandlerList events;
    const int key = 0;
    std::promise<std::string> seen;
    std::promise<void> release;
    auto released = release.get_future().share();
    events.AddHandler<int>(&key, [&, released](void* s, const int&) {
        // Waits until the test has dropped its pointer, so the name is read at the point where a
        // sender not kept alive would be gone.
        released.wait();
        seen.set_value(static_cast<Sender*>(s)->Name);
    });
    // Not make_shared: the object gets its own allocation, so that a handler
    // reaching it after it is gone shows under the address sanitizer.
    std::shared_ptr<Sender> sender(new Sender);
    // Watches the object without keeping it alive, so it can tell whether someone else still does.
    const std::weak_ptr<Sender> watch = sender;
    auto done = seen.get_future();
    EventHandlerListExtensions::CallThreadedEvent(events, &key, sender, 1);
    sender.reset();  // the raiser lets go while the call is still pending
    // The test's own reference is gone, so only the pending call can be holding the sender now.
    EXPECT_FALSE(watch.expired());
    release.set_value();
    ASSERT_EQ(done.wait_for(Testing::PeerDeadline), std::future_status::ready);
    EXPECT_EQ(done.get(), "meter 17");
}
