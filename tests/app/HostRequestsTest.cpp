/*
 * Drives the bridge's requests to the front end in memory, and the folder picker built on them.
 * Requests go straight to the bridge with a callback that appends to one shared vector; replies go
 * in as input lines through Send. Lines hands out only what was written since its last call, so
 * where a test reads it decides which output a later check sees. The tests cover matching by id,
 * cancelling at the end of input or on a stop, the limit on waiting requests, and what a picked
 * path turns into.
 */
#include <gtest/gtest.h>

#include <sstream>

#include "HostedModules.hpp"
#include "core/Exceptions.hpp"

using namespace Varnok::Ostrel;
using Json = nlohmann::ordered_json;

namespace {

class HostRequestsTest : public Testing::HostedModulesTest {
protected:
    // In the order the callbacks ran, not the order of the requests; an empty entry is a cancelled
    // request.
    std::vector<std::optional<Json>> answers;
    Host::IHostRequests::Answer Record() {
        return [this](const std::optional<Json>& response) { answers.push_back(response); };
    }
};

TEST_F(HostRequestsTest, ResponsesFindTheirRequestByIdAndStrangersAreIgnored) {
    // The "id" and "type" given here lose to the bridge's own: the line below carries h1 and
    // hostRequest, and the forged members are dropped.
    bridge.Request("copyToClipboard", Json{{"data", "one"}, {"id", "forged"}, {"type", "x"}}, Record());
    bridge.Request("pickFolder", Json{{"start", "computer"}}, Record());
    const auto lines = Lines();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].dump(), R"({"type":"hostRequest","id":"h1","kind":"copyToClipboard","data":"one"})");
    EXPECT_EQ(lines[1].dump(), R"({"type":"hostRequest","id":"h2","kind":"pickFolder","start":"computer"})");

    // The second request is answered first. The three lines after it match nothing that waits: an
    // id never given out, one already answered and one that is a number. Each leaves a warning and
    // runs no callback.
    Send(R"({"type":"hostResponse","id":"h2","path":"/x"})");
    Send(R"({"type":"hostResponse","id":"h9"})");
    Send(R"({"type":"hostResponse","id":"h2","path":"/again"})");
    Send(R"({"type":"hostResponse","id":1})");
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_EQ((*answers[0])["path"], "/x");
    EXPECT_TRUE(Lines().empty());
    EXPECT_EQ(log.Lines(Varnok::Services::Model::LogLevel::Warn).size(), 3u);

    // An empty stream ends at once, so Run goes straight to its end-of-input work with h1 still
    // open.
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
    // Checked without Idle: the callback has run by the time Stop returns.
    bridge.Stop("test");
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_FALSE(answers[0]);
}

TEST_F(HostRequestsTest, UnansweredRequestsHaveALimitAndAnAnswerMakesRoom) {
    for (std::size_t i = 0; i < Host::Bridge::MaxWaitingRequests; ++i) {
        bridge.Request("pickFolder", Json::object(), Record());
    }
    // Reading the lines here also drains them, so the empty check further down is about the
    // refused request alone.
    EXPECT_EQ(Lines().size(), Host::Bridge::MaxWaitingRequests);
    try {
        bridge.Request("pickFolder", Json::object(), Record());
        FAIL() << "sent past the limit";
    } catch (const Varnok::InvalidOperationException& e) {
        EXPECT_EQ(std::string(e.what()), "The front end has not answered " +
                                             std::to_string(Host::Bridge::MaxWaitingRequests) +
                                             " requests; no more are sent until it does.");
    }
    EXPECT_TRUE(Lines().empty());
    // A refused request throws instead of running its callback, and those already waiting stay
    // open.
    EXPECT_TRUE(answers.empty());

    // A null path is still an answer, so it frees a place.
    Send(R"({"type":"hostResponse","id":"h1","path":null})");
    ASSERT_EQ(answers.size(), 1u);
    bridge.Request("pickFolder", Json::object(), Record());
    const auto lines = Lines();
    ASSERT_EQ(lines.size(), 1u);
    // The refused request used up no number: the next id is the limit plus 1, not plus 2.
    EXPECT_EQ(lines[0]["id"], "h" + std::to_string(Host::Bridge::MaxWaitingRequests + 1));
}

