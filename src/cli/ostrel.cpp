// ostrel: the command-line client. Starts ostrel-host, sends its requests and
// prints the answers: resolved texts on stdout (exit 0), rejections on stderr
// (exit 1).
#include <CLI/CLI.hpp>

#include <iostream>
#include <nlohmann/json.hpp>

#include "app/cli/CallSequence.hpp"
#include "app/host/HostProcess.hpp"
#include "core/Exceptions.hpp"

namespace {

using Json = nlohmann::ordered_json;
using Varnok::Ostrel::Host::HostProcess;

std::vector<std::string> HostArguments(const std::string& localDir, const std::string& port) {
    std::vector<std::string> args;
    if (!localDir.empty()) args.insert(args.end(), {"--local-dir", localDir});
    if (!port.empty()) args.insert(args.end(), {"--port", port});
    return args;
}

class ProcessHost final : public Varnok::Ostrel::Cli::ICallHost {
public:
    explicit ProcessHost(HostProcess& host) : host_(host) {}
    void Send(const std::string& line) override { host_.Send(line); }
    std::optional<std::string> ReadLine(std::optional<std::chrono::milliseconds> within, bool& timedOut) override {
        timedOut = false;
        return within ? host_.ReadLineWithin(*within, timedOut) : host_.ReadLine();
    }
    void CloseInput() override { host_.CloseInput(); }

private:
    HostProcess& host_;
};

int CallAll(const std::string& hostPath, const std::vector<std::string>& hostArgs,
            const std::vector<std::string>& words) {
    const auto options = Varnok::Ostrel::Cli::ParseCallWords(words);
    HostProcess process(hostPath, hostArgs);
    ProcessHost host(process);
    const int code = Varnok::Ostrel::Cli::RunCalls(host, options, std::cout, std::cerr);
    const int hostCode = process.Finish();
    return code == 0 && hostCode != 0 ? 2 : code;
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

    auto* call = app.add_subcommand(
        "call",
        "Call methods in one host, in order: ostrel call [--pick DIR] [--events] [--wait MS] Module.method [ARG...] "
        "[--then Module.method [ARG...]]...\n  --pick DIR  answer the host's folder pickers with DIR (default: "
        "cancel them)\n  --events    print the host's event lines\n  --wait MS   keep the host MS milliseconds "
        "after the last answer, for its events\n  An ARG of an integer parameter that is a decimal number is sent "
        "as a number, every other as text.");
    call->prefix_command();

    auto* describe = app.add_subcommand("describe", "List the modules, methods and events");

    auto* read = app.add_subcommand("read", "Read the device under the infrared head");
    std::string port;
    read->add_option("--port", port, "Port for this read only (default: the stored infrared port)");

    CLI11_PARSE(app, argc, argv);
    try {
        if (*call) {
            try {
                return CallAll(hostPath, HostArguments(localDir, ""), call->remaining());
            } catch (const Varnok::ArgumentException& e) {
                std::cerr << "ostrel call: " << e.what() << "\n";
                return 2;
            }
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
