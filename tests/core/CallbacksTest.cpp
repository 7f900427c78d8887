/*
 * Checks callback references: objects that wrap an action, take a type-erased argument and compare
 * by what they wrap. The timeout tests drive a manual clock, so windows pass without waiting, and
 * the fixture counts how often the expiry action runs. The remaining tests bind member functions
 * of small listeners or plain functions, call through the reference, and read back what the target
 * recorded. Equality and hashing come last, because a callback is found and removed by building an
 * equal reference afresh, not by keeping the first one.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <stdexcept>
#include <string>
#include <unordered_set>
#include <vector>

#include "core/ActionReference.hpp"
#include "core/Exceptions.hpp"
#include "core/TimeoutActionReference.hpp"
#include "support/core/ManualClock.hpp"

using namespace Varnok;

namespace {

struct Packet {
    int id = 0;
};
using PacketPtr = std::shared_ptr<Packet>;

struct Listener {
    std::vector<int> seen;
    // A null packet is recorded as -1, which keeps it apart from a default Packet, whose id is 0.
    void OnPacket(const PacketPtr& p) { seen.push_back(p ? p->id : -1); }
    void OnOther(const PacketPtr&) {}
};

// A plain function has no object to record into, so its calls are counted here. The count outlives
// a test, so a test that reads it has to set it to 0 first.
int freeCalls = 0;
void FreeHandler(const int&) { ++freeCalls; }
void OtherFreeHandler(const int&) {}

class TimeoutReferenceTest : public ::testing::Test {
protected:
    Testing::ManualClock clock;
    int timeouts = 0;

    // The expiry lambda captures the fixture, so the reference must not outlive the test.
    // Advancing the fixture's clock after this call changes what the reference reports.
    TimeoutActionReference<PacketPtr> Make(std::int32_t timeout) {
        return TimeoutActionReference<PacketPtr>(
            timeout, [this] { ++timeouts; }, clock);
    }
};

}  // namespace

TEST_F(TimeoutReferenceTest, StaleStrictlyAfterTheWindowAndExpiresOncePerWindow) {
    auto reference = Make(100);
    clock.Advance(100);
    // The limit itself still counts as fresh: at 100 elapsed the reference is live, at 101 it is
    // stale.
    EXPECT_FALSE(reference.IsStale());
    clock.Advance(1);
    EXPECT_TRUE(reference.IsStale());
    EXPECT_EQ(timeouts, 1);
    clock.Advance(1000);
    EXPECT_TRUE(reference.IsStale());
    EXPECT_TRUE(reference.IsStale());
    EXPECT_EQ(timeouts, 1);

    // Reset opens a new window from the current time, 1101. At 50 into it the reference is fresh,
    // at 101 it is stale, and the expiry action runs a second time.
    reference.Reset();
    clock.Advance(50);
    EXPECT_FALSE(reference.IsStale());
    clock.Advance(51);
    EXPECT_TRUE(reference.IsStale());
    EXPECT_EQ(timeouts, 2);
}

TEST_F(TimeoutReferenceTest, NobodyAskingMeansNoExpiry) {
    auto reference = Make(100);
    clock.Advance(10'000);
    // Expiry is found by asking, not by a timer: the window of 100 is long past, yet nothing has
    // run because IsStale was not called.
    EXPECT_EQ(timeouts, 0);
    // Marking by hand skips the expiry action, and the IsStale that follows does not make up for
    // it even though the window has also run out.
    reference.SetStale();
    EXPECT_TRUE(reference.IsStale());
    EXPECT_EQ(timeouts, 0);
}

TEST_F(TimeoutReferenceTest, CallRunsTheActionEvenWhenStale) {
    Listener listener;
    auto reference = Make(10);
    reference.Value = Action<PacketPtr>::Bind(&listener, &Listener::OnPacket);
    clock.Advance(11);
    ASSERT_TRUE(reference.IsStale());
    // Staleness is only reported; Call does not consult it, so whoever dispatches has to check
    // IsStale first if stale references should be skipped.
    reference.Call(std::make_shared<Packet>(Packet{4}));
    EXPECT_EQ(listener.seen, std::vector<int>{4});
}

TEST_F(TimeoutReferenceTest, FailingExpiryReachesTheReaderOnceAndLeavesItStale) {
    int runs = 0;
    TimeoutActionReference<int> reference(
        5,
        [&] {
            ++runs;
            throw std::runtime_error("expiry failed");
        },
        clock);
    clock.Advance(6);
    // The first read runs the expiry action and passes its exception on. The second returns true
    // with runs still at 1, so a throwing action neither loses the stale state nor gets another
    // try.
    EXPECT_THROW(reference.IsStale(), std::runtime_error);
    EXPECT_TRUE(reference.IsStale());
    EXPECT_EQ(runs, 1);
}

TEST(ActionReferenceTest, CallChecksTheArgumentType) {
    Listener listener;
    ActionReference<PacketPtr> reference(Action<PacketPtr>::Bind(&listener, &Listener::OnPacket));
    EXPECT_FALSE(reference.IsStale());
    reference.Call(std::make_shared<Packet>(Packet{1}));
    reference.Call(std::any{});  // null passes to a pointer argument
    reference.Call(nullptr);
    EXPECT_THROW(reference.Call(42), InvalidCastException);
    // A shared pointer to another type is refused, not turned into null, so the listener is not
    // called for it.
    EXPECT_THROW(reference.Call(std::make_shared<int>(1)), InvalidCastException);
    EXPECT_EQ(listener.seen, (std::vector<int>{1, -1, -1}));

    freeCalls = 0;
    ActionReference<int> byValue(&FreeHandler);
    byValue.Call(3);
    EXPECT_THROW(byValue.Call(std::any{}), InvalidCastException);  // no null for a plain value
    // The type must match exactly: 3L is a long and is not narrowed to int. The count of 1 below
    // shows that only Call(3) reached the handler.
    EXPECT_THROW(byValue.Call(3L), InvalidCastException);
    EXPECT_EQ(freeCalls, 1);

    // A reference may be built without an action; the failure comes when it is called, not when it
    // is made.
    ActionReference<int> unset;
    EXPECT_THROW(unset.Call(1), InvalidOperationException);
}

TEST(ActionReferenceTest, ActionFailuresReachTheCaller) {
    ActionReference<int> reference([](const int&) { throw std::runtime_error("handler"); });
    EXPECT_THROW(reference.Call(1), std::runtime_error);
}

TEST(ActionReferenceTest, EqualWhenTheSameClassWrapsTheSameBoundFunction) {
    Listener a;
    Listener b;
    const auto bind = [](Listener* l, void (Listener::*m)(const PacketPtr&)) {
        return std::make_shared<ActionReference<PacketPtr>>(Action<PacketPtr>::Bind(l, m));
    };
    const auto first = bind(&a, &Listener::OnPacket);
    const auto again = bind(&a, &Listener::OnPacket);
    EXPECT_TRUE(first->Equals(*again));
    // Equal references must hash alike, or the unordered_set lookup in a later test would search
    // the wrong bucket.
    EXPECT_EQ(first->GetHashCode(), again->GetHashCode());
    EXPECT_FALSE(first->Equals(*bind(&b, &Listener::OnPacket)));
    EXPECT_FALSE(first->Equals(*bind(&a, &Listener::OnOther)));

    // Same action, other class: not equal either way.
    Testing::ManualClock clock;
    // The null expiry action is acceptable here because this test never asks whether the reference
    // is stale.
    auto timed = std::make_shared<TimeoutActionReference<PacketPtr>>(100, nullptr, clock);
    timed->Value = Action<PacketPtr>::Bind(&a, &Listener::OnPacket);
    EXPECT_FALSE(first->Equals(*timed));
    EXPECT_FALSE(timed->Equals(*first));
    EXPECT_TRUE(timed->Equals(*timed));

    EXPECT_TRUE(ActionReference<int>(&FreeHandler).Equals(ActionReference<int>(&FreeHandler)));
    EXPECT_FALSE(ActionReference<int>(&FreeHandler).Equals(ActionReference<int>(&OtherFreeHandler)));
    EXPECT_TRUE(ActionReference<int>().Equals(ActionReference<int>()));

    // A lambda is the Action it was first wrapped in: copies are equal, a new wrapping is not.
    const auto lambda = [](const int&) {};
    const Action<int> once(lambda);
    EXPECT_TRUE(ActionReference<int>(once).Equals(ActionReference<int>(once)));
    EXPECT_FALSE(ActionReference<int>(once).Equals(ActionReference<int>(Action<int>(lambda))));
}

TEST(ActionReferenceTest, AnEqualReferenceMadeAnewFindsTheRegisteredOne) {
    Listener a;
    Listener b;
    // The wanted callback stands second, so a comparison that matched everything would erase the
    // wrong one and the check on b would fail.
    std::vector<std::shared_ptr<ICallback>> callbacks = {
        std::make_shared<ActionReference<PacketPtr>>(Action<PacketPtr>::Bind(&b, &Listener::OnPacket)),
        std::make_shared<ActionReference<PacketPtr>>(Action<PacketPtr>::Bind(&a, &Listener::OnPacket)),
    };
    const std::shared_ptr<ICallback> probe =
        std::make_shared<ActionReference<PacketPtr>>(Action<PacketPtr>::Bind(&a, &Listener::OnPacket));
    // CallbackEqual compares the objects behind the pointers. Comparing the shared pointers
    // themselves would fail, since the probe is a separate object.
    const auto it =
        std::find_if(callbacks.begin(), callbacks.end(), [&](const auto& c) { return CallbackEqual()(c, probe); });
    ASSERT_NE(it, callbacks.end());
    callbacks.erase(it);
    ASSERT_EQ(callbacks.size(), 1u);
    callbacks[0]->Call(std::make_shared<Packet>(Packet{9}));
    EXPECT_EQ(b.seen, std::vector<int>{9});

    std::unordered_set<std::shared_ptr<ICallback>, CallbackHash, CallbackEqual> set(callbacks.begin(), callbacks.end());
    EXPECT_TRUE(
        set.contains(std::make_shared<ActionReference<PacketPtr>>(Action<PacketPtr>::Bind(&b, &Listener::OnPacket))));
}

TEST(ActionReferenceTest, PriorityIsCarriedButNotCompared) {
    Listener a;
    const auto action = Action<PacketPtr>::Bind(&a, &Listener::OnPacket);
    PriorityActionReference<PacketPtr> high(action, 10);
    PriorityActionReference<PacketPtr> low(action, 1);
    const IPriorityCallback& callback = high;
    EXPECT_EQ(callback.Priority(), 10);
    // Priorities 10 and 1 still compare equal, so code that looks for a callback need not know its
    // priority, but it must use the same reference class.
    EXPECT_TRUE(high.Equals(low));
    EXPECT_FALSE(high.Equals(ActionReference<PacketPtr>(action)));
    high.Call(std::make_shared<Packet>(Packet{2}));
    EXPECT_EQ(a.seen, std::vector<int>{2});
}
