/*
 * Checks that the device commands and the table of native modules agree, first by comparing the
 * two tables and then through a whole host run. The comparison asks for a runner for each command
 * row and looks up the same operation among the module methods. The host run gets runners of its
 * own through the options, takes requests as lines of text and has its output parsed back line by
 * line, so the offered methods and a call's answer are checked as they appear in the output.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "AppFixture.hpp"
#include "app/ModuleTable.hpp"
#include "app/ReactPackageProvider.hpp"
#include "app/modules/ReactConnector.hpp"
#include "app/host/HostApplication.hpp"
#include "commands/DeviceCommandTable.hpp"
#include "core/services/ThreadPool.hpp"
#include "support/core/ManualClock.hpp"
#include "support/core/RecordingLog.hpp"

using namespace Varnok::Ostrel;
using Json = nlohmann::ordered_json;

namespace {

// Matches the operation of a method, not the name it is called by: the operation ClockSync, for
// example, belongs to the method clockSync.
bool InModuleTable(std::string_view operation) {
    for (const auto& module : NativeModuleTable())
        for (const auto& method : module.Methods)
            if (method.Operation == operation) return true;
    return false;
}

TEST(DeviceCommandRegistration, EveryRowOfTheCommandTableGetsARunnerUnderAMethodOfTheModuleTable) {
    Varnok::Testing::ManualClock clock;
    Varnok::Testing::RecordingLog log;
    Varnok::Services::ThreadPool pool{1};
    Modules::ModuleServices services{pool, clock, log, {}};
    const Modules::DeviceCommands runners(services, {});
    for (const auto& row : Commands::DeviceCommandTable()) {
        // The checks below do not stop the loop, so one run reports each failing row, and the
        // trace tells which row it was.
        SCOPED_TRACE(std::string(row.Operation));
        EXPECT_TRUE(runners.Runner(row.Operation, Modules::AnswerForm::Own));
        EXPECT_TRUE(InModuleTable(row.Operation));
    }
}

class ConnectorRegistration : public Testing::LocalFolderTest {
protected:
    std::vector<Json> Run(const std::string& input, Host::HostOptions options) {
        options.LocalFolder = folder;
        options.LibrarySettingsFolder = folder / "library";
        options.Port = "/dev/pts/77";
        // The runners receive a default-constructed factory with nothing behind it, so a runner
        // used with this fixture must not call it.
        options.Package.Channels = [](const Communication::CommConfiguration&) {
            return Modules::ReactConnector::ChannelFactory();
        };
        std::istringstream in(input);
        std::ostringstream out;
        EXPECT_EQ(Host::RunHost(options, in, out, err, clock), 0);
        std::vector<Json> lines;
        std::istringstream text(out.str());
        std::string line;
        while (std::getline(text, line)) lines.push_back(Json::parse(line));
        return lines;
    }
    Varnok::Testing::ManualClock clock;
    std::ostringstream err;
};

// A command under an operation of the connector is offered by its method,
// in the table's order, with no registration of its own.
TEST_F(ConnectorRegistration, ARunnerUnderAnOperationIsOfferedByItsMethod) {
    std::filesystem::create_directories(folder / "library");
    Host::HostOptions options;
    // ClockSync comes before ExtractData here but after it in the expected list, which shows that
    // the order of registration does not decide the order of the methods.
    options.Package.DeviceCommands = {
        {"ClockSync",
         [](const Modules::ReactConnector::ChannelFactory&, Modules::ReactPromise& p) { p.Resolve("synced"); }},
        {"Read", [](const Modules::ReactConnector::ChannelFactory&, Modules::ReactPromise& p) { p.Resolve("read"); }},
        {"ExtractData",
         [](const Modules::ReactConnector::ChannelFactory&, Modules::ReactPromise& p) { p.Resolve("extracted"); }}};
    const auto lines = Run(R"({"type":"describe"}
{"type":"call","id":1,"module":"ReactConnector","method":"clockSync","args":["{}"]}
)",
                           options);
    // The indexing below needs both lines, the description first and the answer to the call
    // second.
    ASSERT_EQ(lines.size(), 2u);
    std::vector<std::string> connector;
    for (const auto& module : lines[0]["modules"])
        if (module["name"] == "ReactConnector")
            for (const auto& method : module["methods"]) connector.push_back(method["name"]);
    EXPECT_EQ(connector, (std::vector<std::string>{"pickDownloadDirectory", "downloadData", "log", "getSupportInfo",
                                                   "copyToClipboard", "checkForUpdates", "getStoreInfo", "browseFiles",
                                                   "readDevice", "cancel", "extractData", "clockSync"}));
    EXPECT_EQ(lines[1]["value"], "synced");
}

}  // namespace
