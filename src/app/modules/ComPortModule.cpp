#include "app/modules/ComPortModule.hpp"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>

#include "app/services/Settings.hpp"
#include "core/Exceptions.hpp"
#include "core/text/Ascii.hpp"

namespace Varnok::Ostrel::Modules {

namespace fs = std::filesystem;

namespace {

// "ttyS2" before "ttyS10".
bool KernelNameLess(const std::string& a, const std::string& b) {
    const auto split = [](const std::string& name) {
        std::size_t digits = name.size();
        while (digits > 0 && Text::Ascii::IsDigit(name[digits - 1])) --digits;
        return std::pair{name.substr(0, digits), name.substr(digits)};
    };
    const auto [stemA, numberA] = split(a);
    const auto [stemB, numberB] = split(b);
    if (stemA != stemB) return stemA < stemB;
    if (numberA.size() != numberB.size()) return numberA.size() < numberB.size();
    return numberA < numberB;
}

// The serial core reports a legacy UART slot without a chip as type 0.
bool IsEmptyUartSlot(const fs::path& ttyEntry) {
    std::ifstream in(ttyEntry / "type");
    int type = -1;
    return in && (in >> type) && type == 0;
}

}  // namespace

SystemSerialDevices::SystemSerialDevices(std::string sysRoot, std::string devRoot)
    : sysRoot_(std::move(sysRoot)), devRoot_(std::move(devRoot)) {}

std::vector<SerialDeviceInformation> SystemSerialDevices::FindAll() {
    std::vector<std::string> names;
    try {
        for (const auto& entry : fs::directory_iterator(fs::path(sysRoot_) / "class" / "tty")) {
            std::error_code ec;
            if (!fs::exists(fs::symlink_status(entry.path() / "device", ec))) continue;
            if (IsEmptyUartSlot(entry.path())) continue;
            names.push_back(entry.path().filename().string());
        }
    } catch (const fs::filesystem_error& e) {
        throw IOException(std::string("Unable to enumerate the serial devices: ") + e.what());
    }
    std::sort(names.begin(), names.end(), KernelNameLess);

    std::map<std::string, std::string> aliases;
    std::error_code ec;
    for (fs::directory_iterator it(fs::path(devRoot_) / "serial" / "by-id", ec), end; !ec && it != end;
         it.increment(ec)) {
        std::error_code linkError;
        const auto target = fs::read_symlink(it->path(), linkError);
        if (!linkError) aliases.emplace(target.filename().string(), it->path().filename().string());
    }
    std::vector<SerialDeviceInformation> devices;
    for (const auto& name : names) {
        const auto alias = aliases.find(name);
        devices.push_back({(fs::path(devRoot_) / name).string(), alias != aliases.end() ? alias->second : name});
    }
    return devices;
}

std::optional<std::string> SystemSerialDevices::PortName(const SerialDeviceInformation& device) {
    std::error_code ec;
    if (!fs::exists(device.Id, ec)) return std::nullopt;
    return device.Id;
}

ComPortModule::ComPortModule(ModuleServices& services, std::shared_ptr<ISerialDeviceEnumerator> devices)
    : services_(services), devices_(std::move(devices)) {}

std::string ComPortModule::Answer() {
    using Json = nlohmann::ordered_json;
    Json ports = Json::array();
    for (const auto& device : devices_->FindAll()) {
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
        std::lock_guard lock(HostServices::Settings::Lock());
        if (values->comport) current = *values->comport;
    }
    Json answer = Json::object();
    answer["ports"] = std::move(ports);
    answer["currentPort"] = std::move(current);
    return answer.dump(2, ' ', false, Json::error_handler_t::replace);
}

void ComPortModule::GetPorts(std::shared_ptr<ReactPromise> promise) {
    ProcessCommand(services_, "GetPorts", std::move(promise), [this](ReactPromise& p) { p.Resolve(Answer()); });
}

std::shared_ptr<void> ComPortModule::Create(Host::ModuleBuilder& builder, ModuleServices& services,
                                            std::shared_ptr<ISerialDeviceEnumerator> devices) {
    auto module = std::make_shared<ComPortModule>(services, std::move(devices));
    ComPortModule* self = module.get();
    builder.AddMethod("getPorts", MethodReturnType::Promise,
                      [self](const Host::Arguments&, Host::PromisePtr p) { self->GetPorts(std::move(p)); });
    return module;
}

}  // namespace Varnok::Ostrel::Modules
