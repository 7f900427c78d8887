/*
 * Lists the machine's serial devices together with the configured port as one JSON answer.
 * GetPorts runs Answer through ProcessCommand; Answer asks the enumerator for the devices, then
 * for each one's port name, and last reads the current port from the shared settings. A failed
 * probe costs one device its port, while a failed enumeration leaves Answer as an exception and no
 * list is given.
 */
#include "app/modules/ComPortModule.hpp"

#include <filesystem>

#include <nlohmann/json.hpp>

#include "app/services/Settings.hpp"
#include "core/Exceptions.hpp"
#include "transport/UwpSerialComms.hpp"

namespace Varnok::Ostrel::Modules {

namespace fs = std::filesystem;

SystemSerialDevices::SystemSerialDevices(std::string sysRoot, std::string devRoot)
    : sysRoot_(std::move(sysRoot)), devRoot_(std::move(devRoot)) {}

std::vector<SerialDeviceInformation> SystemSerialDevices::FindAll() {
    std::vector<SerialDeviceInformation> devices;
    // The alias is cut to its last part: /dev/serial/by-id/usb-A is named "usb-A", and a device
    // without an alias goes by its kernel name, such as "ttyUSB0".
    for (const auto& device : Varnok::Communication::UWP::ListSerialDevices(sysRoot_, devRoot_))
        devices.push_back({device.Node.string(), device.Alias ? device.Alias->filename().string() : device.KernelName});
    return devices;
}

std::optional<std::string> SystemSerialDevices::PortName(const SerialDeviceInformation& device) {
    std::error_code ec;
    // The error code overload does not throw on a file system error; such a device then counts as
    // having no port.
    if (!fs::exists(device.Id, ec)) return std::nullopt;
    return device.Id;
}

ComPortModule::ComPortModule(ModuleServices& services, std::shared_ptr<ISerialDeviceEnumerator> devices)
    : services_(services), devices_(std::move(devices)) {}

std::string ComPortModule::Answer() {
    using Json = nlohmann::ordered_json;
    Json ports = Json::array();
    for (const auto& device : devices_->FindAll()) {
        // Stays null both when the device has no port name and when the probe throws, so the entry
        // has a "port" member either way.
        Json port = nullptr;
        try {
            if (auto name = devices_->PortName(device)) port = *name;
        } catch (const std::exception& e) {
            services_.Log.Warn("Serial device {0} could not be probed: {1}", device.Id, std::string(e.what()));
        }
        Json entry = Json::object();
        entry["dev"] = Json{{"id", device.Id}, {"name", device.Name}};
        entry["port"] = std::move(port);
        entry["description"] = device.Name;
        ports.push_back(std::move(entry));
    }
    const auto values = HostServices::Settings::Values();
    Json current = nullptr;
    {
        // The settings are shared, so the port is copied out under their lock, which is released
        // before the answer is built.
        std::lock_guard lock(HostServices::Settings::Lock());
        if (values->comport) current = *values->comport;
    }
    Json answer = Json::object();
    answer["ports"] = std::move(ports);
    answer["currentPort"] = std::move(current);
    // Device names may hold bytes that are not UTF-8; they are replaced here, where the default
    // handler would throw and lose the whole list.
    return answer.dump(2, ' ', false, Json::error_handler_t::replace);
}

void ComPortModule::GetPorts(std::shared_ptr<ReactPromise> promise) {
    ProcessCommand(services_, "GetPorts", std::move(promise), [this](ReactPromise& p) { p.Resolve(Answer()); });
}

}  // namespace Varnok::Ostrel::Modules
