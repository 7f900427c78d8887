#pragma once
// The JSON-lines bridge on standard input and output: one object per line
// in ("call", "describe"), answers and events out. Lines are written whole
// under one lock, so events from any thread never interleave with answers.
#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <iosfwd>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

#include "app/host/HostRequests.hpp"
#include "app/host/NativeModuleHost.hpp"
#include "app/host/SecretFilter.hpp"
#include "app/host/ShutdownSignal.hpp"
#include "core/services/ILog.hpp"
#include "core/text/JsonText.hpp"

namespace Varnok::Ostrel::Host {

class LineWriter {
public:
    explicit LineWriter(std::ostream& out) : out_(out) {}
    // False once the output has failed (a front end that closed it).
    bool Write(const Modules::JsValue& line);

private:
    std::mutex mutex_;
    std::ostream& out_;
};

class Bridge final : public IHostRequests {
public:
    static constexpr const char* DefaultCode = "EUNSPECIFIED";
    static constexpr const char* DefaultMessage = "Error not specified.";
    // Deeper input is refused unread, as JSON text inside an argument is.
    static constexpr std::size_t MaxDepth = Varnok::Text::JsonTextLimits::MaxDepth;
    // Requests the front end has not answered yet; past them a request is refused.
    static constexpr std::size_t MaxWaitingRequests = 64;

    Bridge(LineWriter& out, Varnok::Services::ILog& log, const SecretFilter& secrets);

    // Gives the host the sink of its events; call before any module exists.
    NativeModuleHost::EventSink EventSink();

    // Handles one line of input; a line it cannot handle is refused by its id.
    void HandleLine(NativeModuleHost& host, const std::string& line);
    // Reads lines until the end of input, then waits until every promise
    // handed out has settled.
    void Run(NativeModuleHost& host, std::istream& in);
    void WaitForAnswers();

    // Ends the bridge from any thread, once: rejects every call still waiting,
    // cancels the running commands, logs `reason`, stops reading and calls the
    // handler of OnStop. A closed output stops it too.
    void Stop(std::string_view reason);
    // `interrupt` makes the input of Run reach its end (a blocked read included).
    void OnStop(std::function<void()> interrupt);

    // Ids "h1", "h2", ...; answered by the "hostResponse" of that id. Once the
    // input has ended or the bridge has stopped, every request waiting and
    // every later one is cancelled. With MaxWaitingRequests unanswered, nothing
    // is sent: InvalidOperationException, and `answer` is not called.
    void Request(std::string_view kind, const Modules::JsValue& members, Answer answer) override;

    // Raised once the input has ended or the bridge has stopped.
    const std::shared_ptr<ShutdownSignal>& Shutdown() const { return shutdown_; }

    // The reject line of an error, the host's defaults filled in.
    Modules::JsValue RejectLine(const Modules::JsValue& id, const Modules::ReactError& error) const;
    // What the log line of a rejection adds to its code and message.
    std::string LoggedDetails(const Modules::ReactError& error) const;

private:
    // Parses and dispatches a line no deeper than the bound; `promised` is set
    // once the call holds a promise that answers it.
    void HandleRequest(NativeModuleHost& host, const std::string& line, bool& promised);
    PromisePtr MakePromise(const Modules::JsValue& id);
    void Write(const Modules::JsValue& line);
    // Whether the call still waits for its answer; it no longer does after.
    bool Take(std::uint64_t call);
    void Written();
    // Logs a line that is not a well-formed call and rejects it when it has an id.
    void Refuse(const Modules::JsValue& id, const std::string& message, std::string_view line);
    void Respond(const Modules::JsValue& response);
    // No answer can come any more: cancels what waits and raises the shutdown signal.
    void EndRequests();

    LineWriter& out_;
    Varnok::Services::ILog& log_;
    const SecretFilter& secrets_;
    std::mutex pendingMutex_;
    std::condition_variable settled_;
    // The ids (as JSON text) of the calls waiting for their answer, by serial number.
    std::map<std::uint64_t, std::string> pending_;
    std::uint64_t nextCall_ = 0;
    // Answers taken from pending_ and not yet written.
    std::size_t writing_ = 0;
    std::atomic<bool> stopped_{false};
    std::mutex stopMutex_;
    NativeModuleHost* host_ = nullptr;
    std::function<void()> interrupt_;
    std::mutex requestsMutex_;
    std::map<std::string, Answer> requests_;
    std::uint64_t nextRequest_ = 1;
    bool requestsEnded_ = false;
    const std::shared_ptr<ShutdownSignal> shutdown_ = std::make_shared<ShutdownSignal>();
};

}  // namespace Varnok::Ostrel::Host
