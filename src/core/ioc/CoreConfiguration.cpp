/*
 * Registers the core services when a CoreConfiguration is constructed, each as a service type
 * paired with a way to build it. Use decides what a plain request for the type gets, while Add
 * offers a named choice that a later Use with the same name can make the default. Core hands this
 * configuration out as a registry.
 */
#include "core/ioc/CoreConfiguration.hpp"

#include <utility>
#include <vector>

#include "core/io/BigEndianStream.hpp"
#include "core/io/LittleEndianStream.hpp"
#include "core/services/CompositeLog.hpp"
#include "core/services/DateTimeProvider.hpp"
#include "core/services/FileLogAppender.hpp"
#include "core/services/FileSettingsProvider.hpp"
#include "core/services/ISettingsProvider.hpp"
#include "core/services/ITimeProvider.hpp"
#include "core/services/InlineSettingsProvider.hpp"
#include "core/services/LogAppenders.hpp"
#include "core/services/Mediator.hpp"
#include "core/services/Metrics.hpp"

namespace Varnok {

using namespace Services;
using IocContainer::BuildContext;

CoreConfiguration::CoreConfiguration() {
    For<CompositeLog>().Use<CompositeLog>().Singleton();
    // Forwards to the singleton above, so ILog and CompositeLog requests share one object; wiring
    // CompositeLog here would construct a separate log.
    For<ILog>().Use<CompositeLog>([](BuildContext& c) { return c.GetInstance<CompositeLog>(); });
    For<ILogFormatter>().Use<DefaultLogFormatter>();
    For<ILogAppender>().Add<FileLogAppender>().Named("File").Singleton();
    For<ITimeProvider>().Add<DateTimeProvider>().Named("Date");
    For<ITimeProvider>().Use("Date");
    For<InlineSettingsProvider>().Use<InlineSettingsProvider>().Singleton();
    For<ISettingsProvider>()
        .Add<InlineSettingsProvider>([](BuildContext& c) { return c.GetInstance<InlineSettingsProvider>(); })
        .Named("Modified");
    For<ISettingsProvider>().Add<FileSettingsProvider>().Named("File");
    // The settings as a provider lists them at the time of the request.
    For<std::vector<Setting>>().Use<std::vector<Setting>>([](BuildContext& c) {
        return std::make_shared<std::vector<Setting>>(c.GetInstance<ISettingsProvider>()->Settings());
    });
    For<IMetricsFactory>()
        .Add<AutoFlushMetricsFactory>([](BuildContext& c) {
            // The factory logs through a reference: it holds the log alive for as long as it lives.
            auto log = c.GetInstance<ILog>();
            // The pair constructs the factory in place after the log it refers to, and destroys
            // its members in reverse order, so the factory goes first.
            auto both = std::make_shared<std::pair<std::shared_ptr<ILog>, AutoFlushMetricsFactory>>(
                std::piecewise_construct, std::forward_as_tuple(log),
                std::forward_as_tuple(c.GetInstance<IMetricCollector>(), *log, 60000));
            // Points at the factory but owns the whole pair, which keeps the log alive too.
            return std::shared_ptr<AutoFlushMetricsFactory>(both, &both->second);
        })
        .Named("AutoFlush")
        .Singleton();
    For<IMetricsFactory>().Use("AutoFlush");
    For<IMetricCollector>().Add<EmptyMetericsCollector>().Named("Empty");
    For<IMediator>().Use<Mediator>();
    // Created once and captured, so repeated requests for a byte order return the same
    // StreamFactory object.
    auto little = std::make_shared<StreamFactory>(&IO::LittleEndianStream::Create);
    auto big = std::make_shared<StreamFactory>(&IO::BigEndianStream::Create);
    For<StreamFactory>().Add<StreamFactory>([little] { return little; }).Named("Little");
    For<StreamFactory>().Use("Little");
    For<StreamFactory>().Add<StreamFactory>([big] { return big; }).Named("Big");
}

}  // namespace Varnok

namespace Varnok::IocContainer {

const ConfigurationRegistry& ConfigurationRegistry::Core() {
    // Built on the first call, with initialisation guarded by the language when threads race.
    static const ConfigurationRegistry core({ConfigurationClass::Of<CoreConfiguration>("Varnok.CoreConfiguration")});
    return core;
}

}  // namespace Varnok::IocContainer
