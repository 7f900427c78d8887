// ostrel: the command-line client. Starts ostrel-host, sends its requests and
// prints the answers: resolved texts on stdout (exit 0), rejections on stderr
// (exit 1); a host that ends without an answer it owes exits 2.
#include <CLI/CLI.hpp>

#ifndef OSTREL_VERSION
#define OSTREL_VERSION "0.0.0"
#endif

#include <iostream>
#include <nlohmann/json.hpp>
#include <optional>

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

// A host that has already ended cannot take a line: what it owes is then
// told by the reads that follow, which find its end.
void SendUnlessEnded(HostProcess& host, const std::string& line) {
    try {
        host.Send(line);
    } catch (const Varnok::IOException&) {
    }
}

class ProcessHost final : public Varnok::Ostrel::Cli::ICallHost {
public:
    explicit ProcessHost(HostProcess& host) : host_(host) {}
    void Send(const std::string& line) override { SendUnlessEnded(host_, line); }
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

}  // namespace

int main(int argc, char** argv) {
    CLI::App app{"ostrel: read and configure metering devices through ostrel-host."};
    app.set_version_flag("-V,--version", "ostrel " OSTREL_VERSION);
    // At most one; none, or a word that is no subcommand, is told after the parse, so that
    // --version needs none and a mistyped one is named.
    app.require_subcommand(0, 1);
    // --host and --local-dir also after the subcommand: `ostrel read --host PATH`.
    app.fallthrough();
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
    // Its words are its own, after the first one too.
    call->prefix_command()->fallthrough(false);

    auto* describe = app.add_subcommand("describe", "List the modules, methods and events");

    auto* read = app.add_subcommand("read", "Read the device under the infrared head");
    std::string port;
    read->add_option("--port", port, "Port for this read only (default: the stored infrared port)");

    // After the subcommands, which would inherit it.
    app.allow_extras();
    CLI11_PARSE(app, argc, argv);
    if (const auto extras = app.remaining(); !extras.empty()) {
        const std::string& word = extras.front();
        if (word.starts_with('-'))
            std::cerr << "ostrel: unknown option '" << word << "'\n";
        else
            std::cerr << "ostrel: unknown subcommand '" << word << "' (call, describe or read)\n";
        std::cerr << "Run with --help for more information.\n";
        return static_cast<int>(CLI::ExitCodes::ExtrasError);
    }
    if (app.get_subcommands().empty()) {
        std::cerr << "ostrel: a subcommand is required (call, describe or read)\n"
                  << "Run with --help for more information.\n";
        return static_cast<int>(CLI::ExitCodes::RequiredError);
    }
    try {
        if (*call) {
            try {
                return CallAll(hostPath, HostArguments(localDir, ""), call->remaining());
            } catch (const Varnok::ArgumentException& e) {
                std::cerr << "ostrel call: " << e.what() << "\n";
                return 2;
            }
        }
        // A read is one call: a host that ends without its answer fails as any call's does.
        if (*read) return CallAll(hostPath, HostArguments(localDir, port), {"ReactConnector.readDevice"});
        if (*describe) {
            HostProcess host(hostPath, HostArguments(localDir, ""));
            SendUnlessEnded(host, R"({"type":"describe"})");
            host.CloseInput();
            // The answer is the modules line; events or log text before it are not.
            std::optional<Json> answer;
            while (!answer) {
                const auto line = host.ReadLine();
                if (!line) break;
                Json parsed = Json::parse(*line, nullptr, false);
                if (parsed.is_object() && parsed.value("type", std::string()) == "modules") answer = std::move(parsed);
            }
            const int hostCode = host.Finish();
            if (!answer) {
                std::cerr << "ostrel: the host ended without an answer\n";
                return 2;
            }
            std::cout << answer->dump(2) << '\n';
            return hostCode == 0 ? 0 : 2;
        }
    } catch (const std::exception& e) {
        std::cerr << "ostrel: " << e.what() << '\n';
        return 2;
    }
    return 2;
}
