#pragma once
// The package of native modules behind a bridge that writes to memory, with
// a UI thread and a pool of its own: calls go in as input lines, and the
// lines out (answers, host requests) are read back once the threads are idle.
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "AppFixture.hpp"
#include "app/ReactPackageProvider.hpp"
#include "app/host/Bridge.hpp"
#include "app/host/NativeModuleHost.hpp"
#include "core/services/ThreadPool.hpp"
#include "support/core/ManualClock.hpp"
#include "support/core/RecordingLog.hpp"

namespace Varnok::Ostrel::Testing {

class HostedModulesTest : public LocalFolderTest {
protected:
    using Json = nlohmann::ordered_json;

    void SetUp() override {
        LocalFolderTest::SetUp();
        services.LocalFolder = folder;
        downloads = folder / "downloads";
        std::filesystem::create_directories(downloads);
        provider = std::make_unique<ReactPackageProvider>(services, ReactPackageProvider::Options{});
        provider->CreatePackage(host);
    }

    // Sends a call and returns once the work it started has run.
    void Call(const std::string& module, const std::string& method, const Json& args = Json::array()) {
        const Json line{{"type", "call"}, {"id", ++lastId}, {"module", module}, {"method", method}, {"args", args}};
        Send(line.dump());
    }
    void Send(const std::string& line) {
        bridge.HandleLine(host, line);
        Idle();
    }
    // UI work posts to the pool and back: until both are quiet.
    void Idle() {
        for (int i = 0; i < 3; ++i) {
            ui.WaitIdle();
            pool.WaitIdle();
        }
    }
    // The lines written since the last call of Lines.
    std::vector<Json> Lines() {
        std::vector<Json> lines;
        std::istringstream in(out.str().substr(read));
        read = out.str().size();
        std::string line;
        while (std::getline(in, line)) lines.push_back(Json::parse(line));
        return lines;
    }
    // The one line the last call wrote.
    Json Answer() {
        auto lines = Lines();
        EXPECT_EQ(lines.size(), 1u);
        return lines.empty() ? Json() : lines.back();
    }
    void ChooseFolder(const std::filesystem::path& chosen) {
        HostServices::Settings::SaveDownloadFolder(chosen.string(), chosen);
    }
    std::string Bytes(const std::filesystem::path& path) const {
        std::ifstream in(path, std::ios::binary);
        std::ostringstream text;
        text << in.rdbuf();
        return text.str();
    }
    std::vector<std::string> Names(const std::filesystem::path& at) const {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(at)) names.push_back(entry.path().filename());
        std::sort(names.begin(), names.end());
        return names;
    }

    std::ostringstream out;
    std::size_t read = 0;
    Host::LineWriter writer{out};
    Varnok::Testing::RecordingLog log;
    const Host::SecretFilter secrets{};
    Host::Bridge bridge{writer, log, secrets};
    Varnok::Testing::ManualClock clock;
    Services::ThreadPool pool{2};
    Services::ThreadPool ui{1};
    Modules::ModuleServices services{pool, clock, log, {}, &bridge, &ui, {}, bridge.Shutdown()};
    Host::NativeModuleHost host{bridge.EventSink()};
    std::unique_ptr<ReactPackageProvider> provider;
    std::filesystem::path downloads;
    int lastId = 0;
};

}  // namespace Varnok::Ostrel::Testing
