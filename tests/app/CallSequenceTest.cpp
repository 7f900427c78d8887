/*
 * Parses command words into a sequence of module calls, turns each call into a JSON line and runs
 * the sequence against a host, checking output, error text and exit code. Parsing gives the steps
 * and the options they share; running sends the steps in turn and reads the host's lines for
 * answers, events and folder requests. Two in-memory hosts take the far end: one answers from a
 * lambda, the other hands lines to the fixture's bridge. Both queue their replies during Send, so
 * a read never blocks, and an empty queue stands for a host that has ended.
 */
#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <sstream>

#include <nlohmann/json.hpp>

#include "HostedModules.hpp"
#include "app/cli/CallSequence.hpp"
#include "core/Exceptions.hpp"

using namespace Varnok::Ostrel;
using Cli::CallOptions;
using Json = nlohmann::ordered_json;

namespace {

// A host that answers each line it is sent with the lines `respond` gives.
struct ScriptedHost final : Cli::ICallHost {
    // Must be set before the first Send, since calling an empty std::function throws.
    std::function<std::vector<Json>(const Json& sent)> respond;
    std::vector<Json> sent;
    // Replies not yet read. Whatever follows an answer stays here and is met by the reads of the
    // next call or of the final wait.
    std::deque<std::string> lines;
    bool closed = false;
    int timedReads = 0;

