#pragma once
// A long endpoint operation driven by the endpoint's own debug text: one key
// written, then each line the endpoint sends is logged and fed to the
// process's transition table, and the process is reported to the front end
// after every step change. The first report goes out before the device is
// woken. The log is opened once the serial number is known and disposed when
// the run ends.
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include <fmt/format.h>

#include "commands/async/AsyncIrCommand.hpp"
#include "core/ObjectExtensions.hpp"
#include "core/text/DateText.hpp"
#include "core/text/StringExtensions.hpp"
#include "domain/process/MultiStepProcess.hpp"
#include "domain/services/ILogger.hpp"

namespace Varnok::Ostrel::Commands {

// Takes the process's JSON; returns once the front end has been told.
using StatusUpdate = std::function<void(const std::string& processJson)>;
// Opens the log of that file name.
using LoggerFactory = std::function<std::shared_ptr<Domain::Services::ILogger>(const std::string& fileName)>;

// The modem's share of a cellular session's table, from starting the modem to
// refreshing the data: the same lines in every command that runs a session.
template <NamedEnum S, class Table>
void AddModemSessionSteps(Table& t) {
    t.Add(S::StartingModem, "ERROR", S::StartingModem, false, true);
    t.Add(S::StartingModem, "AT#SHDN", S::StartingModem, false, true);
    t.Add(S::StartingModem, "NETWORK_STATE_DONE", S::StartingModem, false, true);
    t.Add(S::StartingModem, "NETWORK_STATE_REGISTER", S::Registering, true, false, "Registration started");
    t.Add(S::Registering, "ERROR", S::Registering, false, true);
    t.Add(S::Registering, "AT#SHDN", S::Registering, false, true);
    t.Add(S::Registering, "NETWORK_STATE_DONE", S::Registering, false, true);
    t.Add(S::Registering, "NETWORK_STATE_CONNECT", S::SendingData, true, false, "Registration completed");
    t.Add(S::SendingData, "ERROR", S::SendingData, false, true);
    t.Add(S::SendingData, "NETWORK_STATE_DONE", S::SendingData, false, true);
    t.Add(S::SendingData, "NETWORK_STATE_SHUT_DOWN", S::RefreshingData, true, false);
    t.Add(S::RefreshingData, "ERROR", S::RefreshingData, false, true);
    t.Add(S::RefreshingData, "NETWORK_STATE_DONE", S::RefreshingData, true, true);
}

template <NamedEnum S>
class MultiStepIrCommand : public AsyncIrCommand<Domain::MultiStepProcess<S>> {
public:
    using ProcessType = Domain::MultiStepProcess<S>;
    using StateMachineDefn = typename ProcessType::StateMachineDefn;

    MultiStepIrCommand(ChannelPtr channel, StatusUpdate onStatusUpdate, LoggerFactory loggerFactory,
                       CommandEnvironment environment)
        : AsyncIrCommand<ProcessType>(std::move(channel), std::move(environment)),
          _onStatusUpdate(std::move(onStatusUpdate)),
          _loggerFactory(std::move(loggerFactory)) {}

    // The process of the current run; a failed run leaves it as last reported.
    std::shared_ptr<ProcessType> Process;

    // The finished process.
    std::shared_ptr<ProcessType> Execute() override {
        try {
            Process = std::make_shared<ProcessType>();
            Process->StateMachine = NewStateMachine();
            Process->MakeActive(S::Connecting);
            Report();
            AsyncIrCommand<ProcessType>::Execute();
        } catch (...) {
            CloseLog();
            this->ReleaseChannel();
            throw;
        }
        CloseLog();
        return Process;
    }

protected:
    using AsyncIrCommand<ProcessType>::Execute;

    // The table the run's process follows.
    virtual std::shared_ptr<StateMachineDefn> NewStateMachine() const = 0;

    // "{prefix}.{serial number}.{local date yyyy-MM-dd}.log".
    void OpenLog(std::string_view prefix, const std::string& serialNumber) {
        const auto date = Text::DayText(this->LocalNow());
        _logger = _loggerFactory(fmt::format("{}.{}.{}.log", prefix, serialNumber, date));
    }

    // One progress note: local time stamp, a blank, the message.
    void LogStamped(std::string_view message) {
        _logger->WriteLine(fmt::format("{} {}", Text::DayAndTimeText(this->LocalNow()), message));
    }

    void Report() { _onStatusUpdate(Process->Json()); }

    // Sends the request and follows the lines until the process completes.
    void FollowProcess(PgComms& comms, const Pelagon::PelagonPacketBuilder& request) {
        this->FollowDebugLines(comms, request, [this](const std::string& line) { return FollowLine(line); });
    }

    const StatusUpdate _onStatusUpdate;
    const LoggerFactory _loggerFactory;
    std::shared_ptr<Domain::Services::ILogger> _logger;

private:
    // The line as received is logged trimmed and matched as it is; true once complete.
    bool FollowLine(const std::string& line) {
        _logger->WriteLine(StringExtensions::NullableTrim(line));
        const auto* fired = Process->Transition(line);
        if (fired == nullptr) return false;
        if (fired->LogMessage) LogStamped(*fired->LogMessage);
        Report();
        return Process->ProcessComplete;
    }

    void CloseLog() noexcept {
        ObjectExtensions::SafeDispose(_logger);
        _logger.reset();
    }
};

}  // namespace Varnok::Ostrel::Commands
