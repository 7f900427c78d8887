/*
 * Answers the getters of dependent screen items by pairing a fake-data name with a function of
 * ProgrammingProperties. Answer runs that function on the pool, and its text resolves the promise.
 */
#include "app/modules/ProgrammingModule.hpp"

#include "app/modules/ProgrammingProperties.hpp"

namespace Varnok::Ostrel::Modules {

ProgrammingModule::ProgrammingModule(ModuleServices& services, DeviceCommandContext commands)
    : services_(services), commands_(services, std::move(commands)) {}

// The getter is a plain function pointer and args is captured by copy, since the caller's text may
// be gone when the pool runs the work. A getter reports bad input by raising, which ProcessCommand
// turns into a rejection. A canned text under fakeName means the getter is not run and args are
// not checked.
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

}  // namespace Varnok::Ostrel::Modules
