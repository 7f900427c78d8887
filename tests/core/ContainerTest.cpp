/*
 * Checks how the container resolves, names, shares, decorates and configures services. Each test
 * builds its own container from a configuration lambda, asks it for instances, then compares
 * pointer identity, list order or exception text. The small types in the anonymous namespace
 * supply the shapes needed: implementations told apart by Kind, constructor lists, a dependency
 * cycle and a slow constructor. The tests share no mutable state except the slowBuilt counter,
 * which the threading test resets before it starts its threads.
 */
#include "core/ioc/Container.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "core/Exceptions.hpp"
#include "core/services/ILog.hpp"
#include "core/services/ISettingsProvider.hpp"
#include "core/services/InlineSettingsProvider.hpp"
#include "core/services/NoLog.hpp"

namespace {

using namespace Varnok;
using namespace Varnok::IocContainer;
using Services::ILog;
using Services::ISettingsProvider;

struct IShape {
    virtual ~IShape() = default;
    virtual std::string Kind() const = 0;
};
struct C1 : IShape {
    std::string Kind() const override { return "C1"; }
};
struct C2 : IShape {
    std::string Kind() const override { return "C2"; }
};

// Three public constructors: the container takes the one with the fewest parameters.
struct Wired {
    // The one-parameter signature is listed first and the empty one second, so a choice by
    // position would give Used 1; only a choice by count gives 0.
    static constexpr auto IocConstructors =
        Constructors(Ctor<ILog>{{"log"}}, Ctor<>{}, Ctor<ILog, ISettingsProvider>{{"log", "settings"}});
    Wired() : Used(0) {}
    explicit Wired(std::shared_ptr<ILog>) : Used(1) {}
    Wired(std::shared_ptr<ILog>, std::shared_ptr<ISettingsProvider>) : Used(2) {}
    // Holds the parameter count of the constructor that ran, which is how the test sees the choice
    // made.
    int Used;
};

// Both parameters have the same type, so a value meant for just one of them can be addressed only
// by its name, "first" or "second".
struct NeedsLog {
    static constexpr auto IocConstructors = Constructors(Ctor<ILog, ILog>{{"first", "second"}});
    NeedsLog(std::shared_ptr<ILog> first, std::shared_ptr<ILog> second) : First(first), Second(second) {}
    std::shared_ptr<ILog> First, Second;
};

// Declares no IocConstructors, so resolving it relies on its default constructor.
struct Plain {};

// A decorator around any IShape.
struct Framed : IShape {
    // The parameter type is the interface that the class itself implements, which is what lets one
    // frame wrap another.
    static constexpr auto IocConstructors = Constructors(Ctor<IShape>{{"inner"}});
    explicit Framed(std::shared_ptr<IShape> inner) : Inner(std::move(inner)) {}
    std::string Kind() const override { return "[" + Inner->Kind() + "]"; }
    std::shared_ptr<IShape> Inner;
};

// Needed because CycleA names CycleB in its constructor list before CycleB is defined.
struct CycleB;
struct CycleA {
    static constexpr auto IocConstructors = Constructors(Ctor<CycleB>{{"b"}});
    explicit CycleA(std::shared_ptr<CycleB>) {}
};
struct CycleB {
    static constexpr auto IocConstructors = Constructors(Ctor<CycleA>{{"a"}});
    explicit CycleB(std::shared_ptr<CycleA>) {}
};

// Atomic because several threads would run the constructor at once if the singleton guarantee
// broke.
std::atomic<int> slowBuilt{0};
struct Slow {
    Slow() {
        // Counts constructor runs, not surviving objects, so an extra instance that was built and
        // then dropped would still show.
        ++slowBuilt;
        // Widens the window in which a second thread could build another.
        for (int i = 0; i < 1000; ++i) std::this_thread::yield();
    }
};

// Runs f and returns the message of the exception it throws, or "no error" if it returns normally.
// E must be named by the caller, while F is deduced. An exception of a type other than E passes
// through and fails the test.
template <class E, class F>
std::string ErrorOf(F f) {
    try {
        f();
    } catch (const E& e) {
        return e.what();
    }
    return "no error";
}

TEST(ContainerTest, NamedRegistrationsDefaultAndAllInstances) {
    Container container([](ConfigurationExpression& x) {
        x.For<IShape>().Add<C1>().Named("a");
        x.For<IShape>().Add<C2>().Named("b");
        // Picks the existing registration "b" as the default and adds no instance of its own,
        // which is why the list below holds two entries and not three.
        x.For<IShape>().Use("b");
    });
    EXPECT_EQ(container.GetInstance<IShape>()->Kind(), "C2");
    EXPECT_EQ(container.GetInstance<IShape>("a")->Kind(), "C1");
    auto all = container.GetAllInstances<IShape>();
    ASSERT_EQ(all.size(), 2u);
    EXPECT_EQ(all[0]->Kind(), "C1");
    EXPECT_EQ(all[1]->Kind(), "C2");
    // Two For expressions with Use: the later one is the default, both are instances.
    container.Configure([](ConfigurationExpression& x) { x.For<IShape>().Use<C1>(); });
    EXPECT_EQ(container.GetInstance<IShape>()->Kind(), "C1");
    // The named "a" and "b" plus the unnamed C1 make 3: a new default leaves the earlier
    // registrations in place.
    EXPECT_EQ(container.GetAllInstances<IShape>().size(), 3u);
}

TEST(ContainerTest, ChoosesTheConstructorWithFewestParameters) {
    // With ILog registered, the one-parameter constructor could be satisfied too, so a result of 0
    // comes from the parameter count and not from a missing dependency.
    Container container([](ConfigurationExpression& x) { x.For<ILog>().Use<Services::NoLog>(); });
    EXPECT_EQ(container.GetInstance<Wired>()->Used, 0);
}

TEST(ContainerTest, UnregisteredConcreteClassIsWiredAndCounted) {
    Container container;
    auto first = container.GetInstance<Plain>();
    // The variable first keeps the earlier object alive, so the new one cannot reuse its address
    // and look equal by accident.
    EXPECT_NE(first, container.GetInstance<Plain>());
    // Two requests built two objects but left one registration: the list counts registrations, not
    // objects handed out.
    EXPECT_EQ(container.GetAllInstances<Plain>().size(), 1u);
}

TEST(ContainerTest, InterfaceWithOnlyNamedRegistrationsFailsAndStaysFailed) {
    Container container([](ConfigurationExpression& x) {
        x.For<IShape>().Add<C1>().Named("a");
        x.For<IShape>().Add<C2>().Named("b");
    });
    // Has to run before the unnamed request below, because after that request fails the same call
    // throws.
    EXPECT_EQ(container.GetAllInstances<IShape>().size(), 2u);
    const auto expected = "Unable to find a sutiable constructor for Type IShape.";
    EXPECT_EQ(ErrorOf<ArgumentException>([&] { container.GetInstance<IShape>(); }), expected);
    // A named lookup goes straight to its registration, so the failed default does not disturb it.
    EXPECT_EQ(container.GetInstance<IShape>("a")->Kind(), "C1");
    // The failed automatic builder was stored among the instances.
    EXPECT_EQ(ErrorOf<ArgumentException>([&] { container.GetAllInstances<IShape>(); }), expected);
}

TEST(ContainerTest, MissingNameFailsWithKeyNotFound) {
    Container container([](ConfigurationExpression& x) { x.For<IShape>().Add<C1>().Named("a"); });
    // Asking for an unknown name raises a different exception type from asking for a missing
    // default, and the message carries both the key and the type.
    EXPECT_EQ(ErrorOf<KeyNotFoundException>([&] { container.GetInstance<IShape>("x"); }),
              "Key x could not be found for type IShape");
}

TEST(ContainerTest, ResolvesItselfAndChildrenResolveThemselves) {
    Container container;
    // The container is a local variable, so the shared_ptr it hands out for itself must not own
    // it; the test therefore compares raw addresses.
    EXPECT_EQ(container.GetInstance<Services::IContainer>().get(), &container);
    // Takes the untyped route: the lookup goes by TypeKey and the result is cast back to the
    // interface.
    EXPECT_EQ(detail::Cast<IConfigurableContainer>(container.GetService(TypeKey::Of<IConfigurableContainer>())).get(),
              &container);
    auto child = container.CreateChild();
    EXPECT_EQ(child->GetInstance<Services::IContainer>().get(), child.get());
}

TEST(ContainerTest, ChildSharesSingletonsButNotLaterRegistrations) {
    Container parent([](ConfigurationExpression& x) { x.For<IShape>().Use<C1>().Singleton(); });
    // Builds the singleton before the child exists, so the child has to pick up an instance that
    // is already there.
    auto shared = parent.GetInstance<IShape>();
    auto child = parent.CreateChild();
    // Replaces the parent's default only. The child keeps the registrations it had when created
    // and still answers with the shared C1.
    parent.Configure([](ConfigurationExpression& x) { x.For<IShape>().Use<C2>(); });
    EXPECT_EQ(child->GetInstance<IShape>(), shared);
    EXPECT_EQ(parent.GetInstance<IShape>()->Kind(), "C2");
}

TEST(ContainerTest, InjectedInstancesAreDefaultInOrder) {
    Container container;
    auto a = std::make_shared<C1>();
    auto b = std::make_shared<C2>();
    container.Inject<IShape>(a);
    // Each injected object becomes the default in turn, so b wins, while the list keeps both in
    // the order of injection.
    container.Inject<IShape>(b);
    EXPECT_EQ(container.GetInstance<IShape>(), b);
    EXPECT_EQ(container.GetAllInstances<IShape>(), (List<IShape>{a, b}));
}

TEST(ContainerTest, ValuesGivenToAContextServeItsArguments) {
    Container container([](ConfigurationExpression& x) { x.For<ILog>().Use<Services::NoLog>(); });
    auto v = std::make_shared<Services::NoLog>();
    auto w = std::make_shared<Services::NoLog>();
    std::shared_ptr<ILog> vLog = v, wLog = w;
    // A value given by type alone serves each ILog parameter, so First and Second both receive
    // vLog.
    auto context = container.With<ILog>(vLog);
    auto both = context->GetInstance<NeedsLog>();
    EXPECT_EQ(both->First, vLog);
    EXPECT_EQ(both->Second, vLog);
    // Adds to the values already in the context: the named value wins for the parameter "second",
    // and "first" still falls back to the value given by type.
    context->With<ILog>("second", wLog);
    auto named = context->GetInstance<NeedsLog>();
    EXPECT_EQ(named->First, vLog);
    EXPECT_EQ(named->Second, wLog);
    // The container itself is not changed by a context's values.
    auto fresh = container.GetInstance<NeedsLog>();
    EXPECT_NE(fresh->First, vLog);
    // NoLog is registered without Singleton, so each argument gets an object of its own.
    EXPECT_NE(fresh->First, fresh->Second);
}

TEST(ContainerTest, SingletonIsBuiltOnceAcrossThreads) {
    Container container([](ConfigurationExpression& x) { x.For<Slow>().Use<Slow>().Singleton(); });
    // The counter is global, so repeating the tests in one process would otherwise start from the
    // previous run's count.
    slowBuilt = 0;
    // Sized up front so that each thread writes only its own element and the vector does not
    // reallocate; no lock is needed.
    std::vector<std::shared_ptr<Slow>> seen(8);
    std::vector<std::thread> threads;
    for (std::size_t i = 0; i < seen.size(); ++i)
        threads.emplace_back([&, i] { seen[i] = container.GetInstance<Slow>(); });
    // Joining first makes the threads' writes to seen visible here before the checks read them.
    for (auto& t : threads) t.join();
    EXPECT_EQ(slowBuilt.load(), 1);
    for (const auto& s : seen) EXPECT_EQ(s, seen[0]);
}

TEST(ContainerTest, CyclicRegistrationFailsNamingTheCycle) {
    Container container;
    // Neither class is registered; the automatic wiring follows their constructor lists. The path
    // starts at the requested type and ends where that type comes up again.
    EXPECT_EQ(ErrorOf<InvalidOperationException>([&] { container.GetInstance<CycleA>(); }),
              "Cyclic registration: CycleA -> CycleB -> CycleA");
    // The guard is left clean: unrelated resolutions still work.
    EXPECT_NE(container.GetInstance<Plain>(), nullptr);
}

TEST(ContainerTest, OnMissingAnswersEveryNameAnew) {
    Container container([](ConfigurationExpression& x) {
        x.For<ISettingsProvider>().OnMissing([](const std::string& name) {
            auto provider = std::make_shared<Services::InlineSettingsProvider>();
            // Stores the requested name as a setting, so the test can read back what the callback
            // was given.
            provider->Add("Name", name);
            // The explicit conversion makes the lambda return the interface pointer and not a
            // pointer to the concrete provider.
            return std::shared_ptr<ISettingsProvider>(provider);
        });
    });
    auto first = container.GetInstance<ISettingsProvider>("anything");
    EXPECT_EQ(first->Get(std::string_view("Name")), "anything");
    // The answer is not kept: the same name asked for twice runs the callback twice and yields two
    // objects.
    EXPECT_NE(container.GetInstance<ISettingsProvider>("anything"), first);
    // Objects made by the callback do not count as registrations, and the list comes back empty
    // without an exception.
    EXPECT_TRUE(container.GetAllInstances<ISettingsProvider>().empty());
}

TEST(ContainerTest, BuilderStepsLiteralsAndDecoration) {
    auto literal = std::make_shared<C1>();
    int created = 0;
    Container container([&](ConfigurationExpression& x) {
        // The creation step runs on every resolution, even for a ready-made singleton object, so
        // the two requests below leave created at 2.
        x.For<IShape>().Use<C1>(literal).Singleton().OnCreation([&](std::shared_ptr<C1>) { ++created; });
        x.For<IShape>().Add<Framed>().Named("frame");
    });
    EXPECT_EQ(container.GetInstance<IShape>(), literal);
    EXPECT_EQ(container.GetInstance<IShape>(), literal);
    EXPECT_EQ(created, 2);

    Container decorated([](ConfigurationExpression& x) {
        x.For<IShape>().Add<Framed>().Named("a");
        x.For<IShape>().Add<Framed>().Named("b");
        // Decorators apply in the order given: "a" turns C1 into [C1] and "b" turns that into
        // [[C1]]. The decorator step has to supply each frame's inner shape, since resolving the
        // default IShape there would lead back to this same registration.
        x.For<IShape>().Use<C1>().DecorateWith("a").DecorateWith("b");
    });
    EXPECT_EQ(decorated.GetInstance<IShape>()->Kind(), "[[C1]]");
}

TEST(ContainerTest, CtorOverridesOneArgumentByTypeAndName) {
    auto x = std::make_shared<Services::NoLog>();
    Container container([&](ConfigurationExpression& e) {
        e.For<ILog>().Use<Services::NoLog>();
        // Replaces only the ILog argument called "first"; the other one is still resolved through
        // the general ILog registration and is a different object.
        e.For<NeedsLog>().Use<NeedsLog>().Ctor<ILog>(
            "first", [&](ConfigureArgumentExpression<ILog>& a) { a.Use<Services::NoLog>(x); });
    });
    auto built = container.GetInstance<NeedsLog>();
    EXPECT_EQ(built->First, std::shared_ptr<ILog>(x));
    EXPECT_NE(built->Second, std::shared_ptr<ILog>(x));
}

TEST(ContainerTest, ResolversAndListsForUnregisteredFunctionTypes) {
    Container container([](ConfigurationExpression& x) {
        x.For<IShape>().Add<C1>().Named("a");
        x.For<IShape>().Use<C2>();
    });
    // Func<IShape> is not registered; the container supplies a callable that resolves the default
    // anew on each call, as the two different results show.
    auto lazy = container.GetInstance<Func<IShape>>();
    auto one = (*lazy)();
    EXPECT_EQ(one->Kind(), "C2");
    EXPECT_NE((*lazy)(), one);
    EXPECT_EQ((*container.GetInstance<NamedFunc<IShape>>())("a")->Kind(), "C1");
    // The named C1 and the default C2 both count, giving 2.
    EXPECT_EQ(container.GetInstance<List<IShape>>()->size(), 2u);
}

TEST(ContainerTest, RegistryByNameAndScanningOfCompiledInModules) {
    // A registry class makes its registrations in its constructor and reports a namespace, which
    // scanning uses to decide what to skip.
    struct Shapes : ConfigurationExpression {
        Shapes() { For<IShape>().Use<C1>(); }
        std::string_view Namespace() const override { return "Test"; }
    };
    ConfigurationRegistry module({ConfigurationClass::Of<Shapes>("Test.Shapes")});
    Container container([&](ConfigurationExpression& x) {
        // An unknown registry name is passed over without an exception, so the container is still
        // built.
        x.Registry("No.Such.Type");
        // The module is listed twice and its registry is applied twice, giving two IShape
        // instances.
        x.ScanForConfiguration({&module, &module});
    });
    EXPECT_EQ(container.GetAllInstances<IShape>().size(), 2u);
    // A scan from a registry class skips the registry classes of its own namespace.
    Shapes shapes;
    shapes.ScanForConfiguration({&module});
    ContainerModel model;
    shapes.CompileTo(model);
    // The constructor's own For accounts for the single builder; had the scan applied
    // "Test.Shapes" as well, there would be 2.
    EXPECT_EQ(model.Get(TypeKey::Of<IShape>())->Builders().size(), 1u);
    Container scanned([&](ConfigurationExpression& x) { x.Registry("Test.Shapes", module); });
    EXPECT_EQ(scanned.GetInstance<IShape>()->Kind(), "C1");
}

}  // namespace
