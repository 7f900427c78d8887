#pragma once
// The JSON-lines bridge on standard input and output: one object per line
// in ("call", "describe"), answers and events out. Lines are written whole
// under one lock, so events from any thread never interleave with answers.
#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <iosfwd>
#include <mutex>
#include <string>
#include <string_view>

#include "app/host/NativeModuleHost.hpp"
#include "app/host/SecretFilter.hpp"
#include "core/services/ILog.hpp"

namespace Varnok::Ostrel::Host {

class LineWriter {
public:
    explicit LineWriter(std::ostream& out) : out_(out) {}
    void Write(const Modules::JsValue& line);

private:
    std::mutex mutex_;
    std::ostream& out_;
};

class Bridge {
public:
    static constexpr const char* DefaultCode = "EUNSPECIFIED";
    static constexpr const char* DefaultMessage = "Error not specified.";
    // Deeper input is refused unread.
    static constexpr std::size_t MaxDepth = 512;

    Bridge(LineWriter& out, Varnok::Services::ILog& log, const SecretFilter& secrets);

    // Gives the host the sink of its events; call before any module exists.
    NativeModuleHost::EventSink EventSink();

    // Handles one line of input.
    void HandleLine(NativeModuleHost& host, const std::string& line);
    // Reads lines until the end of input, then waits until every promise
    // handed out has settled.
    void Run(NativeModuleHost& host, std::istream& in);
    void WaitForAnswers();

    // The reject line of an error, the host's defaults filled in.
    Modules::JsValue RejectLine(const Modules::JsValue& id, const Modules::ReactError& error) const;

private:
    PromisePtr MakePromise(const Modules::JsValue& id);
    // Logs a line that is not a well-formed call and rejects it when it has an id.
    void Refuse(const Modules::JsValue& id, const std::string& message, std::string_view line);

    LineWriter& out_;
    Varnok::Services::ILog& log_;
    const SecretFilter& secrets_;
    std::mutex pendingMutex_;
    std::condition_variable settled_;
    std::size_t pending_ = 0;
};

}  // namespace Varnok::Ostrel::Host
