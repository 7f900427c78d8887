#pragma once
// "ReactConnector": the device actions over the infrared head. Each action
// consults the fake-data mode, checks the configured port, then runs its
// device command on a pool thread and answers with the command's response.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <type_traits>

#include "app/host/ModuleBuilder.hpp"
#include "app/modules/ComPortModule.hpp"
#include "app/modules/ModuleServices.hpp"
#include "app/services/ApplicationLog.hpp"
#include "app/services/SupportInformation.hpp"
#include "commands/base/IrCommand.hpp"
#include "core/DateTime.hpp"
#include "core/services/ITimeProvider.hpp"
#include "core/services/ThreadPool.hpp"
#include "transport/CommConfiguration.hpp"
#include "transport/ISuspendedCommunications.hpp"

namespace Varnok::Ostrel::Modules {

// A long device action that can be told to stop at its next check.
using ICancelableAction = Commands::ICancelable;

// What the support and store methods ask of the machine; each missing part
// is this process's own.
struct ConnectorPlatform {
    std::shared_ptr<ISerialDeviceEnumerator> SerialDevices;
    std::shared_ptr<HostServices::IPlatformInformation> Information;
    // Called once, by the first store method.
    std::function<std::shared_ptr<HostServices::IStoreContext>()> Store;
    // The application log's "now"; must outlive the module.
    const Varnok::Services::ITimeProvider* Time = nullptr;
};

class ReactConnector {
public:
    using ChannelFactory = std::function<std::shared_ptr<Varnok::Communication::ISuspendedCommunications>()>;
    // Given a long action's command just before it runs: cancel then reaches it.
    using CommandStarted = std::function<void(std::shared_ptr<ICancelableAction>)>;
    // Creates the action's command with the factory, runs it and hands its
    // response to HandleResponse. A runner that has no long command may
    // leave the started hook out.
    class CommandRunner {
    public:
        CommandRunner() = default;
        template <class F>
        requires std::is_invocable_v<F&, const ChannelFactory&, ReactPromise&, const CommandStarted&> CommandRunner(
            F run)
            : run_(std::move(run)) {}
        template <class F>
        requires(std::is_invocable_v<F&, const ChannelFactory&, ReactPromise&> &&
                 !std::is_invocable_v<F&, const ChannelFactory&, ReactPromise&, const CommandStarted&>)
            CommandRunner(F run)
            : run_([run = std::move(run)](const ChannelFactory& factory, ReactPromise& promise,
                                          const CommandStarted&) mutable { run(factory, promise); }) {}

        void operator()(const ChannelFactory& factory, ReactPromise& promise, const CommandStarted& started) const {
            run_(factory, promise, started);
        }

    private:
        std::function<void(const ChannelFactory&, ReactPromise&, const CommandStarted&)> run_;
    };
    // The factory of a configuration; by default a new infrared serial
    // channel per call.
    using ChannelMaker = std::function<ChannelFactory(const Communication::CommConfiguration& config)>;

    using Platform = ConnectorPlatform;
    // Creates the data-log command for that many days back with the factory,
    // hands it to the started hook, runs it and answers with its response.
    using DataLogRunner =
        std::function<void(const ChannelFactory&, std::int32_t days, ReactPromise&, const CommandStarted&)>;

    // `runners` by operation name ("Read", "OpenValve"); an action without a
    // runner is not offered, nor is extractData without `dataLog`.
    ReactConnector(ModuleServices& services, std::map<std::string, CommandRunner> runners,
                   ChannelMaker channels = nullptr, Platform platform = {}, DataLogRunner dataLog = nullptr);

    bool Offers(const std::string& methodName) const { return runners_.contains(methodName); }

    void Read(std::shared_ptr<ReactPromise> promise);
    // The argument is not used.
    void ForceRead(const std::optional<std::string>& parameters, std::shared_ptr<ReactPromise> promise);
    void Cancel(ReactPromise& promise);
    // After the fake data and the port check: the days the parameters ask
    // for, then the data log of those days.
    void ExtractData(const std::optional<std::string>& parameters, std::shared_ptr<ReactPromise> promise);
    // 90 unless the JSON object's "interval" string holds a decimal number;
    // text that is no JSON, an "interval" that is no string, or a number of
    // days below 1 or reaching back before the calendar's first day from
    // `now`, throws.
    static std::int32_t DaysToExtract(const std::optional<std::string>& parameters, const DateTime& now);

    // Appends the line to today's application log on one serial queue (the
    // UI thread, else the log's own), in call order, then answers
    // {"Status":2,"Error":null}.
    void Log(const std::optional<std::string>& message, std::shared_ptr<ReactPromise> promise);
    // Today's application-log file name.
    static std::string LogFileName();
    void GetSupportInfo(std::shared_ptr<ReactPromise> promise);
    // On the UI thread, hands the text to the front end's clipboard; answers
    // {"Status":"OK"}.
    void CopyToClipboard(const std::optional<std::string>& data, std::shared_ptr<ReactPromise> promise);
    // Fake-data name "CheckForUpdates".
    void CheckForUpdates(std::shared_ptr<ReactPromise> promise);
    // The product's own JSON; rejects when the store has no product.
    void GetStoreInfo(std::shared_ptr<ReactPromise> promise);
    // Created by the first store method, once.
    HostServices::IStoreContext& StoreContext();

    // The download-folder methods, on the UI thread.
    void PickDownloadDirectory(std::shared_ptr<ReactPromise> promise);
    void DownloadData(const std::optional<std::string>& name, const std::optional<std::string>& data,
                      std::shared_ptr<ReactPromise> promise);
    void BrowseFiles(std::shared_ptr<ReactPromise> promise);

    // Registers the device action of the method's operation when it has a
    // runner, else leaves the method out.
    static void AddDeviceAction(Host::ModuleBuilder& builder, ReactConnector& module, const MethodSpec& method);
    // Registers extractData when the module has a data log.
    static void AddExtractData(Host::ModuleBuilder& builder, ReactConnector& module, const MethodSpec& method);

    // The command the long actions started last.
    void SetActive(std::shared_ptr<ICancelableAction> action);

    // ProcessCommand whose action builds the infrared channel factory first:
    // a blank port rejects with "DI-113" before any channel is made.
    void ProcessSerialPortCommand(const std::string& method, std::shared_ptr<ReactPromise> promise,
                                  std::function<void(const ChannelFactory&, ReactPromise&)> run);

    static std::shared_ptr<void> Create(Host::ModuleBuilder& builder, ModuleServices& services,
                                        std::map<std::string, CommandRunner> runners, ChannelMaker channels = nullptr,
                                        Platform platform = {}, DataLogRunner dataLog = nullptr);

private:
    // The runner of the operation, its long command kept for a cancel.
    std::function<void(const ChannelFactory&, ReactPromise&)> Runner(const std::string& operation);

    ModuleServices& services_;
    std::map<std::string, CommandRunner> runners_;
    ChannelMaker channels_;
    std::mutex activeMutex_;
    std::shared_ptr<ICancelableAction> active_;
    Platform platform_;
    DataLogRunner dataLog_;
    std::once_flag storeOnce_;
    std::shared_ptr<HostServices::IStoreContext> store_;
    HostServices::ApplicationLog applicationLog_;
    // Last: joined first, while everything its work uses still exists.
    Varnok::Services::ThreadPool logQueue_{1};
};

}  // namespace Varnok::Ostrel::Modules
