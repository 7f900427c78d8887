// The real ostrel-host on pipes, driven as a front end drives it.
#include <gtest/gtest.h>

#include <signal.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <thread>
#include <vector>

#include "app/host/HostProcess.hpp"

using namespace Varnok::Ostrel;
using Json = nlohmann::ordered_json;

namespace {

// The tests are built in tests/, the executables in src/.
std::string HostProgram() {
    const std::filesystem::path self = Host::HostProcess::BesideSelf("ostrel-host");
    return (self.parent_path().parent_path() / "src" / "ostrel-host").string();
}

class HostProcessTest : public ::testing::Test {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/ostrel-host-XXXXXX";
        folder = ::mkdtemp(pattern);
        ASSERT_TRUE(std::filesystem::exists(HostProgram())) << HostProgram();
    }
    void TearDown() override {
        std::error_code ec;
        std::filesystem::remove_all(folder, ec);
    }
    std::vector<std::string> Arguments() const { return {"--local-dir", folder.string()}; }

    std::filesystem::path folder;
};

TEST_F(HostProcessTest, AFloodOfCallsGetsEachAnswerOnceOnALineOfItsOwn) {
    constexpr int Calls = 10000;
    Host::HostProcess host(HostProgram(), Arguments());
    // Answered from the pool while the reader still reads.
    std::thread sender([&] {
        for (int i = 0; i < Calls; ++i) {
            host.Send(Json{{"type", "call"}, {"id", i}, {"module", "ReactConnector"}, {"method", "readDevice"}}.dump());
        }
        host.CloseInput();
    });
    std::map<int, int> answers;
    int unparsable = 0;
    while (const auto line = host.ReadLine()) {
        const auto json = Json::parse(*line, nullptr, false);
        if (json.is_discarded() || !json.contains("id")) {
            ++unparsable;
            continue;
        }
        ++answers[json["id"].get<int>()];
    }
    sender.join();
    EXPECT_EQ(host.Finish(), 0);
    EXPECT_EQ(unparsable, 0);
    EXPECT_EQ(answers.size(), static_cast<std::size_t>(Calls));
    int twice = 0;
    for (const auto& [id, count] : answers) twice += count != 1;
    EXPECT_EQ(twice, 0);
}

TEST_F(HostProcessTest, SigtermEndsAnIdleHostInOrder) {
    Host::HostProcess host(HostProgram(), Arguments());
    host.Send(R"({"type":"describe"})");
    ASSERT_TRUE(host.ReadLine());
    host.Signal(SIGTERM);
    // Its output ends while its input is still open.
    EXPECT_FALSE(host.ReadLine());
    EXPECT_EQ(host.Finish(), 0);
}

TEST_F(HostProcessTest, AFrontEndClosingTheOutputEndsTheHostWithoutSigpipe) {
    Host::HostProcess host(HostProgram(), Arguments());
    host.Send(R"({"type":"describe"})");
    ASSERT_TRUE(host.ReadLine());
    host.CloseOutput();
    host.Send(R"({"type":"describe"})");
    EXPECT_EQ(host.Finish(), 0);
}

// A fake "delay" or the pause between two replayed quick reads is as long as
// the file says: the end of the input or SIGTERM cuts it short, and the call
// that waited is rejected.
TEST_F(HostProcessTest, TheEndOfInputOrSigtermCutsFakeDataWaitsShort) {
    // Far beyond what a cut wait takes: an uncut one shows as no answer.
    constexpr std::chrono::milliseconds Bound(10000);
    const std::string delay = R"({"delay":2147483647,"data":"late"})";
    const std::string replay = R"({"data":[{"PacketReceived":"2024-03-05T14:07:09Z","SerialNumber":"1"},
                                          {"PacketReceived":"2025-03-05T14:07:09Z","SerialNumber":"2"}]})";
    struct Case {
        const char* name;
        const char* file;
        const std::string& text;
        const char* module;
        const char* method;
        bool sigterm;
    };
    const Case cases[] = {
        {"delay, end of input", "GetDeviceList.json", delay, "DeviceModule", "getDeviceList", false},
        {"delay, SIGTERM", "GetDeviceList.json", delay, "DeviceModule", "getDeviceList", true},
        {"replay, end of input", "QuickRead.json", replay, "QuickReadModule", "quickRead", false},
        {"replay, SIGTERM", "QuickRead.json", replay, "QuickReadModule", "quickRead", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove(folder / "GetDeviceList.json");
        std::filesystem::remove(folder / "QuickRead.json");
        std::ofstream(folder / c.file) << c.text;
        Host::HostProcess host(HostProgram(), Arguments());
        std::vector<Json> lines;
        // The next line, or none at the end of the output; a host still
        // waiting after Bound is killed, so that the test ends.
        const auto next = [&]() -> std::optional<Json> {
            bool timedOut = false;
            const auto line = host.ReadLineWithin(Bound, timedOut);
            if (timedOut) {
                host.Signal(SIGKILL);
                ADD_FAILURE() << "the host still waits";
            }
            if (!line) return std::nullopt;
            lines.push_back(Json::parse(*line));
            return lines.back();
        };
        host.Send(Json{{"type", "call"}, {"id", 1}, {"module", c.module}, {"method", c.method}}.dump());
        // Lines are handled in order: once described, the call has started.
        host.Send(R"({"type":"describe"})");
        const bool replays = std::string(c.file) == "QuickRead.json";
        bool described = false, heard = false;
        while (!described || (replays && !heard)) {
            const auto line = next();
            if (!line) break;
            described = described || (*line)["type"] == "modules";
            heard = heard || (*line)["type"] == "event";
        }
        ASSERT_TRUE(described);
        if (c.sigterm) {
            host.Signal(SIGTERM);
        } else {
            host.CloseInput();
        }
        while (next()) {
        }
        EXPECT_EQ(host.Finish(), 0);
        int rejected = 0;
        for (const auto& line : lines) {
            if (line["type"] == "modules" || line["type"] == "event") continue;
            EXPECT_EQ(line["type"], "reject") << line.dump();
            EXPECT_EQ(line["id"], 1);
            EXPECT_EQ(line["message"], "The host is shutting down.");
            ++rejected;
        }
        EXPECT_EQ(rejected, 1);
    }
}

}  // namespace
