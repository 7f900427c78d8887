#include "app/host/Bridge.hpp"

#include <istream>
#include <optional>
#include <ostream>

#include <nlohmann/json.hpp>

#include "app/modules/ReactError.hpp"

namespace Varnok::Ostrel::Host {

using Modules::JsValue;

namespace {

std::string Dump(const JsValue& value) { return value.dump(-1, ' ', false, JsValue::error_handler_t::replace); }

}  // namespace

void LineWriter::Write(const JsValue& line) {
    const std::string text = Dump(line);
    std::lock_guard lock(mutex_);
    out_ << text << '\n';
    out_.flush();
}

Bridge::Bridge(LineWriter& out, Varnok::Services::ILog& log, const SecretFilter& secrets)
    : out_(out), log_(log), secrets_(secrets) {}

NativeModuleHost::EventSink Bridge::EventSink() {
    return [this](std::string_view name, const std::string& argument) {
        out_.Write(JsValue{{"type", "event"}, {"name", name}, {"args", JsValue::array({argument})}});
    };
}

JsValue Bridge::RejectLine(const JsValue& id, const Modules::ReactError& error) const {
    JsValue line = JsValue::object();
    line["type"] = "reject";
    line["id"] = id;
    line["code"] = error.Code.value_or(DefaultCode);
    line["message"] = secrets_.Redact(error.Message.value_or(DefaultMessage));
    if (error.UserInfo) {
        // User data can carry a failed response's text: no secret leaves in it.
        line["userInfo"] = secrets_.Empty() ? *error.UserInfo : JsValue::parse(secrets_.Redact(Dump(*error.UserInfo)));
    } else {
        line["userInfo"] = nullptr;
    }
    return line;
}

PromisePtr Bridge::MakePromise(const JsValue& id) {
    {
        std::lock_guard lock(pendingMutex_);
        ++pending_;
    }
    const auto done = [this] {
        std::lock_guard lock(pendingMutex_);
        --pending_;
        settled_.notify_all();
    };
    auto* promise = new Modules::ReactPromise(
        [this, id, done](const std::string& value) {
            out_.Write(JsValue{{"type", "resolve"}, {"id", id}, {"value", value}});
            done();
        },
        [this, id, done](const Modules::ReactError& error) {
            log_.Debug("Call {0} rejected: {1} {2}", Dump(id), error.Code.value_or(DefaultCode),
                       secrets_.Redact(error.Message.value_or(DefaultMessage)));
            out_.Write(RejectLine(id, error));
            done();
        });
    // A promise dropped without an answer would leave the front end waiting.
    return PromisePtr(promise, [this](Modules::ReactPromise* p) {
        if (!p->Settled()) {
            log_.Error("A call ended without settling its promise.");
            p->Reject({std::nullopt, std::string("The operation ended without an answer."), nullptr, std::nullopt});
        }
        delete p;
    });
}

void Bridge::Refuse(const JsValue& id, const std::string& message) {
    log_.Warn("Input line refused: {0}", message);
    if (!id.is_null()) out_.Write(RejectLine(id, {std::nullopt, message, nullptr, std::nullopt}));
}

void Bridge::HandleLine(NativeModuleHost& host, const std::string& line) {
    if (line.find_first_not_of(" \t\r") == std::string::npos) return;
    JsValue request;
    try {
        request = JsValue::parse(line);
    } catch (const std::exception& e) {
        log_.Error("Input line is not JSON: {0}", std::string(e.what()));
        return;
    }
    if (!request.is_object()) {
        log_.Error("Input line is not a JSON object.");
        return;
    }
    const JsValue id = request.contains("id") ? request["id"] : JsValue(nullptr);
    const auto text = [&](const char* name) -> std::optional<std::string> {
        const auto it = request.find(name);
        if (it == request.end() || !it->is_string()) return std::nullopt;
        return it->get<std::string>();
    };
    const auto type = text("type");
    if (type == "describe") {
        out_.Write(host.Describe());
        return;
    }
    if (type != "call") {
        Refuse(id, "A line's \"type\" must be \"call\" or \"describe\".");
        return;
    }
    const auto module = text("module");
    const auto method = text("method");
    if (!module || !method) {
        Refuse(id, "A call needs a text \"module\" and a text \"method\".");
        return;
    }
    const JsValue args = request.contains("args") ? request["args"] : JsValue::array();
    const auto kind = host.KindOf(*module, *method);
    PromisePtr promise = kind == MethodReturnType::Void ? nullptr : MakePromise(id);
    host.Call(*module, *method, args, std::move(promise));
}

void Bridge::WaitForAnswers() {
    std::unique_lock lock(pendingMutex_);
    settled_.wait(lock, [this] { return pending_ == 0; });
}

void Bridge::Run(NativeModuleHost& host, std::istream& in) {
    // A tied output would be flushed by every read, outside the writer's lock,
    // while answers are written from other threads.
    in.tie(nullptr);
    std::string line;
    while (std::getline(in, line)) {
        try {
            HandleLine(host, line);
        } catch (const std::exception& e) {
            // One bad line must not stop the bridge: the later ones still get answers.
            log_.Error("An input line could not be handled", e);
        }
    }
    WaitForAnswers();
}

}  // namespace Varnok::Ostrel::Host