// What a picker's answer becomes: the folder stored is the folder checked,
// and a refusal names the path as far as a person reads it, not megabytes of it.
TEST_F(HostRequestsTest, APickedPathIsCheckedAsItIsStored) {
    namespace fs = std::filesystem;
    fs::create_directories(folder / "deep" / "inner");
    fs::create_directories(folder / "deep" / "sibling");
    fs::create_symlink(folder / "deep" / "inner", folder / "link");
    const std::string huge(1 << 20, 'x');
    // 1 << 20 is 1048576; the text keeps the first 200 bytes and then gives the full size.
    const std::string hugeStart = huge.substr(0, 200) + "... (1048576 bytes)";
    // "/" and then 199 bytes of three-byte characters: the cut falls inside one.
    std::string wide = "/";
    while (wide.size() < (1 << 20)) wide += "\u20ac";
    // One byte for "/" and 66 characters of three bytes make 199; the 67th would end at byte 202,
    // past the cut at 200, so it is dropped whole.
    const std::string wideStart = wide.substr(0, 199) + "... (" + std::to_string(wide.size()) + " bytes)";
    // The system resolves this to deep/sibling, which exists. With ".." taken out as text it is
    // "sibling" beside the link, which does not, so the row tells the two readings apart.
    const std::string linkPath = (folder / "link" / ".." / "sibling").string();
    struct Case {
        const char* name;
        std::string path;
        std::optional<fs::path> picked;
        std::optional<std::string> failure;
    };
    // The NUL rows expect neither a folder nor a failure, the same outcome as a cancelled picker.
    // The 6 in the second one is needed, as the literal would otherwise end at its first byte.
    const Case cases[] = {
        {"a folder", (folder / "deep" / "inner").string() + "/", folder / "deep" / "inner", std::nullopt},
        {"NUL at the end", (folder / "deep").string() + '\0', std::nullopt, std::nullopt},
        {"NUL before ..", (folder / "deep").string() + std::string("\0/../x", 6), std::nullopt, std::nullopt},
        // The system takes "link/.." to the link target's parent; the stored path is the folder above "link".
        {"'..' after a link", linkPath, std::nullopt, "The chosen folder '" + linkPath + "' is not a folder."},
        {"'..' inside", (folder / "deep" / "inner" / ".." / "sibling").string(), folder / "deep" / "sibling",
         std::nullopt},
        {"a long relative path", huge, std::nullopt, "The chosen folder '" + hugeStart + "' is not an absolute path."},
        {"a long absolute path", "/" + huge, std::nullopt,
         "The chosen folder '/" + huge.substr(0, 199) + "... (1048577 bytes)' is not a folder."},
        {"a long path of wide characters", wide, std::nullopt,
         "The chosen folder '" + wideStart + "' is not a folder."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::optional<fs::path> picked;
        std::optional<std::string> failure;
        // Tells a callback that never ran from one that ran with neither a folder nor a failure.
        bool called = false;
        Host::PickFolder(&bridge, Host::PickerStart::Computer, [&](std::optional<fs::path> p, std::exception_ptr f) {
            called = true;
            picked = std::move(p);
            failure = Host::FailureText(f);
        });
        // The bridge lives through all rows, so the request id grows with each and has to be read
        // from the line.
        const auto request = Lines().at(0);
        Send(Json{{"type", "hostResponse"}, {"id", request["id"]}, {"path", c.path}}.dump());
        ASSERT_TRUE(called);
        EXPECT_EQ(picked, c.picked);
        EXPECT_EQ(failure, c.failure);
    }
}

}  // namespace
