/*
 * Finds the runner for an operation and runs it over an infrared channel, so that modules share
 * one path for their device commands. Runner picks either a supplied runner or a row of the
 * command table, wrapped so that it settles the promise in the wanted form. Run then hands
 * ProcessCommand a lambda that makes the channel factory, builds the arguments and calls the
 * runner. That lambda holds this object by pointer, so the object must outlive the calls in
 * progress.
 */
#include "app/modules/DeviceCommandModule.hpp"

#include "app/modules/ReactConnectorExtensions.hpp"
#include "viewmodel/response/JsonForm.hpp"

namespace Varnok::Ostrel::Modules {

namespace {

// Own leaves the switch for the response's own Json; the other forms pass their writer settings to
// ToJsonText.
std::string AnswerText(const ViewModel::ReactResponse& response, AnswerForm form) {
    switch (form) {
        case AnswerForm::Host: return response.ToJsonText(ViewModel::JsonForm::Host());
        case AnswerForm::Save: return response.ToJsonText(ViewModel::JsonForm::Save());
        case AnswerForm::Own: break;
    }
    return response.Json();
}

}  // namespace

DeviceCommands::DeviceCommands(ModuleServices& services, DeviceCommandContext context, Commands::CommandStarted started)
    : services_(services), context_(std::move(context)), started_(std::move(started)) {
    // From here on the context has a channel maker, so Run need not test for one.
    context_.Channels = InfraredChannels::OrSerial(std::move(context_.Channels), services_.Clock);
}

std::optional<CommandRunner> DeviceCommands::Runner(std::string_view operation, AnswerForm form) const {
    // Supplied runners replace the table entirely: if only "Read" is supplied, "ClearAlarms" gives
    // none even when the table has a row for it. The form is not applied to them, since they write
    // their own answers.
    if (context_.Runners) {
        const auto given = context_.Runners->find(operation);
        if (given == context_.Runners->end()) return std::nullopt;
        return given->second;
    }
    const Commands::DeviceCommandRow* row = Commands::FindDeviceCommand(operation);
    if (row == nullptr) return std::nullopt;
    // The row's function and the environment are captured by value, so the runner stays usable
    // apart from this object.
    return CommandRunner([run = row->Run, environment = context_.Environment, form](
                             const CommandRunner::ChannelFactory& factory, const Commands::CommandArguments& arguments,
                             ReactPromise& promise, const Commands::CommandStarted& started) {
        const auto response = run(factory, environment, arguments, started);
        ReactConnectorExtensions::Settle(promise, *response, AnswerText(*response, form));
    });
}

void DeviceCommands::Run(const std::string& operation, ChannelUse use, const CommandRunner& runner,
                         std::function<Commands::CommandArguments()> arguments, Host::PromisePtr promise) const {
    ProcessCommand(services_, operation, std::move(promise),
                   [this, use, runner, arguments = std::move(arguments)](ReactPromise& p) {
                       // The factory is made before the arguments are built, so with AtCall a port
                       // that cannot be opened fails the call before arguments() is run.
                       const auto factory = use == ChannelUse::AtCall ? InfraredChannels::Opened(context_.Channels)
                                                                      : InfraredChannels::Opening(context_.Channels);
                       runner(factory, arguments(), p, started_);
                   });
}

}  // namespace Varnok::Ostrel::Modules
