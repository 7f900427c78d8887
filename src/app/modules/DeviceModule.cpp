/*
 * Answers with the device list by executing its command directly, with no channel or environment,
 * and settles the promise by the response as device commands do.
 */
#include "app/modules/DeviceModule.hpp"

#include "app/modules/ReactConnectorExtensions.hpp"
#include "commands/devicelist/GetDeviceListCommand.hpp"

namespace Varnok::Ostrel::Modules {

void DeviceModule::GetDeviceList(std::shared_ptr<ReactPromise> promise) {
    ProcessCommand(services_, "GetDeviceList", std::move(promise), [](ReactPromise& p) {
        auto response = Commands::GetDeviceListCommand().Execute();
        ReactConnectorExtensions::Settle(p, response, response.Json());
    });
}

}  // namespace Varnok::Ostrel::Modules
