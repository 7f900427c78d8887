#pragma once
// "ReactConnector": the device actions over the infrared head, bound from
// their rows, and the front end's log, support, store and download methods.
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "app/host/ModuleBuilder.hpp"
#include "app/modules/ComPortModule.hpp"
#include "app/modules/DeviceCommandModule.hpp"
#include "app/modules/ModuleServices.hpp"
#include "app/services/ApplicationLog.hpp"
#include "app/services/SupportInformation.hpp"
#include "commands/base/IrCommand.hpp"
#include "core/DateTime.hpp"
#include "core/services/ITimeProvider.hpp"
#include "core/services/ThreadPool.hpp"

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
    using ChannelFactory = InfraredChannels::ChannelFactory;
    using Platform = ConnectorPlatform;

    // The device actions run `commands`; an action without a runner is not offered.
    ReactConnector(ModuleServices& services, DeviceCommandContext commands, Platform platform = {});

    const DeviceCommands& Commands() const { return commands_; }

    void Cancel(ReactPromise& promise);
    // 90 unless the JSON object's "interval" string holds a decimal number;
    // text that is no JSON, an "interval" that is no string, or a number of
    // days below 1 or reaching back before the calendar's first day from
    // `now`, throws.
    static std::int32_t DaysToExtract(const std::optional<std::string>& parameters, const DateTime& now);
    // What extractData asks of the data log: the days its parameters ask for.
    static Varnok::Ostrel::Commands::CommandArguments DataLogArguments(const Host::Arguments& args,
                                                                       const ReactConnector& module);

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

    // The command the long actions started last.
    void SetActive(std::shared_ptr<ICancelableAction> action);

private:
    ModuleServices& services_;
    std::mutex activeMutex_;
    std::shared_ptr<ICancelableAction> active_;
    Platform platform_;
    DeviceCommands commands_;
    std::once_flag storeOnce_;
    std::shared_ptr<HostServices::IStoreContext> store_;
    HostServices::ApplicationLog applicationLog_;
    // Last: joined first, while everything its work uses still exists.
    Varnok::Services::ThreadPool logQueue_{1};
};

}  // namespace Varnok::Ostrel::Modules
