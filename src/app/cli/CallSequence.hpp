#pragma once
// `ostrel call`: one host for a run of calls, made in order, each waiting for
// its answer. The host's requests are answered on the way (a picked folder,
// or cancelled), and its events are printed when asked for.
#include <chrono>
#include <iosfwd>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

namespace Varnok::Ostrel::Cli {

struct CallStep {
    std::string Module;
    std::string Method;
    std::vector<std::string> Args;
};

struct CallOptions {
    // The folder every "pickFolder" request gets; none: the picks are cancelled.
    std::optional<std::string> Pick;
    // Prints every event line of the host.
    bool Events = false;
    // How long the host is kept after the last answer, for its events.
    std::chrono::milliseconds Wait{0};
    std::vector<CallStep> Steps;
};

// The words after "call": [--pick DIR] [--events] [--wait MS] Module.method
// [ARG...] [--then Module.method [ARG...]]... ArgumentException with the
// reason when they are not that.
CallOptions ParseCallWords(const std::vector<std::string>& words);

// The call line of `step` with id `id`: an argument of an integer parameter
// that is a decimal number goes as that number, every other as text.
nlohmann::ordered_json CallLine(const CallStep& step, int id);

// The host as the sequence speaks to it.
class ICallHost {
public:
    virtual ~ICallHost() = default;
    virtual void Send(const std::string& line) = 0;
    // The next line; none at the end of the host's output, or with `timedOut`
    // set when `within` passed first (no limit when none).
    virtual std::optional<std::string> ReadLine(std::optional<std::chrono::milliseconds> within, bool& timedOut) = 0;
    virtual void CloseInput() = 0;
};

// Runs the calls: a resolved text goes to `out`, a rejection (code, message
// and user data, indented) to `err`, event lines to `out` with Events.
// Returns 0 when every answer resolved, 1 when one was rejected, 2 when the
// host ended before answering.
int RunCalls(ICallHost& host, const CallOptions& options, std::ostream& out, std::ostream& err);

}  // namespace Varnok::Ostrel::Cli