    void Send(const std::string& line) override {
        // A line sent after CloseInput fails the test, which pins closing as the last step towards
        // the host.
        EXPECT_FALSE(closed) << line;
        sent.push_back(Json::parse(line));
        for (const auto& reply : respond(sent.back())) lines.push_back(reply.dump());
    }
    std::optional<std::string> ReadLine(std::optional<std::chrono::milliseconds> within, bool& timedOut) override {
        timedOut = false;
        if (lines.empty()) {
            // Nothing more will come: a timed read passes its time, an untimed one is the end.
            timedOut = within.has_value();
            // Counts only the timed reads that found nothing, so a timed read that returns a line
            // leaves it unchanged.
            timedReads += timedOut ? 1 : 0;
            return std::nullopt;
        }
        auto line = std::move(lines.front());
        lines.pop_front();
        return line;
    }
    void CloseInput() override { closed = true; }
};

// The ordered JSON type keeps the keys as listed here, so dump() can be compared as text with the
// printed line.
Json Event(const char* name, const char* argument) {
    return Json{
        {"type", "event"}, {"name", name}, {"args", Json::array({argument})}, {"emitter", "RCTDeviceEventEmitter"}};
}

TEST(CallSequenceTest, WordsGiveTheCallsAndTheirOptions) {
    // Options may stand before, between or after the calls and hold for the whole run: the 250
    // after C.d is the wait, not an argument, so that step's Args stay empty.
    const auto options = Cli::ParseCallWords({"--events", "A.b", "1", "two words", "--then", "C.d", "--wait", "250",
                                              "--then", "E.f", "--pick", "/media/head/"});
    ASSERT_EQ(options.Steps.size(), 3u);
    EXPECT_EQ(options.Steps[0].Module, "A");
    EXPECT_EQ(options.Steps[0].Method, "b");
    EXPECT_EQ(options.Steps[0].Args, (std::vector<std::string>{"1", "two words"}));
    EXPECT_EQ(options.Steps[1].Method, "d");
    EXPECT_TRUE(options.Steps[1].Args.empty());
    EXPECT_EQ(options.Steps[2].Module, "E");
    EXPECT_TRUE(options.Events);
    EXPECT_EQ(options.Wait.count(), 250);
    // The trailing slash is dropped.
    EXPECT_EQ(options.Pick, "/media/head");
    // A relative folder is made absolute: the host takes absolute paths only.
    EXPECT_EQ(Cli::ParseCallWords({"--pick", "head", "A.b"}).Pick, (std::filesystem::current_path() / "head").string());

    const struct {
        std::vector<std::string> words;
        const char* reason;
    } bad[] = {
        {{}, "expected Module.method"},
        {{"--events"}, "expected Module.method"},
        {{"Ab"}, "expected Module.method, got 'Ab'"},
        {{".b"}, "expected Module.method, got '.b'"},
        {{"A."}, "expected Module.method, got 'A.'"},
        {{"--then", "A.b"}, "--then must follow a call"},
        {{"A.b", "--then"}, "--then needs a Module.method after it"},
        {{"A.b", "--then", "--then", "C.d"}, "--then must follow a call"},
        {{"A.b", "--wait"}, "--wait needs a value"},
        {{"A.b", "--wait", "-1"}, "--wait takes milliseconds from 0 to 86400000, got '-1'"},
        {{"A.b", "--wait", "1s"}, "--wait takes milliseconds from 0 to 86400000, got '1s'"},
        {{"A.b", "--wait", "86400001"}, "--wait takes milliseconds from 0 to 86400000, got '86400001'"},
        {{"A.b", "--pick"}, "--pick needs a value"},
    };
    for (const auto& c : bad) {
        try {
            Cli::ParseCallWords(c.words);
            // Reached only when bad words were accepted; an exception of another type is not
            // caught here and fails the test as well.
            ADD_FAILURE() << c.reason;
        } catch (const Varnok::ArgumentException& e) {
            EXPECT_EQ(std::string(e.what()), c.reason);
        }
    }
}

// The declared parameter type decides, not the look of the word: "2" becomes 2 for removeListeners
// but stays "2" for addListener. A fraction, a lone minus sign and a number too large for 64 bits
// stay text, as does every argument of an unknown module.
TEST(CallSequenceTest, ADecimalArgumentOfAnIntegerParameterIsANumber) {
    const struct {
        Cli::CallStep step;
        const char* args;
    } cases[] = {
        {{"QuickReadModule", "removeListeners", {"2"}}, "[2]"},
        {{"QuickReadModule", "removeListeners", {"-7"}}, "[-7]"},
        {{"QuickReadModule", "removeListeners", {"2.5"}}, R"(["2.5"])"},
        {{"QuickReadModule", "removeListeners", {"two"}}, R"(["two"])"},
        {{"QuickReadModule", "removeListeners", {"-"}}, R"(["-"])"},
        {{"QuickReadModule", "removeListeners", {"99999999999999999999999"}}, R"(["99999999999999999999999"])"},
        // Text parameters keep their text, numbers included.
        {{"QuickReadModule", "addListener", {"5"}}, R"(["5"])"},
        {{"ReactConnector", "downloadData", {"7", "8", "9"}}, R"(["7","8","9"])"},
        {{"NoModule", "x", {"1"}}, R"(["1"])"},
    };
    for (const auto& c : cases) {
        const auto line = Cli::CallLine(c.step, 4);
        // The failure text reads Args[0], so each case needs at least one argument.
        EXPECT_EQ(line["args"].dump(), c.args) << c.step.Method << " " << c.step.Args[0];
        EXPECT_EQ(line["id"], 4);
        EXPECT_EQ(line["type"], "call");
        EXPECT_EQ(line["module"], c.step.Module);
    }
}

TEST(CallSequenceTest, CallsGoInOrderAnsweringPickersAndPrintingEvents) {
    ScriptedHost host;
    host.respond = [](const Json& sent) -> std::vector<Json> {
        // Must be tested first: this line carries the request's id "h1", which would throw when
        // read as an int below. The answer uses id 2 because the picking call is the second of the
        // sequence.
        if (sent["type"] == "hostResponse") {
            return {Json{{"type", "resolve"}, {"id", 2}, {"value", "picked " + sent["path"].dump()}}};
        }
        const int id = sent["id"];
        // The answer with id 99 must be skipped, and the late event comes after the answer, so it
        // is still queued when the second call is sent.
        if (sent["method"] == "first") {
            return {Event("progress", "one"),
                    {{"type", "resolve"}, {"id", 99}, {"value", "not ours"}},
                    {{"type", "resolve"}, {"id", id}, {"value", "answer one"}},
                    Event("progress", "late")};
        }
        if (sent["method"] == "pick") {
            return {{{"type", "hostRequest"}, {"id", "h1"}, {"kind", "pickFolder"}, {"start", "computer"}}};
        }
        // No reply at all: had the run waited for one here, the empty queue would have ended it
        // with 2 before M.last was sent.
        if (sent["method"] == "removeListeners") return {};
        return {{{"type", "reject"}, {"id", id}, {"code", "DI-114"}, {"message", "No"}, {"userInfo", nullptr}}};
    };
    CallOptions options = Cli::ParseCallWords({"--events", "--pick", "/drive", "M.first", "--then", "M.pick", "--then",
                                               "QuickReadModule.removeListeners", "1", "--then", "M.last"});
    std::ostringstream out, err;
    // A rejected call gives exit code 1.
    EXPECT_EQ(Cli::RunCalls(host, options, out, err), 1);
    // The late event is printed ahead of the second answer because it is read while that answer is
    // awaited.
    EXPECT_EQ(out.str(), Event("progress", "one").dump() + "\nanswer one\n" + Event("progress", "late").dump() +
                             "\npicked \"/drive\"\n");
    EXPECT_EQ(err.str(), "{\n  \"code\": \"DI-114\",\n  \"message\": \"No\",\n  \"userInfo\": null\n}\n");
    // Four calls and one picker response. The response takes no call id, so the last line sent, at
    // index 4, has id 4.
    ASSERT_EQ(host.sent.size(), 5u);
    EXPECT_EQ(host.sent[2].dump(), R"({"type":"hostResponse","id":"h1","path":"/drive"})");
    EXPECT_EQ(host.sent[3]["args"].dump(), "[1]");
    EXPECT_EQ(host.sent[4]["id"], 4);
    EXPECT_TRUE(host.closed);
    EXPECT_EQ(host.timedReads, 0);

    // Without --pick the pickers are cancelled; without --events nothing but answers is printed.
    ScriptedHost quiet;
    // The lambda captures nothing, so the copy shares no state; call ids start at 1 again, which
    // its fixed id 2 relies on.
    quiet.respond = host.respond;
    std::ostringstream out2, err2;
    EXPECT_EQ(Cli::RunCalls(quiet, Cli::ParseCallWords({"M.first", "--then", "M.pick"}), out2, err2), 0);
    EXPECT_EQ(out2.str(), "answer one\npicked null\n");
    EXPECT_EQ(quiet.sent[2].dump(), R"({"type":"hostResponse","id":"h1","path":null})");
}

TEST(CallSequenceTest, WaitKeepsTheHostForItsEventsAndAnEndWithoutAnswerFails) {
    ScriptedHost host;
    host.respond = [](const Json& sent) -> std::vector<Json> {
        return {{{"type", "resolve"}, {"id", sent["id"]}, {"value", "started"}}, Event("tick", "1")};
    };
    std::ostringstream out, err;
    // The scripted host does not sleep, so the 60000 ms cost no time: the first read that finds
    // the queue empty reports its time as passed and ends the wait.
    EXPECT_EQ(Cli::RunCalls(host, Cli::ParseCallWords({"--events", "--wait", "60000", "M.start"}), out, err), 0);
    EXPECT_EQ(out.str(), "started\n" + Event("tick", "1").dump() + "\n");
    EXPECT_EQ(host.timedReads, 1);

    ScriptedHost silent;
    silent.respond = [](const Json&) { return std::vector<Json>{Json("not an object"), Event("tick", "1")}; };
    std::ostringstream out2, err2;
    // A line that is no JSON object is passed over and an event is no answer, so the queue runs
    // dry. The run returns 2 and the second call is never sent.
    EXPECT_EQ(Cli::RunCalls(silent, Cli::ParseCallWords({"M.start", "--then", "M.never"}), out2, err2), 2);
    EXPECT_EQ(err2.str(), "ostrel: the host ended without answering M.start\n");
    EXPECT_EQ(silent.sent.size(), 1u);
}

// The whole path in one process: the package behind the bridge, the head's
// folder picked through the host request.
class HostedCallTest : public Testing::HostedModulesTest {};

struct BridgeHost final : Cli::ICallHost {
    std::function<void(const std::string&)> send;
    std::function<std::vector<Json>()> lines;
    std::deque<std::string> pending;
    void Send(const std::string& line) override {
        send(line);
        // Collects the replies right after the line is handed over, so they are queued before the
        // next read.
        for (const auto& l : lines()) pending.push_back(l.dump());
    }
    std::optional<std::string> ReadLine(std::optional<std::chrono::milliseconds> within, bool& timedOut) override {
        timedOut = pending.empty() && within.has_value();
        if (pending.empty()) return std::nullopt;
        auto line = std::move(pending.front());
        pending.pop_front();
        return line;
    }
    void CloseInput() override {}
};

TEST_F(HostedCallTest, TheHeadIsWrittenThroughOneCall) {
    const auto head = folder / "head";
    std::filesystem::create_directory(head);
    // The temporary stream closes at the end of this statement, so the text is on disk before the
    // call runs.
    std::ofstream(head / "Device_Info.txt") << "[Firmware Version] 1.10\n";
    BridgeHost bridgeHost;
    bridgeHost.send = [this](const std::string& line) { Send(line); };
    bridgeHost.lines = [this] { return Lines(); };
    std::ostringstream out, err;
    const auto options = Cli::ParseCallWords({"--pick", head.string(), "IrCommunicationDeviceModule.writeConfiguration",
                                              R"({"RAT":"LTE-M","CatMBand":"3,20","NBIoTBand":"8","RegionCode":"NZ"})",
                                              "--then", "IrCommunicationDeviceModule.writeConfiguration", "null"});
    // The second call, with null as its argument, is rejected, which makes the code 1 although the
    // first one succeeded and its result was printed.
    EXPECT_EQ(Cli::RunCalls(bridgeHost, options, out, err), 1);
    EXPECT_EQ(out.str(), "{\n  \"Status\": null\n}\n");
    EXPECT_EQ(Json::parse(err.str())["code"], "DI-103");
    // The file is as the first call wrote it: RegionCode appears as Region, and the rejected call
    // changed nothing.
    EXPECT_EQ(Bytes(head / "network.cfg"), "RAT=LTE-M\nCatMBand=3,20\nNBIoTBand=8\nRegion=NZ\n");
}

}  // namespace
