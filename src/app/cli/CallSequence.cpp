/*
 * Turns command words into a run of module calls and carries it out against a host over JSON
 * lines. ParseCallWords builds the steps and options; RunCalls sends each step as one line from
 * CallLine and lets Session read the host's output until that step's answer comes, handling events
 * and host requests on the way. A step with a void method is not waited for. After the last step
 * the host is kept for the asked time, its input is closed, and the rest of its output is read.
 */
#include "app/cli/CallSequence.hpp"

#include <charconv>
#include <filesystem>
#include <ostream>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "app/ModuleTable.hpp"
#include "core/Exceptions.hpp"

namespace Varnok::Ostrel::Cli {

namespace {

using Json = nlohmann::ordered_json;

// A day is more than any event a call starts needs.
constexpr std::int64_t MaxWaitMilliseconds = 24LL * 60 * 60 * 1000;

// Accepts an optional minus sign and at least one digit: -12 passes, while an empty word, a lone
// minus, +5 and 1.5 do not.
bool IsDecimal(const std::string& text) {
    const std::size_t digits = text.starts_with('-') ? 1 : 0;
    if (text.size() == digits) return false;
    return text.find_first_not_of("0123456789", digits) == std::string::npos;
}

// Splits at the first dot, so A.b.c gives module A and method b.c. A word starting with a minus is
// refused, which keeps an unknown option from being taken for a module.
CallStep Target(const std::string& word) {
    const auto dot = word.find('.');
    if (dot == std::string::npos || dot == 0 || dot + 1 == word.size() || word.starts_with("-")) {
        throw ArgumentException(fmt::format("expected Module.method, got '{}'", word));
    }
    return {word.substr(0, dot), word.substr(dot + 1), {}};
}

const MethodSpec* FindMethod(const CallStep& step) {
    const ModuleSpec* module = FindModuleSpec(step.Module);
    return module == nullptr ? nullptr : module->FindMethod(step.Method);
}

enum class Outcome { Resolved, Rejected, Ended, TimedOut };

class Session {
public:
    Session(ICallHost& host, const CallOptions& options, std::ostream& out, std::ostream& err)
        : host_(host), options_(options), out_(out), err_(err) {}

    // Handles lines until the answer of call `id` (none: only until the time
    // or the output runs out).
    Outcome Pump(std::optional<int> id, std::optional<std::chrono::steady_clock::time_point> until) {
        for (;;) {
            std::optional<std::chrono::milliseconds> within;
            if (until) {
                // The time left is worked out again before each line, so a steady stream of events
                // cannot push the deadline back. The cast drops fractions: with 0.4 ms left the
                // count is 0 and the wait is over.
                within =
                    std::chrono::duration_cast<std::chrono::milliseconds>(*until - std::chrono::steady_clock::now());
                if (within->count() <= 0) return Outcome::TimedOut;
            }
            bool timedOut = false;
            const auto line = host_.ReadLine(within, timedOut);
            // No line comes back both on a time-out and at the end of the output, so the flag must
            // be tested first.
            if (timedOut) return Outcome::TimedOut;
            if (!line) return Outcome::Ended;
            if (auto outcome = Handle(*line, id)) return *outcome;
        }
    }

    bool inputClosed = false;

private:
    std::optional<Outcome> Handle(const std::string& text, std::optional<int> id) {
        const Json line = Json::parse(text, nullptr, false);
        // Text that is not JSON parses to a discarded value instead of throwing, and is skipped
        // like any other non-object.
        if (!line.is_object()) return std::nullopt;
        const auto type = line.value("type", std::string());
        if (type == "event") {
            if (options_.Events) out_ << text << std::endl;
        } else if (type == "hostRequest") {
            Answer(line);
        } else if ((type == "resolve" || type == "reject") && id && line.value("id", Json()) == Json(*id)) {
            if (type == "resolve") {
                const auto& value = line["value"];
                out_ << (value.is_string() ? value.get<std::string>() : value.dump()) << std::endl;
                return Outcome::Resolved;
            }
            Json error = Json::object();
            // A key missing from the line becomes null, so the printed error has the same three
            // keys in the same order each time.
            for (const char* key : {"code", "message", "userInfo"}) error[key] = line.value(key, Json());
            err_ << error.dump(2) << std::endl;
            return Outcome::Rejected;
        }
        return std::nullopt;
    }

    void Answer(const Json& request) {
        // The last Pump of RunCalls can still meet requests, but by then the input that would
        // carry the answer is closed.
        if (inputClosed) return;
        Json response{{"type", "hostResponse"}, {"id", request.value("id", Json())}};
        if (request.value("kind", std::string()) == "pickFolder") {
            response["path"] = options_.Pick ? Json(*options_.Pick) : Json(nullptr);
        }
        host_.Send(response.dump());
    }

