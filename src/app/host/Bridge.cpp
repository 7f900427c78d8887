/*
 * Connects a front end that speaks JSON lines with the native modules. Run reads the lines,
 * HandleLine turns failures into rejections, and HandleRequest starts calls whose promises write
 * their answers later, possibly from other threads. A call stays in pending_ until either its
 * promise or Stop takes it, so it is answered once, and writing_ counts the answers still on their
 * way out. Requests to the front end wait in requests_ until Respond or EndRequests takes them.
 * When the input ends, waiting requests are cancelled first, and only then does Run wait for the
 * last answers.
 */
#include "app/host/Bridge.hpp"

#include <algorithm>
#include <istream>
#include <optional>
#include <ostream>
#include <string_view>
#include <vector>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "app/modules/ReactError.hpp"
#include "app/modules/RunningCommands.hpp"
#include "core/Exceptions.hpp"
#include "core/text/Encoding.hpp"

namespace Varnok::Ostrel::Host {

using Modules::JsValue;

namespace {

// Without indentation the value stays on one line, as the line protocol needs. Bytes that are not
// valid UTF-8 are replaced; the default handler would throw in the middle of an answer.
std::string Dump(const JsValue& value) { return value.dump(-1, ' ', false, JsValue::error_handler_t::replace); }

// What can be seen of a line without parsing it: how deep its brackets nest
// outside strings, and where the value of its top-level "id" starts.
struct LineShape {
    std::size_t Depth = 0;
    std::size_t IdAt = std::string_view::npos;
};

// Takes the index of an opening quote and returns that of the closing one, or the line's size when
// there is none. A backslash skips the character after it, so an escaped quote does not end the
// string. The skip can step past the end after a trailing backslash, hence the min.
std::size_t StringEnd(std::string_view line, std::size_t quote) {
    std::size_t i = quote + 1;
    while (i < line.size() && line[i] != '"') i += line[i] == '\\' ? 2 : 1;
    return std::min(i, line.size());
}

// Brackets are counted without matching their kinds, and a closing one at depth 0 is ignored. In
// {"a":{"id":1},"id":7} the first id sits at depth 2 and is passed over, so Depth is 2 and IdAt is
// 19, where the 7 stands. The colon test keeps a mere value "id" from being taken for the key.
LineShape Shape(std::string_view line) {
    constexpr std::string_view Blank = " \t\r\n";
    LineShape shape;
    std::size_t depth = 0;
    for (std::size_t i = 0; i < line.size(); ++i) {
        const char c = line[i];
        if (c == '"') {
            const std::size_t end = StringEnd(line, i);
            if (depth == 1 && shape.IdAt == std::string_view::npos && line.substr(i, end + 1 - i) == "\"id\"") {
                const std::size_t colon = line.find_first_not_of(Blank, end + 1);
                if (colon != std::string_view::npos && line[colon] == ':') {
                    shape.IdAt = line.find_first_not_of(Blank, colon + 1);
                }
            }
            // Goes on behind the closing quote, so brackets inside strings are not counted.
            i = end;
        } else if (c == '{' || c == '[') {
            shape.Depth = std::max(shape.Depth, ++depth);
        } else if ((c == '}' || c == ']') && depth > 0) {
            --depth;
        }
    }
    return shape;
}

// The id of a line that cannot be parsed whole, when it is a readable text or number.
JsValue IdOf(std::string_view line, const LineShape& shape) {
    // This also covers a line without an id, since npos is larger than any size.
    if (shape.IdAt >= line.size()) return nullptr;
    std::size_t end = shape.IdAt;
    if (line[end] == '"') {
        end = StringEnd(line, end) + 1;
    } else {
        end = line.find_first_not_of("-+.0123456789eE", end);
    }
    // The end may lie past the line or be npos; substr cuts it to what is there. An unfinished
    // string, or a value such as true that gives an empty piece, parses to a discarded value and
    // so ends as null.
    JsValue id = JsValue::parse(line.substr(shape.IdAt, end - shape.IdAt), nullptr, false);
    return id.is_string() || id.is_number() ? id : JsValue(nullptr);
}

bool IsUtf8(std::string_view text) {
    for (std::size_t i = 0; i < text.size();) {
        if (static_cast<unsigned char>(text[i]) < 0x80) {
            ++i;
            continue;
        }
        const auto c = Text::DecodeCharacter(text, i);
        // A replacement character stands for a decoding failure unless the input really holds that
        // character, which is the three bytes compared here.
        if (c.CodePoint == Text::ReplacementCharacter && text.substr(i, c.Length) != "\xEF\xBF\xBD") return false;
        i += c.Length;
    }
    return true;
}

// Why a line does not parse, without echoing what was read.
std::string ParseProblem(std::string_view line, const JsValue::parse_error& error) {
    if (line.find('\0') != std::string_view::npos) return "The line holds a NUL character.";
    if (!IsUtf8(line)) return "The line is not valid UTF-8.";
    std::string_view reason = error.what();
    // The library's message opens with a bracketed tag and can quote the input after "; last
    // read". Both are cut off; when the second is absent, find gives npos and the whole reason
    // stays.
    if (const auto tag = reason.find("] "); tag != std::string_view::npos) reason.remove_prefix(tag + 2);
    return fmt::format("The line is not JSON: {}.", reason.substr(0, reason.find("; last read")));
}

}  // namespace

bool LineWriter::Write(const JsValue& line) {
    const std::string text = Dump(line);
    // Answers and events come from several threads; the lock keeps a text and its line break
    // together. The dump is done before it, so a large value does not hold up other writers.
    std::lock_guard lock(mutex_);
    if (!out_) return false;
    out_ << text << '\n';
    out_.flush();
    return static_cast<bool>(out_);
}

Bridge::Bridge(LineWriter& out, Varnok::Services::ILog& log, const SecretFilter& secrets)
    : out_(out), log_(log), secrets_(secrets) {}

NativeModuleHost::EventSink Bridge::EventSink() {
    // The sink holds this bridge by pointer, so the bridge must outlive whatever keeps the sink.
    return [this](std::string_view emitter, std::string_view name, const std::string& argument) {
        Write(JsValue{{"type", "event"}, {"name", name}, {"args", JsValue::array({argument})}, {"emitter", emitter}});
    };
}

// Details go to the log only, as RejectLine does not send them. The leading space lets the result
// be appended directly to a message, and no details add nothing.
std::string Bridge::LoggedDetails(const Modules::ReactError& error) const {
    if (error.Details.empty()) return {};
    JsValue details = JsValue::object();
    for (const auto& [key, value] : error.Details) details[key] = value;
    return " " + Dump(secrets_.RedactJson(details));
}

JsValue Bridge::RejectLine(const JsValue& id, const Modules::ReactError& error) const {
    JsValue line = JsValue::object();
    line["type"] = "reject";
    line["id"] = id;
    line["code"] = error.Code.value_or(DefaultCode);
    line["message"] = secrets_.Redact(error.Message.value_or(DefaultMessage));
    if (error.UserInfo) {
        // User data can carry a failed response's text: no secret leaves in it.
        line["userInfo"] = secrets_.RedactJson(*error.UserInfo);
    } else {
        line["userInfo"] = nullptr;
    }
    return line;
}

void Bridge::Write(const JsValue& line) {
    // Stop takes the pending, request and stop locks, so Write must not be called with any of them
    // held by a call that could be the first to stop the bridge.
    if (!out_.Write(line)) Stop("The host's output was closed.");
}

// Whoever removes the entry owns the answer, and a later attempt gets false and must write
// nothing. The counter rises under the same lock, so WaitForAnswers cannot see an empty map while
// the answer is still unwritten. Each true result needs one call of Written.
bool Bridge::Take(std::uint64_t call) {
    std::lock_guard lock(pendingMutex_);
    if (pending_.erase(call) == 0) return false;
    ++writing_;
    return true;
}

void Bridge::Written() {
    std::lock_guard lock(pendingMutex_);
    --writing_;
    settled_.notify_all();
}

PromisePtr Bridge::MakePromise(const JsValue& id) {
    std::uint64_t call = 0;
    {
        std::lock_guard lock(pendingMutex_);
        // Calls are tracked by a number of the bridge's own, because front end ids may repeat or
        // be null.
        call = nextCall_++;
        pending_.emplace(call, Dump(id));
    }
    // A call already rejected by Stop gets no second answer.
    auto* promise = new Modules::ReactPromise(
        [this, id, call](const std::string& value) {
            if (!Take(call)) return;
            Write(JsValue{{"type", "resolve"}, {"id", id}, {"value", value}});
            Written();
        },
        [this, id, call](const Modules::ReactError& error) {
            if (!Take(call)) return;
            log_.Debug("Call {0} rejected: {1} {2}{3}", Dump(id), error.Code.value_or(DefaultCode),
                       secrets_.Redact(error.Message.value_or(DefaultMessage)), LoggedDetails(error));
            Write(RejectLine(id, error));
            Written();
        });
    // A promise dropped without an answer would leave the front end waiting.
    return PromisePtr(promise, [this](Modules::ReactPromise* p) {
        if (!p->Settled()) {
            log_.Error("A call ended without settling its promise.");
            p->Reject({std::nullopt, std::string("The operation ended without an answer."), nullptr, std::nullopt, {}});
        }
        delete p;
    });
}

void Bridge::Refuse(const JsValue& id, const std::string& message, std::string_view line) {
    // A line can be megabytes long: its start is enough to find it.
    constexpr std::size_t Shown = 200;
    const std::string start(line.substr(0, Shown));
    log_.Warn(
        line.size() > Shown ? "Input line refused: {0} Line: {1}... ({2} bytes)" : "Input line refused: {0} Line: {1}",
        message, start, line.size());
    // Without an id the front end could not match a rejection to anything, so the refusal is only
    // logged.
    if (!id.is_null()) Write(RejectLine(id, {std::nullopt, message, nullptr, std::nullopt, {}}));
}

void Bridge::HandleLine(NativeModuleHost& host, const std::string& line) {
    if (line.find_first_not_of(" \t\r") == std::string::npos) return;
    const LineShape shape = Shape(line);
    // Shape has found the depth without recursion, so even a very deep line can be measured and
    // its id still answered.
    if (shape.Depth > MaxDepth) {
        // Refused before parsing: deep values are copied and freed recursively.
        Refuse(IdOf(line, shape), fmt::format("The line nests deeper than {} levels.", MaxDepth), line);
        return;
    }
    // Once a call has its promise, the promise answers for it.
    bool promised = false;
    try {
        HandleRequest(host, line, promised);
    } catch (const JsValue::parse_error& e) {
        Refuse(IdOf(line, shape), ParseProblem(line, e), line);
    } catch (const JsValue::out_of_range&) {
        Refuse(IdOf(line, shape), "The line holds a number beyond the range of a double.", line);
    } catch (const std::exception& e) {
        log_.Error("An input line could not be handled", e);
        // A promise that was already made rejects itself when it is dropped, so refusing here as
        // well would answer the call twice.
        if (!promised) Refuse(IdOf(line, shape), "The host could not handle the line.", line);
    }
}

void Bridge::HandleRequest(NativeModuleHost& host, const std::string& line, bool& promised) {
    const JsValue request = JsValue::parse(line);
    if (!request.is_object()) {
        log_.Error("Input line is not a JSON object.");
        return;
    }
    const auto* given = Varnok::Text::JsonMember(request, "id");
    const JsValue id = given != nullptr ? *given : JsValue(nullptr);
    const auto text = [&](const char* name) { return Varnok::Text::JsonStringMember(request, name); };
    const auto type = text("type");
    if (type == "describe") {
        Write(host.Describe());
        return;
    }
    if (type == "hostResponse") {
        Respond(request);
        return;
    }
    if (type != "call") {
        Refuse(id, "A line's \"type\" must be \"call\", \"describe\" or \"hostResponse\".", line);
        return;
    }
    const auto module = text("module");
    const auto method = text("method");
    if (!module || !method) {
        Refuse(id, "A call needs a text \"module\" and a text \"method\".", line);
        return;
    }
    const auto* givenArgs = Varnok::Text::JsonMember(request, "args");
    const JsValue args = givenArgs != nullptr ? *givenArgs : JsValue::array();
    // Only a method known to be void goes without a promise; for any other kind, an unknown name
    // included, a promise is there to carry the failure back.
    const auto kind = host.KindOf(*module, *method);
    PromisePtr promise = kind == MethodReturnType::Void ? nullptr : MakePromise(id);
    // Must be set before Call, which takes the promise over and may throw.
    promised = promise != nullptr;
    host.Call(*module, *method, args, std::move(promise));
}

void Bridge::WaitForAnswers() {
    std::unique_lock lock(pendingMutex_);
    // Both parts are needed: an answer leaves pending_ before it is written, and writing_ covers
    // the time between.
    settled_.wait(lock, [this] { return pending_.empty() && writing_ == 0; });
}

void Bridge::Run(NativeModuleHost& host, std::istream& in) {
    // A tied output would be flushed by every read, outside the writer's lock,
    // while answers are written from other threads.
    in.tie(nullptr);
    {
        std::lock_guard lock(stopMutex_);
        host_ = &host;
    }
    std::string line;
    // The flag is only tested between reads. A read that is already blocked is not ended by it,
    // which is what the interrupt given to OnStop is for.
    while (!stopped_ && std::getline(in, line)) {
        try {
            HandleLine(host, line);
        } catch (const std::exception& e) {
            // One bad line must not stop the bridge: the later ones still get answers.
            log_.Error("An input line could not be handled", e);
        }
    }
    // A front end that has gone answers no picker: what waits for one must settle.
    EndRequests();
    WaitForAnswers();
    // Stop holds this lock while it uses the host, so Run cannot return in the middle of that, and
    // a later Stop finds no host.
    std::lock_guard lock(stopMutex_);
    host_ = nullptr;
}

void Bridge::Request(std::string_view kind, const JsValue& members, Answer answer) {
    std::string id;
    {
        std::lock_guard lock(requestsMutex_);
        if (!requestsEnded_) {
            if (requests_.size() >= MaxWaitingRequests) {
                throw InvalidOperationException(fmt::format(
                    "The front end has not answered {} requests; no more are sent until it does.", requests_.size()));
            }
            id = fmt::format("h{}", nextRequest_++);
            // Stored before the line is written, so that even an immediate response finds its
            // entry.
            requests_.emplace(id, std::move(answer));
        }
    }
    // The id stays empty only when requests have ended; the answer is then called as cancelled,
    // outside the lock.
    if (id.empty()) {
        answer(std::nullopt);
        return;
    }
    JsValue line{{"type", "hostRequest"}, {"id", id}, {"kind", kind}};
    if (members.is_object()) {
        for (const auto& [key, value] : members.items()) {
            // The members cannot replace the three keys that the protocol itself sets.
            if (key != "type" && key != "id" && key != "kind") line[key] = value;
        }
    }
    Write(line);
}

void Bridge::Respond(const JsValue& response) {
    const auto* id = Varnok::Text::JsonMember(response, "id");
    Answer answer;
    if (id != nullptr && id->is_string()) {
        std::lock_guard lock(requestsMutex_);
        if (const auto it = requests_.find(id->get<std::string>()); it != requests_.end()) {
            // Moved out under the lock but called after it, so the answer may make a new request.
            // A second response with the same id finds nothing and is only logged.
            answer = std::move(it->second);
            requests_.erase(it);
        }
    }
    if (!answer) {
        log_.Warn("A host response answers no waiting request: id {0}.",
                  id == nullptr ? std::string("none") : Dump(*id));
        return;
    }
    answer(response);
}

void Bridge::EndRequests() {
    // Fake data's waits end with the input: what waits is rejected, not waited for.
    shutdown_->Raise();
    std::map<std::string, Answer> waiting;
    {
        std::lock_guard lock(requestsMutex_);
        requestsEnded_ = true;
        // The swap empties the map under the lock, so each answer is called once even though both
        // Stop and Run come here.
        waiting.swap(requests_);
    }
    for (auto& [id, answer] : waiting) {
        try {
            answer(std::nullopt);
        } catch (const std::exception& e) {
            log_.Error("A cancelled host request failed", e);
        }
    }
}

// The interrupt is called while stopMutex_ is held, so it must not wait for Run to return, which
// needs the same lock. One set after Stop has finished is not called.
void Bridge::OnStop(std::function<void()> interrupt) {
    std::lock_guard lock(stopMutex_);
    interrupt_ = std::move(interrupt);
}

void Bridge::Stop(std::string_view reason) {
    // Only the first caller goes on. This also ends the loop in which a failed Write calls Stop
    // and the rejections below call Write again.
    if (stopped_.exchange(true)) return;
    // First, so that a call that changed a file has its answer out before
    // the waiting ones are taken, and none changes one after its rejection.
    shutdown_->EndCommits();
    std::vector<std::string> waiting;
    {
        std::lock_guard lock(pendingMutex_);
        for (auto& [call, id] : pending_) waiting.push_back(std::move(id));
        pending_.clear();
        // Stands for the rejections below as a group and keeps Run waiting, with the host still
        // there, until the Written at the end.
        ++writing_;
    }
    log_.Info("{0} Stopping: {1} waiting calls rejected, running commands cancelled.", std::string(reason),
              waiting.size());
    // By now the calls have left pending_, so a call settled by its cancelled request writes
    // nothing, and the front end gets the shutdown message instead.
    EndRequests();
    for (const auto& id : waiting) {
        Write(RejectLine(JsValue::parse(id),
                         {std::nullopt, std::string("The host is shutting down."), nullptr, std::nullopt, {}}));
    }
    {
        std::lock_guard lock(stopMutex_);
        if (host_ != nullptr) {
            // No front end call asked for this cancel, so its outcome is dropped.
            const auto ignore =
                std::make_shared<Modules::ReactPromise>([](const std::string&) {}, [](const Modules::ReactError&) {});
            host_->Call("ReactConnector", "cancel", JsValue::array(), ignore);
            Modules::RunningCommands::CancelAll();
        }
        if (interrupt_) interrupt_();
    }
    Written();
}

}  // namespace Varnok::Ostrel::Host
