#include <gtest/gtest.h>

#include <sstream>

#include "HostedModules.hpp"

using namespace Varnok::Ostrel;
using Json = nlohmann::ordered_json;

namespace {

class HostRequestsTest : public Testing::HostedModulesTest {
protected:
    std::vector<std::optional<Json>> answers;
    Host::IHostRequests::Answer Record() {
        return [this](const std::optional<Json>& response) { answers.push_back(response); };
    }
};

TEST_F(HostRequestsTest, ResponsesFindTheirRequestByIdAndStrangersAreIgnored) {
    bridge.Request("copyToClipboard", Json{{"data", "one"}, {"id", "forged"}, {"type", "x"}}, Record());
    bridge.Request("pickFolder", Json{{"start", "computer"}}, Record());
    const auto lines = Lines();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].dump(), R"({"type":"hostRequest","id":"h1","kind":"copyToClipboard","data":"one"})");
    EXPECT_EQ(lines[1].dump(), R"({"type":"hostRequest","id":"h2","kind":"pickFolder","start":"computer"})");

    Send(R"({"type":"hostResponse","id":"h2","path":"/x"})");
    Send(R"({"type":"hostResponse","id":"h9"})");
    Send(R"({"type":"hostResponse","id":"h2","path":"/again"})");
    Send(R"({"type":"hostResponse","id":1})");
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_EQ((*answers[0])["path"], "/x");
    EXPECT_TRUE(Lines().empty());
    EXPECT_EQ(log.Lines(Varnok::Services::Model::LogLevel::Warn).size(), 3u);

    std::istringstream none;
    bridge.Run(host, none);
    ASSERT_EQ(answers.size(), 2u);
    EXPECT_FALSE(answers[1]) << "the request waiting at the end of input is cancelled";
    bridge.Request("pickFolder", Json::object(), Record());
    ASSERT_EQ(answers.size(), 3u);
    EXPECT_FALSE(answers[2]) << "a request after the end of input is cancelled at once";
    EXPECT_TRUE(Lines().empty());
}

TEST_F(HostRequestsTest, AStopCancelsWhatWaits) {
    bridge.Request("pickFolder", Json::object(), Record());
    bridge.Stop("test");
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_FALSE(answers[0]);
}

}  // namespace
