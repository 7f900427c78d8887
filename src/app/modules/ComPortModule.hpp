#pragma once
// "ComPortModule": the serial ports of the machine, for the technician to
// choose the infrared head's, with the port configured now.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/host/ModuleBuilder.hpp"
#include "app/modules/ModuleServices.hpp"

namespace Varnok::Ostrel::Modules {

// The platform's record of one serial device.
struct SerialDeviceInformation {
    std::string Id;
    std::string Name;
};

class ISerialDeviceEnumerator {
public:
    virtual ~ISerialDeviceEnumerator() = default;
    // In enumeration order; fails when the machine cannot be enumerated.
    virtual std::vector<SerialDeviceInformation> FindAll() = 0;
    // The port name of the device, none when it has none; may fail.
    virtual std::optional<std::string> PortName(const SerialDeviceInformation& device) = 0;
};

// The serial devices of /sys/class/tty that have hardware behind them,
// named by their stable alias where /dev/serial/by-id gives one. Nothing is
// opened: the port name is the device node, when it exists.
class SystemSerialDevices final : public ISerialDeviceEnumerator {
public:
    SystemSerialDevices(std::string sysRoot = "/sys", std::string devRoot = "/dev");
    std::vector<SerialDeviceInformation> FindAll() override;
    std::optional<std::string> PortName(const SerialDeviceInformation& device) override;

private:
    std::string sysRoot_;
    std::string devRoot_;
};

class ComPortModule {
public:
    ComPortModule(ModuleServices& services, std::shared_ptr<ISerialDeviceEnumerator> devices);

    // Fake-data name "GetPorts". A device whose probe fails is listed with
    // "port": null instead of failing the list.
    void GetPorts(std::shared_ptr<ReactPromise> promise);

private:
    std::string Answer();

    ModuleServices& services_;
    std::shared_ptr<ISerialDeviceEnumerator> devices_;
};

}  // namespace Varnok::Ostrel::Modules
