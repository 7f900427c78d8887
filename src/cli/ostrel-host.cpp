// ostrel-host: the native modules behind a JSON-lines bridge on standard
// input and output; logs on standard error only.
#include <CLI/CLI.hpp>

#include <cstdlib>
#include <iostream>

#include "app/host/HostApplication.hpp"
#include "settings/SettingsModel.hpp"

#ifndef OSTREL_VERSION_MAJOR
#define OSTREL_VERSION_MAJOR 0
#define OSTREL_VERSION_MINOR 0
#define OSTREL_VERSION_PATCH 0
#endif

int main(int argc, char** argv) {
    using namespace Varnok::Ostrel;
    CLI::App app{"The native modules of ostrel on a JSON-lines bridge (stdin/stdout)."};
    std::string localDir;
    std::string port;
    Host::HostOptions options;
    if (const char* level = std::getenv("OSTREL_LOG_LEVEL"); level != nullptr && *level != '\0')
        options.LogLevel = level;
    app.add_option("--local-dir", localDir, "Folder of settings, fake data and logs (default $XDG_DATA_HOME/ostrel)");
    app.add_option("--port", port, "Infrared port for this run only; the stored settings stay as they are");
    app.add_option("--log-level", options.LogLevel, "Debug, Info, Warn or Error")->capture_default_str();
    CLI11_PARSE(app, argc, argv);
    if (!localDir.empty()) options.LocalFolder = localDir;
    if (!port.empty()) options.Port = port;

    Models::SettingsModel::SetPackageVersionSource([] {
        return Models::SettingsModel::PackageVersion{OSTREL_VERSION_MAJOR, OSTREL_VERSION_MINOR, OSTREL_VERSION_PATCH,
                                                     0};
    });
    std::ios::sync_with_stdio(false);
    std::cin.tie(nullptr);
    return Host::RunHost(options, std::cin, std::cout, std::cerr);
}
