#include "app/modules/DeviceModule.hpp"

#include "app/MethodBinding.hpp"
#include "app/modules/ReactConnectorExtensions.hpp"
#include "commands/devicelist/GetDeviceListCommand.hpp"

namespace Varnok::Ostrel::Modules {

void DeviceModule::GetDeviceList(std::shared_ptr<ReactPromise> promise) {
    ProcessCommand(services_, "GetDeviceList", std::move(promise), [](ReactPromise& p) {
        auto response = Commands::GetDeviceListCommand().Execute();
        ReactConnectorExtensions::Settle(p, response, response.Json());
    });
}

std::shared_ptr<void> DeviceModule::Create(Host::ModuleBuilder& builder, const ModuleSpec& row,
                                           ModuleServices& services) {
    auto module = std::make_shared<DeviceModule>(services);
    AddTableMethods(builder, row, *module);
    return module;
}

}  // namespace Varnok::Ostrel::Modules
