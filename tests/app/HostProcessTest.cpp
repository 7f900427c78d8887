// The real ostrel-host on pipes, driven as a front end drives it.
#include <gtest/gtest.h>

#include <signal.h>

#include <filesystem>
#include <map>
#include <nlohmann/json.hpp>
#include <thread>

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

}  // namespace
