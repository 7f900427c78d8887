// The real ostrel-host on pipes, driven as a front end drives it.
#include <gtest/gtest.h>

#include <signal.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "app/host/HostProcess.hpp"
#include "core/Exceptions.hpp"
#include "support/core/PeerDeadline.hpp"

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

// A line to a host that has gone is an error the client can report, not a
// SIGPIPE that ends it; once its input is closed a line is refused.
TEST_F(HostProcessTest, ALineToAHostThatHasGoneIsAWriteError) {
    Host::HostProcess host(HostProgram(), Arguments());
    host.Signal(SIGKILL);
    EXPECT_FALSE(host.ReadLine());
    // The kernel may release the end of its input a moment after its output:
    // until then a line still fits in the pipe.
    std::string error;
    const auto deadline = std::chrono::steady_clock::now() + Varnok::Testing::PeerDeadline;
    while (error.empty() && std::chrono::steady_clock::now() < deadline) {
        try {
            host.Send(R"({"type":"describe"})");
        } catch (const Varnok::IOException& e) {
            error = e.what();
        }
    }
    EXPECT_EQ(error, "Unable to write to the host: Broken pipe");
    EXPECT_EQ(host.Finish(), 128 + SIGKILL);
    EXPECT_THROW(host.Send(R"({"type":"describe"})"), Varnok::InvalidOperationException);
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

// A change is answered once it is on disk: a host killed the moment the
// answer arrives leaves the change to the next host.
TEST_F(HostProcessTest, AChangeAnsweredSurvivesAKillAtTheAnswer) {
    // Far beyond what an answer takes: a host that never answers fails the row.
    constexpr std::chrono::milliseconds Bound(10000);
    const auto answerTo = [&](Host::HostProcess& host, int id) -> Json {
        for (;;) {
            bool timedOut = false;
            const auto line = host.ReadLineWithin(Bound, timedOut);
            if (!line) {
                host.Signal(SIGKILL);
                ADD_FAILURE() << (timedOut ? "no answer" : "the host ended");
                return Json();
            }
            const Json json = Json::parse(*line);
            if (json.value("id", Json()) == id || json.value("type", "") == "hostRequest") return json;
        }
    };
    const auto call = [](Host::HostProcess& host, int id, const char* module, const char* method, Json args) {
        host.Send(Json{{"type", "call"}, {"id", id}, {"module", module}, {"method", method}, {"args", args}}.dump());
    };
    struct Case {
        const char* name;
        // Makes the change of `round` and returns its answer.
        std::function<Json(Host::HostProcess&, int round)> change;
        std::function<void(const Json& settings, int round)> check;
    };
    const auto pickedFolder = [this](int round) { return folder / ("picked" + std::to_string(round)); };
    const Case cases[] = {
        {"pickDownloadDirectory",
         [&](Host::HostProcess& host, int round) {
             std::filesystem::create_directories(pickedFolder(round));
             call(host, 1, "ReactConnector", "pickDownloadDirectory", Json::array());
             const Json request = answerTo(host, 1);
             EXPECT_EQ(request["kind"], "pickFolder");
             host.Send(Json{{"type", "hostResponse"}, {"id", request["id"]}, {"path", pickedFolder(round)}}.dump());
             return answerTo(host, 1);
         },
         [&](const Json& settings, int round) {
             EXPECT_EQ(settings["downloadFolderToken"], pickedFolder(round).string());
             EXPECT_EQ(settings["downloadFolderPath"], pickedFolder(round).string());
         }},
        {"updateSettings",
         [&](Host::HostProcess& host, int round) {
             call(host, 1, "SettingsModule", "updateSettings",
                  {Json{{"comportDescr", "round " + std::to_string(round)}}.dump()});
             return answerTo(host, 1);
         },
         [](const Json& settings, int round) {
             EXPECT_EQ(settings["comportDescr"], "round " + std::to_string(round));
         }},
        {"updateFeatureFlags",
         [&](Host::HostProcess& host, int round) {
             call(host, 1, "SettingsModule", "updateFeatureFlags",
                  {Json{{"devMode", round % 2 == 1}, {"expertMode", round % 2 == 0}}.dump()});
             return answerTo(host, 1);
         },
         [](const Json& settings, int round) {
             EXPECT_EQ(settings["featureFlags"]["devMode"], round % 2 == 1);
             EXPECT_EQ(settings["featureFlags"]["expertMode"], round % 2 == 0);
         }},
    };
    for (const auto& c : cases) {
        for (int round = 0; round < 4; ++round) {
            SCOPED_TRACE(std::string(c.name) + ", round " + std::to_string(round));
            {
                Host::HostProcess host(HostProgram(), Arguments());
                const Json answer = c.change(host, round);
                ASSERT_EQ(answer["type"], "resolve") << answer.dump();
                host.Signal(SIGKILL);
                EXPECT_EQ(host.Finish(), 128 + SIGKILL);
            }
            Host::HostProcess fresh(HostProgram(), Arguments());
            call(fresh, 2, "SettingsModule", "getSettings", Json::array());
            const Json answer = answerTo(fresh, 2);
            ASSERT_EQ(answer["type"], "resolve") << answer.dump();
            c.check(Json::parse(answer["value"].get<std::string>()), round);
        }
    }
}

}  // namespace
