/*
 * Runs a long infrared command on behalf of the front end and turns its finished process into a
 * JSON answer. Both public operations go through Run, which checks the download folder and the
 * port, opens the channel, executes the command and then lets AddOutcome translate the failed
 * steps into messages. Status reports leave through the event raisers while the command is still
 * executing, so AddEvents has to have filled those raisers for the front end to see them. The log
 * file name travels back through a local that the logger factory writes.
 */
#include "app/modules/EndpointActionsModule.hpp"

#include <mutex>
#include <utility>

#include <fmt/format.h>

#include "app/models/CommandResponse.hpp"
#include "app/modules/InfraredChannels.hpp"
#include "app/modules/RunningCommands.hpp"
#include "app/services/Logger.hpp"
#include "app/services/Settings.hpp"
#include "app/services/UserStorage.hpp"
#include "commands/async/IrEndpointActivation.hpp"
#include "commands/async/IrRunNetworkSessionCommand.hpp"
#include "core/Exceptions.hpp"
#include "core/text/Ascii.hpp"
#include "errors/CodedErrors.hpp"
#include "errors/ForwardErrorException.hpp"

namespace Varnok::Ostrel::Modules {

namespace {

using Severity = Model::Message::Severity;

using Text::Ascii::IsBlank;

// Declared without a general body, so a command type handed to Run needs its own specialisation
// below or the program does not link.
template <class C>
void AddOutcome(Models::CommandResponse& response, const typename C::ProcessType& process);

template <>
void AddOutcome<Commands::IrEndpointActivation>(Models::CommandResponse& response,
                                                const Commands::IrEndpointActivation::ProcessType& process) {
    using Steps = Commands::IrEndpointActivation::Steps;
    // The flags are collected before any message is added, so two failed steps of the same kind
    // give one message and not two. A failed CheckingEncoder step alone gives only the
    // informational text, without the advice about the cable.
    bool encoderFailed = false;
    bool otherFailed = false;
    for (const auto& step : process.Steps()) {
        if (!step.IsFailed()) continue;
        (step.Step == Steps::CheckingEncoder ? encoderFailed : otherFailed) = true;
    }
    if (encoderFailed)
        response.AddMessage(
            Severity::info,
            "The 'Checking Encoder' step failed.  This usually means that the meter has a Tamper alarm.");
    if (otherFailed)
        response.AddMessage(Severity::error,
                            "Endpoint activation failed. Please ensure the IR Programming Cable is aligned and try "
                            "again. If the issue persists contact Tech Support.");
    if (process.ProcessSkipped) response.AddMessage(Severity::info, "The endpoint was already active.");
}

template <>
void AddOutcome<Commands::IrRunNetworkSessionCommand>(
    Models::CommandResponse& response, const Commands::IrRunNetworkSessionCommand::ProcessType& process) {
    for (const auto& step : process.Steps()) {
        if (!step.IsFailed()) continue;
        response.AddMessage(Severity::error,
                            "The network session failed. Please ensure the IR Programming Cable is aligned and try "
                            "again. If the issue persists contact Tech Support.");
        // One message covers the session, however many of its steps failed.
        break;
    }
}

}  // namespace

EndpointActionsModule::EndpointActionsModule(ModuleServices& services, Options options)
    : services_(services), options_(std::move(options)) {
    if (!options_.Logs) options_.Logs = HostServices::Logger::Factory;
    if (!options_.Channels) {
        // The fallback opener holds the clock's address and not the module, so the services must
        // outlive every copy of the options.
        Services::IClock* clock = &services_.Clock;
        options_.Channels = [clock](const Communication::CommConfiguration& config) -> Commands::ChannelPtr {
            return InfraredChannels::Serial(config, *clock);
        };
    }
}

// Checks come first, cheapest before costliest, and throw before a channel is opened. From there
// the command executes on the calling thread, and the status and log callbacks refer to locals of
// this call, so nothing may invoke them after it returns.
template <class C>
std::string EndpointActionsModule::Run(bool checkPort, const Host::EventRaiser& raise, bool activation) {
    // A folder that went away fails here too, before the device is woken
    // for a log that could not be written.
    if (!HostServices::UserStorage::GetFolder())
        throw Domain::Communication::ForwardErrorException(Model::CodedErrors::NoDownloadDirectory());
    std::optional<std::string> folderName;
    {
        // The name is copied inside this small block so that the settings lock is released before
        // the long operation starts.
        const auto values = HostServices::Settings::Values();
        std::lock_guard lock(HostServices::Settings::Lock());
        folderName = values->downloadFolderName;
    }
    const auto config = HostServices::Settings::CommConfiguration();
    // This decides which error a blank port gives: activation fails here in the port check, while
    // a network session passes on to the blank test below and gets the invalid-port error.
    if (checkPort) config.CheckForCommPort();
    // Nothing named opens nothing: the failed opening of no port.
    if (IsBlank(config.PortName))
        throw Domain::Communication::ForwardErrorException(
            Model::CodedErrors::InvalidSerialPortNamed(config.PortName.value_or(""), "No port is set."));
    auto channel = options_.Channels(config);

    Services::IClock& clock = services_.Clock;
    // The pause is taken even when no raiser is set. With StatusHold at 100 ms, ten reports add a
    // full second to the operation.
    auto status = [&raise, &clock](const std::string& processJson) {
        if (raise) raise(processJson);
        clock.Sleep(StatusHold);
    };
    // Written by the factory and read for the answer, on this one thread.
    std::string logFileName;
    auto logs = [this, &logFileName](const std::string& fileName) {
        auto logger = options_.Logs(fileName);
        // A factory that returns no logger leaves the name empty, and the final message then shows
        // '' for the file.
        if (logger) logFileName = logger->LogFileName();
        return logger;
    };
    auto command = std::make_shared<C>(std::move(channel), status, logs,
                                       Commands::CommandEnvironment{&clock, options_.LibrarySettings, nullptr});
    // Held in a named variable so that the registration lasts until this function returns or
    // throws; a discarded temporary would end before Execute.
    const auto registration = RunningCommands::Add(command);
    const auto process = command->Execute();

    Models::CommandResponse response;
    // ProcessFailed alone sets the status. The messages added next never change it, so a
    // successful answer can still carry a note about a failed step.
    response.Status =
        process->ProcessFailed ? Models::CommandResponse::Statuses::Failed : Models::CommandResponse::Statuses::Success;
    AddOutcome<C>(response, *process);
    // Added last and for either status, since the log matters most after a failure.
    response.AddMessage(Severity::info, fmt::format("The {} log file is '{}' in your '{}' folder.",
                                                    activation ? "activation" : "network session", logFileName,
                                                    folderName.value_or("")));
    return response.Json();
}

void EndpointActionsModule::EndpointActivation(std::shared_ptr<ReactPromise> promise) {
    // The callback keeps a bare pointer to the module, which must therefore still exist when the
    // work runs.
    ProcessCommand(services_, "EndpointActivation", std::move(promise), [this](ReactPromise& p) {
        p.Resolve(Run<Commands::IrEndpointActivation>(true, RaiseEndpointActivationStatus, true));
    });
}

void EndpointActionsModule::ForceRf(std::shared_ptr<ReactPromise> promise) {
    // No port check: a blank port fails to open ("DI-140").
    ProcessCommand(services_, "ForceRf", std::move(promise), [this](ReactPromise& p) {
        p.Resolve(Run<Commands::IrRunNetworkSessionCommand>(false, RaiseForceRfStatus, false));
    });
}

void EndpointActionsModule::AddEvents(Host::ModuleBuilder& builder) {
    builder.AddInitializer(Host::EventInitializer("endpointActivationStatus", RaiseEndpointActivationStatus));
    builder.AddInitializer(Host::EventInitializer("forceRfStatus", RaiseForceRfStatus));
}

}  // namespace Varnok::Ostrel::Modules