    ICallHost& host_;
    const CallOptions& options_;
    std::ostream& out_;
    std::ostream& err_;
};

}  // namespace

CallOptions ParseCallWords(const std::vector<std::string>& words) {
    CallOptions options;
    bool expectTarget = true;
    for (std::size_t i = 0; i < words.size(); ++i) {
        const std::string& word = words[i];
        // Moves i on to the option's value while word still refers to the option itself, so the
        // error names the option.
        const auto value = [&]() -> const std::string& {
            if (i + 1 == words.size()) throw ArgumentException(fmt::format("{} needs a value", word));
            return words[++i];
        };
        if (word == "--events") {
            options.Events = true;
        } else if (word == "--pick") {
            std::error_code ec;
            auto folder = std::filesystem::absolute(value(), ec).lexically_normal();
            // Normalising /tmp/in/ leaves an empty last part, and taking the parent gives /tmp/in.
            // The root has no relative path and stays as it is.
            if (folder.has_relative_path() && !folder.has_filename()) folder = folder.parent_path();
            options.Pick = ec ? words[i] : folder.string();
        } else if (word == "--wait") {
            const std::string& text = value();
            std::int64_t ms = -1;
            const auto end = text.data() + text.size();
            const auto result = std::from_chars(text.data(), end, ms);
            // from_chars stops at the first character it cannot use, so the end is compared too:
            // 50ms reads as 50 but is refused.
            if (result.ec != std::errc() || result.ptr != end || ms < 0 || ms > MaxWaitMilliseconds) {
                throw ArgumentException(
                    fmt::format("--wait takes milliseconds from 0 to {}, got '{}'", MaxWaitMilliseconds, text));
            }
            options.Wait = std::chrono::milliseconds(ms);
        } else if (word == "--then") {
            if (expectTarget) throw ArgumentException("--then must follow a call");
            expectTarget = true;
        } else if (expectTarget) {
            options.Steps.push_back(Target(word));
            expectTarget = false;
        } else {
            // A step exists here, because expectTarget turns false only once one has been added.
            options.Steps.back().Args.push_back(word);
        }
    }
    if (options.Steps.empty()) throw ArgumentException("expected Module.method");
    if (expectTarget) throw ArgumentException("--then needs a Module.method after it");
    return options;
}

Json CallLine(const CallStep& step, int id) {
    const MethodSpec* method = FindMethod(step);
    Json args = Json::array();
    for (std::size_t i = 0; i < step.Args.size(); ++i) {
        const bool integer =
            method != nullptr && i < method->Arguments.size() && method->Arguments[i].Type == ArgumentType::Integer;
        // The whole word is checked first, since from_chars alone would read 12 out of 12abc. A
        // number too large for 64 bits, such as 99999999999999999999, fails to convert and goes as
        // text.
        if (integer && IsDecimal(step.Args[i])) {
            std::int64_t number = 0;
            const auto& text = step.Args[i];
            if (std::from_chars(text.data(), text.data() + text.size(), number).ec == std::errc()) {
                args.push_back(number);
                continue;
            }
        }
        args.push_back(step.Args[i]);
    }
    return Json{{"type", "call"}, {"id", id}, {"module", step.Module}, {"method", step.Method}, {"args", args}};
}

int RunCalls(ICallHost& host, const CallOptions& options, std::ostream& out, std::ostream& err) {
    Session session(host, options, out, err);
    bool rejected = false;
    int id = 0;
    for (const auto& step : options.Steps) {
        // Ids count from 1 and let Handle pass over answers to other steps, such as the rejection
        // of a void call.
        host.Send(CallLine(step, ++id).dump());
        const MethodSpec* method = FindMethod(step);
        // A void method is never answered.
        if (method != nullptr && method->Kind == MethodReturnType::Void) continue;
        const auto outcome = session.Pump(id, std::nullopt);
        if (outcome == Outcome::Ended) {
            err << "ostrel: the host ended without answering " << step.Module << "." << step.Method << std::endl;
            return 2;
        }
        // A rejection does not end the run: later steps are still sent, and the result is 1 at the
        // end.
        rejected = rejected || outcome == Outcome::Rejected;
    }
    if (options.Wait.count() > 0) session.Pump(std::nullopt, std::chrono::steady_clock::now() + options.Wait);
    host.CloseInput();
    session.inputClosed = true;
    // What the host still writes before it ends: events of the last calls.
    session.Pump(std::nullopt, std::nullopt);
    return rejected ? 1 : 0;
}

}  // namespace Varnok::Ostrel::Cli
