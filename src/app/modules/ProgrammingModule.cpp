#include "app/modules/ProgrammingModule.hpp"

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
    ProgrammingModule* self = module.get();
    using Host::Arguments;
    using Host::PromisePtr;
    constexpr auto P = MethodReturnType::Promise;
    using Getter = void (ProgrammingModule::*)(const Text&, PromisePtr);
    builder.AddMethod("getProgramData", P,
                      [self](const Arguments&, PromisePtr p) { self->GetProgramData(std::move(p)); });
    builder.AddMethod("setProgramData", P,
                      [self](const Arguments& a, PromisePtr p) { self->SetProgramData(a.at(0).Text, std::move(p)); });
    for (const auto& [name, getter] :
         {std::pair<const char*, Getter>{"getBillingUnitsValues", &ProgrammingModule::GetBillingUnitsValues},
          {"getMeter420Properties", &ProgrammingModule::GetMeter420Properties},
          {"getMeterPulsesProperties", &ProgrammingModule::GetMeterPulsesProperties},
          {"getMeterPulseWidthProperties", &ProgrammingModule::GetMeterPulseWidthProperties},
          {"getMeterPulseWidthMax", &ProgrammingModule::GetMeterPulseWidthMax}}) {
        // A plain copy: clang 14 cannot capture a structured binding.
        const Getter method = getter;
        builder.AddMethod(
            name, P, [self, method](const Arguments& a, PromisePtr p) { (self->*method)(a.at(0).Text, std::move(p)); });
    }
    return module;
}

}  // namespace Varnok::Ostrel::Modules
