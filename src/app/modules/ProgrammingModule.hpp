#pragma once
// "ProgrammingModule": the programming screen of the device under the
// infrared head (read it, write the edited screen back) and the getters of
// the screen's dependent items, which touch no device.
#include <memory>
#include <optional>
#include <string>

#include "app/host/ModuleBuilder.hpp"
#include "app/modules/DeviceCommandModule.hpp"
#include "app/modules/ModuleServices.hpp"

namespace Varnok::Ostrel::Modules {

class ProgrammingModule {
public:
    using PromisePtr = std::shared_ptr<ReactPromise>;
    using Text = std::optional<std::string>;

    ProgrammingModule(ModuleServices& services, DeviceCommandContext commands);

    // getProgramData and setProgramData, bound from their rows.
    const DeviceCommands& Commands() const { return commands_; }

    void GetBillingUnitsValues(const Text& args, PromisePtr promise);
    void GetMeter420Properties(const Text& args, PromisePtr promise);
    // The three pulse getters share the fake data "GetMeterPulsesProperties".
    void GetMeterPulsesProperties(const Text& args, PromisePtr promise);
    void GetMeterPulseWidthProperties(const Text& args, PromisePtr promise);
    void GetMeterPulseWidthMax(const Text& args, PromisePtr promise);

private:
    void Answer(const char* fakeName, const Text& args, PromisePtr promise, std::string (*getter)(const Text&));

    ModuleServices& services_;
    DeviceCommands commands_;
};

}  // namespace Varnok::Ostrel::Modules
