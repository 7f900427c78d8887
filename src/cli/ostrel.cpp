// ostrel: the command-line client. Starts ostrel-host, sends one request and
// prints its answer: the resolved text on stdout (exit 0), or the rejection
// on stderr (exit 1).
#include <CLI/CLI.hpp>

#include <iostream>
#include <nlohmann/json.hpp>

#include "app/host/HostProcess.hpp"

namespace {

using Json = nlohmann::ordered_json;
using Varnok::Ostrel::Host::HostProcess;

std::vector<std::string> HostArguments(const std::string& localDir, const std::string& port) {
    std::vector<std::string> args;
    if (!localDir.empty()) args.insert(args.end(), {"--local-dir", localDir});
    if (!port.empty()) args.insert(args.end(), {"--port", port});
    return args;
}

// The answer line of call 1; events before it are skipped.
int AwaitAnswer(HostProcess& host) {
    while (auto line = host.ReadLine()) {
        Json answer;
        try {
            answer = Json::parse(*line);
        } catch (const std::exception&) {
            continue;
        }
        const auto type = answer.value("type", std::string());
        if (type == "resolve") {
            std::cout << answer.value("value", std::string()) << '\n';
            return 0;
        }
        if (type == "reject") {
            Json error = Json::object();
            for (const char* key : {"code", "message", "userInfo"}) error[key] = answer[key];
            std::cerr << error.dump(2) << '\n';
            return 1;
        }
    }
    // A void method gets no answer line.
    return 3;
}

int Call(const std::string& hostPath, const std::vector<std::string>& hostArgs, const std::string& module,
         const std::string& method, const std::vector<std::string>& args) {
    HostProcess host(hostPath, hostArgs);
    Json request{{"type", "call"}, {"id", 1}, {"module", module}, {"method", method}, {"args", args}};
    host.Send(request.dump());
    host.CloseInput();
    const int code = AwaitAnswer(host);
    const int hostCode = host.Finish();
    if (code == 3) {
        if (hostCode == 0) return 0;
        std::cerr << "ostrel: the host ended without an answer\n";
        return 2;
    }
    return code == 0 && hostCode != 0 ? 2 : code;
}

}  // namespace

int main(int argc, char** argv) {
    CLI::App app{"ostrel: read and configure metering devices through ostrel-host."};
    app.require_subcommand(1);
    std::string localDir;
    std::string hostPath = HostProcess::BesideSelf("ostrel-host");
    app.add_option("--local-dir", localDir, "Folder of settings, fake data and logs");
    app.add_option("--host", hostPath, "The ostrel-host executable")->capture_default_str();

    auto* call = app.add_subcommand("call", "Call one method: ostrel call Module.method [ARG...]");
    std::string target;
    std::vector<std::string> args;
    call->add_option("target", target, "Module.method")->required();
    call->add_option("args", args, "Arguments, each passed as text");

    auto* describe = app.add_subcommand("describe", "List the modules, methods and events");

    auto* read = app.add_subcommand("read", "Read the device under the infrared head");
    std::string port;
    read->add_option("--port", port, "Port for this read only (default: the stored infrared port)");

    CLI11_PARSE(app, argc, argv);
    try {
        if (*call) {
            const auto dot = target.find('.');
            if (dot == std::string::npos || dot == 0 || dot + 1 == target.size()) {
                std::cerr << "ostrel: expected Module.method, got '" << target << "'\n";
                return 2;
            }
            return Call(hostPath, HostArguments(localDir, ""), target.substr(0, dot), target.substr(dot + 1), args);
        }
        if (*read) return Call(hostPath, HostArguments(localDir, port), "ReactConnector", "readDevice", {});
        if (*describe) {
            HostProcess host(hostPath, HostArguments(localDir, ""));
            host.Send(R"({"type":"describe"})");
            host.CloseInput();
            const auto line = host.ReadLine();
            host.Finish();
            if (!line) {
                std::cerr << "ostrel: the host ended without an answer\n";
                return 2;
            }
            std::cout << Json::parse(*line).dump(2) << '\n';
            return 0;
        }
    } catch (const std::exception& e) {
        std::cerr << "ostrel: " << e.what() << '\n';
        return 2;
    }
    return 2;
}
