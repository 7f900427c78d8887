/*
 * Drives a Mediator through subscribe, publish and unsubscribe, and records what the handlers
 * receive. A small type family with one base class and one interface shows that a published object
 * reaches subscribers of its own type and of the types it derives from. The second test reuses one
 * action object to show how repeated subscriptions are counted and taken away.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/services/Mediator.hpp"

using namespace Varnok;
using namespace Varnok::Services;

namespace {

struct INamed {
    virtual ~INamed() = default;
    virtual std::string Name() const = 0;
};
struct Base {
    virtual ~Base() = default;
    int id = 0;
};
// INamed is the second base, so delivery to an INamed subscriber needs a real pointer conversion,
// not a reinterpreted Base pointer.
struct Derived : Base, INamed {
    std::string Name() const override { return "derived"; }
};
struct Unrelated {};

}  // namespace

TEST(MediatorTest, DeliversByMessageTypeBaseFirstInSubscriptionOrder) {
    Mediator mediator;
    std::vector<std::string> calls;
    mediator.Subscribe<Base>(MessageAction<Base>(
        [&](const std::shared_ptr<const Base>& m) { calls.push_back("base " + std::to_string(m->id)); }));
    mediator.Subscribe<Derived>(MessageAction<Derived>(
        [&](const std::shared_ptr<const Derived>& m) { calls.push_back("derived " + m->Name()); }));
    mediator.Subscribe<INamed>(
        MessageAction<INamed>([&](const std::shared_ptr<const INamed>& m) { calls.push_back("named " + m->Name()); }));

    auto derived = std::make_shared<Derived>();
    derived->id = 7;
    mediator.Publish(derived);
    EXPECT_EQ(calls, (std::vector<std::string>{"base 7", "derived derived", "named derived"}));

    calls.clear();
    mediator.Publish(std::make_shared<Base>());
    EXPECT_EQ(calls, std::vector<std::string>{"base 0"});
    calls.clear();
    // A message type without subscribers is accepted and reaches nobody.
    mediator.Publish(std::make_shared<Unrelated>());
    EXPECT_TRUE(calls.empty());
}

TEST(MediatorTest, UnsubscribeStopsDeliveryOnePerSubscription) {
    Mediator mediator;
    int count = 0;
    const MessageAction<Model::AddHostedComponent> action(
        [&](const std::shared_ptr<const Model::AddHostedComponent>&) { ++count; });
    mediator.Subscribe<Model::AddHostedComponent>(action);
    mediator.Subscribe<Model::AddHostedComponent>(action);
    // The handler never looks at the message, so a null component is enough here.
    auto message = std::make_shared<Model::AddHostedComponent>(nullptr);
    mediator.Publish(message);
    EXPECT_EQ(count, 2);
    // One Unsubscribe takes away one of the two equal subscriptions, so the next publish adds 1 (2
    // to 3) rather than 2 or 0.
    mediator.Unsubscribe<Model::AddHostedComponent>(action);
    mediator.Publish(message);
    EXPECT_EQ(count, 3);
    mediator.Unsubscribe<Model::AddHostedComponent>(action);
    mediator.Publish(message);
    EXPECT_EQ(count, 3);
    // Waiting on the result completes the asynchronous publish before count is read.
    MediatorExtensions::PublishAsync<Model::AddHostedComponent>(mediator, message).get();
    EXPECT_EQ(count, 3);
}
