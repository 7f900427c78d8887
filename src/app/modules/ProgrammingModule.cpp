#include "app/modules/ProgrammingModule.hpp"

#include "app/MethodBinding.hpp"
#include "app/modules/ProgrammingProperties.hpp"
#include "app/modules/ReactConnectorExtensions.hpp"
#include "commands/DeviceCommandTable.hpp"
#include "viewmodel/response/JsonForm.hpp"

namespace Varnok::Ostrel::Modules {

ProgrammingModule::ProgrammingModule(ModuleServices& services, Commands::CommandEnvironment environment,
                                     InfraredChannels::ChannelMaker channels)
    : services_(services),
      environment_(std::move(environment)),
      channels_(InfraredChannels::OrSerial(std::move(channels), services.Clock)) {}

void ProgrammingModule::GetProgramData(PromisePtr promise) {
    ProcessCommand(services_, "GetProgramData", std::move(promise), [this](ReactPromise& p) {
        const auto response =
            Commands::DeviceCommand("GetProgramData").Run(InfraredChannels::Opening(channels_), environment_, nullptr);
        ReactConnectorExtensions::Settle(p, *response, response->Json());
    });
}

void ProgrammingModule::SetProgramData(const Text& data, PromisePtr promise) {
    ProcessCommand(services_, "SetProgramData", std::move(promise), [this, data](ReactPromise& p) {
        const auto response = Commands::DeviceCommand("SetProgramData")
                                  .Run(InfraredChannels::Opening(channels_), environment_, {.Text = data.value_or("")});
        ReactConnectorExtensions::Settle(p, *response, response->ToJsonText(ViewModel::JsonForm::Save()));
    });
}

void ProgrammingModule::Answer(const char* fakeName, const Text& args, PromisePtr promise,
                               std::string (*getter)(const Text&)) {
    ProcessCommand(services_, fakeName, std::move(promise),
                   [args, getter](ReactPromise& p) { p.Resolve(getter(args)); });
}

void ProgrammingModule::GetBillingUnitsValues(const Text& args, PromisePtr promise) {
    Answer("GetBillingUnitsValues", args, std::move(promise), &ProgrammingProperties::BillingUnitsValues);
}

void ProgrammingModule::GetMeter420Properties(const Text& args, PromisePtr promise) {
    Answer("GetMeter420Properties", args, std::move(promise), &ProgrammingProperties::Meter420Properties);
}

void ProgrammingModule::GetMeterPulsesProperties(const Text& args, PromisePtr promise) {
    Answer("GetMeterPulsesProperties", args, std::move(promise), &ProgrammingProperties::MeterPulsesProperties);
}

void ProgrammingModule::GetMeterPulseWidthProperties(const Text& args, PromisePtr promise) {
    Answer("GetMeterPulsesProperties", args, std::move(promise), &ProgrammingProperties::MeterPulseWidthProperties);
}

void ProgrammingModule::GetMeterPulseWidthMax(const Text& args, PromisePtr promise) {
    Answer("GetMeterPulsesProperties", args, std::move(promise), &ProgrammingProperties::MeterPulseWidthMax);
}

std::shared_ptr<void> ProgrammingModule::Create(Host::ModuleBuilder& builder, ModuleServices& services,
                                                Commands::CommandEnvironment environment,
                                                InfraredChannels::ChannelMaker channels) {
    auto module = std::make_shared<ProgrammingModule>(services, std::move(environment), std::move(channels));
    AddTableMethods(builder, "ProgrammingModule", *module);
    return module;
}

}  // namespace Varnok::Ostrel::Modules
