/*
 * Resolves the services of the core registry through a real container and checks which concrete
 * type, name and lifetime each one has. The fixture loads the registry and adds what a host would
 * supply: in-memory settings that point the file log at a temporary folder, and the "Empty" metric
 * collector. The last test does without the fixture to show how resolution fails when no settings
 * provider is registered.
 */
#include "core/ioc/CoreConfiguration.hpp"

#include <gtest/gtest.h>

#include <memory>

#include "TempFolder.hpp"
#include "core/io/BigEndianStream.hpp"
#include "core/io/LittleEndianStream.hpp"
#include "core/io/MemoryStream.hpp"
#include "core/ioc/Container.hpp"
#include "core/services/CompositeLog.hpp"
#include "core/services/DateTimeProvider.hpp"
#include "core/services/FileLogAppender.hpp"
#include "core/services/InlineSettingsProvider.hpp"
#include "core/services/Mediator.hpp"
#include "core/services/Metrics.hpp"

namespace {

using namespace Varnok;
using namespace Varnok::IocContainer;
using namespace Varnok::Services;

class CoreConfigurationTest : public ::testing::Test {
protected:
    // The members below are initialised before this body runs, so the folder and the settings
    // object already exist when the container is configured with them.
    CoreConfigurationTest() {
        settings->Add("VNK.FileLogAppender.Location", logs.Path().string());
        container.Configure([this](ConfigurationExpression& x) {
            x.Registry<CoreConfiguration>();
            x.For<ISettingsProvider>().Use<InlineSettingsProvider>(settings);
            x.For<IMetricCollector>().Use("Empty");
        });
    }
    // Must stay the first member: destruction runs in reverse order, so the container goes before
    // the folder its log appender is pointed at.
    Testing::TempFolder logs;
    std::shared_ptr<InlineSettingsProvider> settings = std::make_shared<InlineSettingsProvider>();
    Container container;
};

TEST_F(CoreConfigurationTest, EveryLogIsTheOneCompositeLog) {
    auto first = container.GetInstance<ILog>();
    auto second = container.GetInstance<ILog>();
    EXPECT_EQ(first, second);
    // Asking for the concrete class and asking for the interface lead to the same object, and the
    // static Instance accessor agrees with both.
    EXPECT_EQ(first, std::shared_ptr<ILog>(container.GetInstance<CompositeLog>()));
    EXPECT_EQ(CompositeLog::Instance(), first.get());
    auto appenders = container.GetAllInstances<ILogAppender>();
    ASSERT_EQ(appenders.size(), 1u);
    EXPECT_NE(std::dynamic_pointer_cast<FileLogAppender>(appenders[0]), nullptr);
    // A second listing returns the same appender, so listing does not create another one.
    EXPECT_EQ(container.GetAllInstances<ILogAppender>()[0], appenders[0]);
}

TEST_F(CoreConfigurationTest, StreamFactoriesByName) {
    auto little = container.GetInstance<StreamFactory>();
    auto big = container.GetInstance<StreamFactory>("Big");
    EXPECT_EQ(big, container.GetInstance<StreamFactory>("Big"));
    // The unnamed request and "Little" give one shared factory, which makes little-endian the
    // default.
    EXPECT_EQ(little, container.GetInstance<StreamFactory>("Little"));
    auto bytes = std::make_shared<IO::MemoryStream>();
    // The dynamic type of the stream reveals the byte order; only the null check uses the raw
    // pointer, while the temporary that owns it is still alive.
    EXPECT_NE(dynamic_cast<IO::BigEndianStream*>((*big)(bytes).get()), nullptr);
    EXPECT_NE(dynamic_cast<IO::LittleEndianStream*>((*little)(bytes).get()), nullptr);
}

TEST_F(CoreConfigurationTest, TimeMetricsMediatorAndSettingsDefaults) {
    auto time = container.GetInstance<ITimeProvider>();
    EXPECT_NE(std::dynamic_pointer_cast<DateTimeProvider>(time), nullptr);
    // Unlike the stream factories, a time provider is built anew for each request.
    EXPECT_NE(container.GetInstance<ITimeProvider>("Date"), container.GetInstance<ITimeProvider>("Date"));
    auto metrics = container.GetInstance<IMetricsFactory>();
    EXPECT_NE(std::dynamic_pointer_cast<AutoFlushMetricsFactory>(metrics), nullptr);
    EXPECT_EQ(metrics, container.GetInstance<IMetricsFactory>());
    EXPECT_NE(container.GetInstance<IMediator>(), nullptr);
    // The host's settings object and the provider named "Modified" are one object, so a setting
    // added to either is seen through both.
    EXPECT_EQ(std::shared_ptr<ISettingsProvider>(container.GetInstance<InlineSettingsProvider>()),
              container.GetInstance<ISettingsProvider>("Modified"));
    auto listed = container.GetInstance<std::vector<Setting>>();
    // The log location added in the fixture's constructor is the only setting.
    ASSERT_EQ(listed->size(), 1u);
    EXPECT_EQ((*listed)[0].Key, "VNK.FileLogAppender.Location");
}

TEST(CoreConfigurationAloneTest, LogNeedsAHostsSettingsProvider) {
    Container container([](ConfigurationExpression& x) { x.Registry("Varnok.CoreConfiguration"); });
    try {
        container.GetInstance<ILog>();
        FAIL() << "resolved without a settings provider";
    } catch (const ArgumentException& e) {
        // The message names ISettingsProvider and not the requested ILog, because the error comes
        // from the dependency that could not be built.
        EXPECT_STREQ(e.what(), "Unable to find a sutiable constructor for Type ISettingsProvider.");
    }
}

}  // namespace
