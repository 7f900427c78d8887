#include "app/host/Bridge.hpp"

#include <istream>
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
    const std::string type = request.value("type", std::string());
    const JsValue id = request.contains("id") ? request["id"] : JsValue(nullptr);
    if (type == "describe") {
        out_.Write(host.Describe());
        return;
    }
    if (type != "call") {
        log_.Warn("Input line of unknown type '{0}' ignored.", type);
        return;
    }
    const auto text = [&](const char* name) {
        const auto it = request.find(name);
        return it != request.end() && it->is_string() ? it->get<std::string>() : std::string();
    };
    const std::string module = text("module");
    const std::string method = text("method");
    const JsValue args = request.contains("args") ? request["args"] : JsValue::array();
    const auto kind = host.KindOf(module, method);
    PromisePtr promise = kind == MethodReturnType::Void ? nullptr : MakePromise(id);
    host.Call(module, method, args, std::move(promise));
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
    while (std::getline(in, line)) HandleLine(host, line);
    WaitForAnswers();
}

}  // namespace Varnok::Ostrel::Host
