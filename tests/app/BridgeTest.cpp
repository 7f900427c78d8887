/*
 * Drives the bridge that carries JSON lines between a host and the native modules, and checks what
 * comes out. Some cases run the whole host over an input text through the fixture; others build a
 * bridge on string streams with modules of their own and pass it lines directly. Output is parsed
 * back line by line, and answers that come from other threads are matched by id or counted, since
 * they may finish in a different order. Where answers are still pending, WaitForAnswers has to
 * come before the output is read. The rest covers startup options, masking of secrets and creation
 * of modules.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <nlohmann/json.hpp>
#include <sstream>
#include <thread>

#include "AppFixture.hpp"
#include "app/ReactPackageProvider.hpp"
#include "app/modules/ReactConnector.hpp"
#include "app/host/Bridge.hpp"
#include "app/host/HostApplication.hpp"
#include "app/host/NativeModuleHost.hpp"
#include "app/host/Startup.hpp"
#include "core/services/FileSettingsProvider.hpp"
#include "support/core/ManualClock.hpp"
#include "support/core/RecordingLog.hpp"

using namespace Varnok::Ostrel;
using Json = nlohmann::ordered_json;

namespace {

// Parsing throws on a broken line, so two outputs mixed into one line fail the test. The ordered
// JSON type keeps members as written, which the comparisons of dumped text rely on.
std::vector<Json> Lines(const std::string& text) {
    std::vector<Json> lines;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) lines.push_back(Json::parse(line));
    return lines;
}

// A bridge writing to memory, for hosts of a test's own modules.
struct BridgeOnStrings {
    explicit BridgeOnStrings(Host::SecretFilter filter = {}) : secrets(std::move(filter)) {}
    // The order of the members matters: writer refers to out, and bridge is built from writer, log
    // and secrets, so they have to come first and are destroyed after it.
    std::ostringstream out;
    Host::LineWriter writer{out};
    Varnok::Testing::RecordingLog log;
    const Host::SecretFilter secrets;
    Host::Bridge bridge{writer, log, secrets};
};

class BridgeTest : public Testing::LocalFolderTest {
protected:
    // Runs the host to the end of the input and returns its output lines. The options are a copy,
    // so a caller can use its own again; both folders are replaced with ones under the test's
    // folder. Log text goes to err, which keeps growing when a test runs the host twice.
    std::vector<Json> Run(const std::string& input, Host::HostOptions options = {}) {
        options.LocalFolder = folder;
        options.LibrarySettingsFolder = folder / "library";
        std::istringstream in(input);
        std::ostringstream out;
        EXPECT_EQ(Host::RunHost(options, in, out, err, clock), 0);
        return Lines(out.str());
    }
    Varnok::Testing::ManualClock clock;
    std::ostringstream err;
};

TEST_F(BridgeTest, CallsAnswerByIdVoidMethodsGetNoLineAndUnknownNamesReject) {
    const auto lines = Run(R"({"type":"call","id":1,"module":"TestModule","method":"addListener","args":["x"]}
{"type":"call","id":2,"module":"SettingsModule","method":"getSettings","args":[1,2,3]}
{"type":"call","id":3,"module":"NoModule","method":"x"}
{"type":"call","id":"c4","module":"SettingsModule","method":"nothing"}
{"type":"call","id":5,"module":"ProgrammingModule","method":"getProgramData"}
{"type":"call","id":6,"module":"QuickReadModule","method":"removeListeners","args":[2]}
not json

{"type":"call","id":7,"module":"SettingsModule","method":"updateSettings","args":["{\"comport\":true}"]}
)");
    // Of the seven calls, the two to the listener methods are void and get no line, which leaves
    // five answers; the line that is not JSON shows up in err alone and the blank one is skipped.
    ASSERT_EQ(lines.size(), 5u);
    // The device call answers from the pool, so lines are found by id.
    auto byId = [&lines](const Json& id) {
        for (const auto& line : lines)
            if (line["id"] == id) return line;
        ADD_FAILURE() << "no answer for " << id.dump();
        return Json();
    };
    EXPECT_EQ(byId(2)["type"], "resolve");
    EXPECT_TRUE(byId(2)["value"].is_string());
    // The resolved value is itself JSON text inside a string, so it is parsed a second time.
    EXPECT_EQ(Json::parse(byId(2)["value"].get<std::string>())["fromDefaults"], false);
    EXPECT_EQ(
        byId(3).dump(),
        R"({"type":"reject","id":3,"code":"EUNSPECIFIED","message":"Native module 'NoModule' is not registered.","userInfo":null})");
    EXPECT_EQ(byId("c4")["message"], "Native module 'SettingsModule' has no method 'nothing'.");
    EXPECT_EQ(byId(5)["code"], "DI-113");
    EXPECT_EQ(byId(7)["type"], "reject");
    EXPECT_EQ(byId(7)["code"], "EUNSPECIFIED");
    EXPECT_NE(err.str().find("not JSON"), std::string::npos);
}

TEST_F(BridgeTest, LinesThatAreNotWellFormedCallsAreRejectedByIdAndTheBridgeGoesOn) {
    const std::string type = R"(A line's "type" must be "call", "describe" or "hostResponse".)";
    const std::string names = R"(A call needs a text "module" and a text "method".)";
    const std::vector<std::pair<std::string, std::string>> cases{
        {R"({"type":5,"id":1})", type},
        {R"({"type":null,"id":2})", type},
        {R"({"id":3,"module":"SettingsModule","method":"getSettings"})", type},
        {R"({"type":"nonsense","id":4})", type},
        {R"({"type":"call","id":5,"module":7,"method":"getSettings"})", names},
        {R"({"type":"call","id":6,"module":"SettingsModule","method":null})", names},
    };
    std::string input;
    for (const auto& [line, message] : cases) input += line + "\n";
    // This line has no id, so there is nothing to address an answer to: it adds to the log but not
    // to the count of output lines.
    input += R"({"type":[]})"
             "\n"
             R"({"type":"call","id":7,"module":"SettingsModule","method":"getSettings"})"
             "\n";
    const auto lines = Run(input);
    ASSERT_EQ(lines.size(), cases.size() + 1);
    // These lines are refused as they are read, so the rejections keep the input order and line i
    // carries id i + 1.
    for (std::size_t i = 0; i < cases.size(); ++i) {
        EXPECT_EQ(lines[i]["type"], "reject") << cases[i].first;
        EXPECT_EQ(lines[i]["id"], i + 1);
        EXPECT_EQ(lines[i]["message"], cases[i].second) << cases[i].first;
    }
    EXPECT_EQ(lines.back()["type"], "resolve");
    EXPECT_EQ(lines.back()["id"], 7);
    EXPECT_NE(err.str().find("Input line refused"), std::string::npos);
}

TEST_F(BridgeTest, InputNestedDeeperThanTheBoundIsRefusedUnread) {
    // The id stands after the nested arguments, so a refusal can name it only by scanning past the
    // whole nest.
    const auto call = [](const std::string& id, std::size_t depth) {
        return R"({"type":"call","module":"SettingsModule","method":"getSettings","args":)" + std::string(depth, '[') +
               std::string(depth, ']') + R"(,"id":)" + id + "}\n";
    };
    // The object and its arguments count: 511 brackets more reach the bound.
    const auto lines = Run(call(R"("deep")", 100000) + call("2", 512) + call("3", 511) +
                           R"({"type":"call","id":4,"module":"SettingsModule","method":"getSettings","args":[")" +
                           std::string(1000, '[') + "\"]}\n");
    // 512 brackets plus the object make 513 levels, one too many, while 511 make exactly 512. The
    // fourth line's thousand brackets sit inside a string and add no depth.
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[0]["id"], "deep");
    EXPECT_EQ(lines[0]["message"], "The line nests deeper than 512 levels.");
    EXPECT_EQ(lines[1]["id"], 2);
    EXPECT_EQ(lines[1]["type"], "reject");
    EXPECT_EQ(lines[2]["id"], 3);
    EXPECT_EQ(lines[2]["type"], "resolve");
    EXPECT_EQ(lines[3]["type"], "resolve");
}

TEST_F(BridgeTest, AnUnreadableLineIsRejectedByItsIdNamingTheProblem) {
    using namespace std::string_literals;
    const std::string call = R"({"type":"call","module":"SettingsModule","method":"getSettings","args":)";
    // Each line has one problem and an id that can still be read. The s suffix keeps the text
    // after the NUL, where a plain literal would end. The line with id five lacks its closing
    // brace, and 1e400 is valid JSON syntax but above the largest double, about 1.8e308.
    const std::vector<std::pair<std::string, std::string>> cases{
        {call + R"(["\ud800"],"id":1})", "surrogate U+D800..U+DBFF must be followed by U+DC00..U+DFFF"},
        {call + R"(["\udc00"],"id":2})", "surrogate U+DC00..U+DFFF must follow U+D800..U+DBFF"},
        {call + "[\"\xC3\"],\"id\":3}", "The line is not valid UTF-8."},
        {call + "[\"a\0b\"],\"id\":4}"s, "The line holds a NUL character."},
        {call + R"(["x"], "id" : "five")", "The line is not JSON: parse error"},
        {call + R"([1e400],"id":7})", "The line holds a number beyond the range of a double."},
        {R"({"id":8,"type":"call","args":{"a":[-1E+999]},"module":"SettingsModule","method":"getSettings"})",
         "The line holds a number beyond the range of a double."},
    };
    std::string input;
    for (const auto& [line, problem] : cases) input += line + "\n";
    // The first of these two lines is cut short and its id holds half a surrogate pair, so it gets
    // no answer. The second uses a proper pair and the replacement character itself, both of which
    // are valid text.
    input += R"({"id":"\ud800","type":"call")"
             "\n" +
             call + R"(["\u00e9 \ufffd \ud83d\ude00"],"id":6})" + "\n";
    const auto lines = Run(input);
    ASSERT_EQ(lines.size(), cases.size() + 1);
    const std::vector<Json> ids{1, 2, 3, 4, "five", 7, 8};
    for (std::size_t i = 0; i < cases.size(); ++i) {
        EXPECT_EQ(lines[i]["type"], "reject");
        EXPECT_EQ(lines[i]["id"], ids[i]);
        EXPECT_NE(lines[i]["message"].get<std::string>().find(cases[i].second), std::string::npos)
            << lines[i]["message"];
    }
    EXPECT_EQ(lines.back()["type"], "resolve");
    EXPECT_EQ(lines.back()["id"], 6);
}

// A module that cannot be made fails the line that needs it: the line is
// still answered by its id, once.
TEST_F(BridgeTest, ALineTheHostFailsToHandleIsAnsweredByItsIdOnce) {
    BridgeOnStrings strings;
    Host::NativeModuleHost host(nullptr);
    host.AddModule("DeviceModule", [](Host::ModuleBuilder&) -> std::shared_ptr<void> {
        throw std::runtime_error("no device module here");
    });
    // Describing needs the modules to exist, so it runs the factory, whose exception becomes a
    // fixed message with the id; the text of the exception is not in it.
    strings.bridge.HandleLine(host, R"({"type":"describe","id":"d1"})");
    strings.bridge.HandleLine(host, R"({"type":"call","id":2,"module":"DeviceModule","method":"getDeviceList"})");
    strings.bridge.WaitForAnswers();
    const auto lines = Lines(strings.out.str());
    ASSERT_EQ(lines.size(), 2u) << strings.out.str();
    EXPECT_EQ(lines[0]["type"], "reject");
    EXPECT_EQ(lines[0]["id"], "d1");
    EXPECT_EQ(lines[0]["message"], "The host could not handle the line.");
    EXPECT_EQ(lines[1]["type"], "reject");
    EXPECT_EQ(lines[1]["id"], 2);
}

TEST_F(BridgeTest, AHugeBadLineIsLoggedByItsStartOnly) {
    const std::string head = R"({"type":"call","id":9,"args":[")";
    const auto lines =
        Run(head + std::string(1'000'000, 'a') + "\n" + R"({"type":[],"x":")" + std::string(1'000'000, 'b') + "\"}\n");
    // The second line has no id and is only logged; the first is cut off inside its arguments, but
    // its id was already readable.
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0]["id"], 9);
    EXPECT_LT(err.str().size(), 2000u);
    EXPECT_NE(err.str().find(head + "aaaa"), std::string::npos) << err.str();
    // The log gives the full length: the opening part has 31 bytes and the letters 1,000,000.
    EXPECT_NE(err.str().find("(1000031 bytes)"), std::string::npos) << err.str();
}

TEST_F(BridgeTest, DescribeListsTheModulesInOrderWithTheMethodsTheyOffer) {
    const auto lines = Run("{\"type\":\"describe\"}\n");
    ASSERT_EQ(lines.size(), 1u);
    const auto& modules = lines[0]["modules"];
    // The indexes below depend on the order in which the modules are listed, so inserting one
    // moves them: 0, 1, 2 and 7 are used.
    ASSERT_EQ(modules.size(), 14u);
    std::vector<std::string> names;
    for (const auto& m : modules) names.push_back(m["name"]);
    EXPECT_EQ(names.front(), "QuickReadModule");
    EXPECT_EQ(names[7], "ReactConnector");
    EXPECT_EQ(names.back(), "AlarmsModule");
    EXPECT_EQ(modules[1]["methods"].size(), 4u);
    EXPECT_EQ(modules[1]["methods"][1].dump(),
              R"({"name":"updateSettings","kind":"promise","args":[{"name":"json","type":"text"}]})");
    EXPECT_EQ(modules[0]["events"].dump(), R"(["quickReadUpdate","quickReadDetailsUpdate"])");
    std::vector<std::string> connector;
    for (const auto& m : modules[7]["methods"]) connector.push_back(m["name"]);
    // The full list is compared, so a method added, dropped or moved in the connector has to be
    // changed here too.
    EXPECT_EQ(connector, (std::vector<std::string>{"pickDownloadDirectory",
                                                   "downloadData",
                                                   "log",
                                                   "getSupportInfo",
                                                   "copyToClipboard",
                                                   "checkForUpdates",
                                                   "getStoreInfo",
                                                   "browseFiles",
                                                   "readDevice",
                                                   "cancel",
                                                   "closeValve",
                                                   "partialValve",
                                                   "openValve",
                                                   "rehomeValve",
                                                   "storageModeValve",
                                                   "extractData",
                                                   "forceRead",
                                                   "clockSync",
                                                   "deviceReset",
                                                   "highPower"}));
    std::vector<std::string> programming;
    for (const auto& m : modules[2]["methods"]) programming.push_back(m["name"]);
    EXPECT_EQ(programming, (std::vector<std::string>{"getProgramData", "setProgramData", "getBillingUnitsValues",
                                                     "getMeter420Properties", "getMeterPulsesProperties",
                                                     "getMeterPulseWidthProperties", "getMeterPulseWidthMax"}));
}

TEST_F(BridgeTest, RejectionsGetTheHostsDefaultsAndNoSecret) {
    BridgeOnStrings strings(Host::SecretFilter({"S3cr3t", "k"}));
    auto& bridge = strings.bridge;
    // An empty error still gives a complete line: the default code and message, and an explicit
    // null for the user data.
    EXPECT_EQ(bridge.RejectLine(1, {}).dump(),
              R"({"type":"reject","id":1,"code":"EUNSPECIFIED","message":"Error not specified.","userInfo":null})");
    const auto line = bridge.RejectLine(
        2, {"DI-1", std::string("sign-on S3cr3t refused"), nullptr, Json{{"response", "S3cr3t"}}, {}});
    EXPECT_EQ(line["message"], "sign-on *** refused");
    EXPECT_EQ(line["userInfo"].dump(), R"({"response":"***"})");
}

// Masking works on the data itself: a secret that is JSON syntax cannot break
// the rejection, and a short one never rewrites member names nor the words
// it is part of.
TEST_F(BridgeTest, ARejectionsUserDataIsMaskedInItsValuesWhateverTheSecret) {
    // The first secret is one backslash, which the dumped text would show as two; masking the
    // value before it is dumped gives a***b. The second is the letter e: it is left alone in the
    // value here, where it is part of a word, and in the member names.
    BridgeOnStrings strings(Host::SecretFilter({"\\", "e"}));
    const auto line = strings.bridge.RejectLine(
        3, {"DI-1", std::string("refused"), nullptr, Json{{"response", "a\\b"}, {"detail", "here"}}, {}});
    EXPECT_EQ(line["userInfo"].dump(), R"({"response":"a***b","detail":"here"})");
}

TEST_F(BridgeTest, EventsNameTheirEmitterAndFromOtherThreadsNeverInterleaveWithAnswers) {
    BridgeOnStrings strings;
    auto& out = strings.out;
    auto& bridge = strings.bridge;
    Host::NativeModuleHost host(bridge.EventSink());
    Host::EventRaiser raise;
    host.AddModule("TestActionModule", [&](Host::ModuleBuilder& b) {
        b.AddInitializer(Host::EventInitializer("testActionStatus", raise));
        b.AddMethod("testAction", MethodReturnType::Promise, [](const Host::Arguments&, Host::PromisePtr p) {
            // The thread holds its own copy of the shared pointer, so the promise outlives the
            // method. Being detached, the thread cannot be joined, and WaitForAnswers takes that
            // role below.
            std::thread([p] { p->Resolve(std::string(2000, 'a')); }).detach();
        });
        return std::make_shared<int>(0);
    });
    // Modules are created on first use, and creation is what sets raise; asking for the module
    // here makes that happen before the emitter threads call it.
    ASSERT_TRUE(host.Module("TestActionModule"));
    std::vector<std::thread> emitters;
    for (int t = 0; t < 4; ++t) {
        emitters.emplace_back([&] {
            // Long payloads make a mixed-up line likely to show: four threads send 100 events each
            // while 50 answers of 2,000 letters are written.
            for (int i = 0; i < 100; ++i) raise(Json{{"status", i}, {"descr", std::string(300, 'e')}}.dump());
        });
    }
    for (int i = 0; i < 50; ++i) {
        bridge.HandleLine(
            host, Json{{"type", "call"}, {"id", i}, {"module", "TestActionModule"}, {"method", "testAction"}}.dump());
    }
    for (auto& e : emitters) e.join();
    bridge.WaitForAnswers();
    int events = 0, answers = 0;
    for (const auto& line : Lines(out.str())) {
        if (line["type"] == "event") {
            ++events;
            std::vector<std::string> members;
            for (const auto& [key, value] : line.items()) members.push_back(key);
            EXPECT_EQ(members, (std::vector<std::string>{"type", "name", "args", "emitter"}));
            EXPECT_EQ(line["name"], "testActionStatus");
            EXPECT_EQ(line["emitter"], "RCTDeviceEventEmitter");
            EXPECT_TRUE(line["args"][0].is_string());
        } else {
            ++answers;
        }
    }
    EXPECT_EQ(events, 400);
    EXPECT_EQ(answers, 50);
}

TEST_F(BridgeTest, APromiseDroppedWithoutAnAnswerIsRejectedOnce) {
    BridgeOnStrings strings;
    auto& out = strings.out;
    auto& bridge = strings.bridge;
    Host::NativeModuleHost host(nullptr);
    host.AddModule("DeviceModule", [](Host::ModuleBuilder& b) {
        // Takes the promise and lets it go unsettled. When the last reference is gone, the bridge
        // itself has to answer, or the caller would wait forever.
        b.AddMethod("getDeviceList", MethodReturnType::Promise, [](const Host::Arguments&, Host::PromisePtr) {});
        return std::make_shared<int>(0);
    });
    bridge.HandleLine(host, R"({"type":"call","id":9,"module":"DeviceModule","method":"getDeviceList"})");
    bridge.WaitForAnswers();
    const auto lines = Lines(out.str());
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0]["message"], "The operation ended without an answer.");
}

TEST_F(BridgeTest, StopRejectsTheWaitingCallsOnceCancelsTheCommandsAndEndsTheInput) {
    BridgeOnStrings strings;
    auto& out = strings.out;
    auto& log = strings.log;
    auto& bridge = strings.bridge;
    Host::NativeModuleHost host(nullptr);
    std::mutex mutex;
    std::vector<Host::PromisePtr> held;
    std::atomic<int> started = 0, cancels = 0, interrupts = 0;
    host.AddModule("DeviceModule", [&](Host::ModuleBuilder& b) {
        b.AddMethod("getDeviceList", MethodReturnType::Promise, [&](const Host::Arguments&, Host::PromisePtr p) {
            std::lock_guard lock(mutex);
            // Keeping the pointer prevents the rejection that dropping it would cause, so the call
            // stays open until Stop.
            held.push_back(p);
            ++started;
        });
        return std::make_shared<int>(0);
    });
    host.AddModule("ReactConnector", [&](Host::ModuleBuilder& b) {
        b.AddMethod("cancel", MethodReturnType::Promise, [&](const Host::Arguments&, Host::PromisePtr p) {
            ++cancels;
            p->Resolve("");
        });
        return std::make_shared<int>(0);
    });
    bridge.OnStop([&] { ++interrupts; });
    std::istringstream in(R"({"type":"call","id":1,"module":"DeviceModule","method":"getDeviceList"})"
                          "\n"
                          R"({"type":"call","id":"b","module":"DeviceModule","method":"getDeviceList"})"
                          "\n");
    // Run has read both calls and waits for their answers.
    std::thread runner([&] { bridge.Run(host, in); });
    while (started < 2) std::this_thread::yield();
    // Called after the loop above has seen both calls start; an earlier stop could find fewer
    // waiting and log a different number.
    bridge.Stop("Told to stop.");
    runner.join();
    // A second stop finds the work done: it adds no cancel, no interrupt and no log entry.
    bridge.Stop("Again.");
    {
        std::lock_guard lock(mutex);
        // The calls have been answered by Stop, so resolving them now, and then releasing them,
        // adds no line.
        for (auto& p : held) p->Resolve("late");
        held.clear();
    }
    const auto lines = Lines(out.str());
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0]["id"], 1);
    EXPECT_EQ(lines[1]["id"], "b");
    for (const auto& line : lines) EXPECT_EQ(line["message"], "The host is shutting down.");
    EXPECT_EQ(cancels, 1);
    EXPECT_EQ(interrupts, 1);
    ASSERT_EQ(log.Entries().size(), 1u);
    EXPECT_EQ(log.Entries()[0].Text, "Told to stop. Stopping: 2 waiting calls rejected, running commands cancelled.");
}

TEST_F(BridgeTest, AClosedOutputStopsTheBridge) {
    BridgeOnStrings strings;
    auto& out = strings.out;
    auto& log = strings.log;
    auto& bridge = strings.bridge;
    // With badbit set, writes to the stream fail, as they do when the reader has gone away.
    out.setstate(std::ios::badbit);
    Host::NativeModuleHost host(nullptr);
    int interrupts = 0;
    bridge.OnStop([&] { ++interrupts; });
    std::istringstream in("{\"type\":\"describe\"}\n{\"type\":\"describe\"}\n");
    // The first answer cannot be written, which stops the loop; the second describe line stays in
    // the input for the getline below.
    bridge.Run(host, in);
    EXPECT_EQ(interrupts, 1);
    std::string rest;
    EXPECT_TRUE(std::getline(in, rest)) << "the line after the failed write is left unread";
    EXPECT_NE(log.Entries().at(0).Text.find("The host's output was closed."), std::string::npos);
}

// Marks any write or flush that starts while another is under way.
class OverlapCheckingBuffer final : public std::stringbuf {
public:
    bool Overlapped() const { return overlapped_; }

protected:
    // Reached by a flush. Nothing lies behind the string to write to, so after the overlap check
    // it reports success.
    int sync() override {
        const Inside inside(*this);
        return 0;
    }
    std::streamsize xsputn(const char* s, std::streamsize n) override {
        const Inside inside(*this);
        return std::stringbuf::xsputn(s, n);
    }
    int_type overflow(int_type c) override {
        const Inside inside(*this);
        return std::stringbuf::overflow(c);
    }

private:
    // A write that grows the string calls overflow from the same thread: only the outer call counts.
    struct Inside {
        // depth counts nested entries of one thread: a write enters at 0 and is the outer one; the
        // overflow it triggers enters at 1 and returns at once. Without that, a single thread
        // would be reported as overlapping itself.
        explicit Inside(OverlapCheckingBuffer& b) : buffer(b), outer(depth++ == 0) {
            if (!outer) return;
            // fetch_add returns the value from before, so anything but 0 means that another thread
            // is inside.
            if (buffer.inside_.fetch_add(1) != 0) buffer.overlapped_ = true;
            // Gives other threads a chance to enter while this one is inside, which makes a
            // missing lock easier to catch.
            std::this_thread::yield();
        }
        ~Inside() {
            --depth;
            if (outer) buffer.inside_.fetch_sub(1);
        }
        OverlapCheckingBuffer& buffer;
        const bool outer;
        static inline thread_local int depth = 0;
    };
    std::atomic<int> inside_{0};
    std::atomic<bool> overlapped_{false};
};

TEST_F(BridgeTest, LogLinesFromThePoolNeverFlushTheAnswersOutsideTheirLock) {
    // Standard error comes tied to standard output: a log line would flush the
    // answers from its own thread while another thread writes one.
    OverlapCheckingBuffer buffer;
    std::ostream out(&buffer);
    err.tie(&out);
    Host::HostOptions options;
    options.LocalFolder = folder;
    options.LibrarySettingsFolder = folder / "library";
    options.LogLevel = "Debug";
    std::string input;
    for (int i = 0; i < 400; ++i) {
        // No port is configured, so the calls are answered with a rejection and no device is
        // needed; 400 of them give the pool plenty to do at once.
        input +=
            Json{{"type", "call"}, {"id", i}, {"module", "ReactConnector"}, {"method", "readDevice"}}.dump() + "\n";
    }
    std::istringstream in(input);
    // RunHost is called directly because Run would write to a stream of its own instead of the
    // checking buffer.
    EXPECT_EQ(Host::RunHost(options, in, out, err, clock), 0);
    EXPECT_FALSE(buffer.Overlapped());
    EXPECT_EQ(Lines(buffer.str()).size(), 400u);
}

// A port that will not open: the answer and the log say which and why, whichever way the error reaches the answer.
TEST_F(BridgeTest, APortThatWillNotOpenIsNamedWithItsReasonInTheAnswerAndTheLog) {
    Host::HostOptions options;
    options.LogLevel = "Debug";
    options.Port = "/dev/ostrel-no-such-port";
    const auto lines = Run(R"({"type":"call","id":1,"module":"ReactConnector","method":"readDevice"})"
                           "\n",
                           options);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0]["code"], "DI-140");
    EXPECT_EQ(lines[0]["message"], "Serial port invalid or already in use.");
    const auto response = Json::parse(lines[0]["userInfo"]["response"].get<std::string>());
    const Json data{{"link", "Settings"},
                    {"port", "/dev/ostrel-no-such-port"},
                    {"reason", "The port '/dev/ostrel-no-such-port' does not exist."}};
    EXPECT_EQ(response["Error"]["Data"], data);
    EXPECT_NE(err.str().find("Call 1 rejected: DI-140 Serial port invalid or already in use. " + data.dump()),
              std::string::npos)
        << err.str();
}

TEST_F(BridgeTest, ReadWithoutAPortRejectsWithDI113AndAPortOverrideIsNotStored) {
    std::filesystem::create_directories(folder / "library");
    Host::HostOptions options;
    // The read command is replaced by one that resolves at once, and the channel factory is empty,
    // so a successful read shows that the port check was passed without opening a device.
    options.Package.DeviceCommands = {
        {"Read", [](const Modules::ReactConnector::ChannelFactory&, Modules::ReactPromise& p) { p.Resolve("read"); }}};
    options.Package.Channels = [](const Communication::CommConfiguration&) {
        return Modules::ReactConnector::ChannelFactory();
    };
    auto lines = Run(R"({"type":"call","id":1,"module":"ReactConnector","method":"readDevice"})"
                     "\n",
                     options);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(
        lines[0].dump(),
        R"({"type":"reject","id":1,"code":"DI-113","message":"The IR COM Port has not been configured","userInfo":{"link":"Settings"}})");

    // This port is given for one run. The read now passes the check, yet comport in the settings
    // file stays null.
    options.Port = "/dev/pts/77";
    lines = Run(R"({"type":"call","id":2,"module":"ReactConnector","method":"readDevice"})"
                "\n",
                options);
    EXPECT_EQ(lines.at(0)["value"], "read");
    EXPECT_TRUE(Json::parse(ReadFile("settings.json"))["comport"].is_null());
}

TEST(StartupTest, OrderAndSwitchesOfTheStartup) {
    const auto startup = Host::Startup::Build();
    EXPECT_EQ(startup.JavaScriptBundleFile, "index.windows");
    EXPECT_FALSE(startup.Settings.UseWebDebugger || startup.Settings.UseFastRefresh ||
                 startup.Settings.UseDeveloperSupport);
    EXPECT_EQ(startup.PackageProviders,
              (std::vector<std::string>{"RNScreens", "RNSensitiveInfoCPP", "ReactPackageProvider"}));
}

TEST(SecretFilterTest, ReadsTheSecretKeysOfTheLibrarySettings) {
    char pattern[] = "/tmp/ostrel-lib-XXXXXX";
    const std::filesystem::path dir = ::mkdtemp(pattern);
    // The temporary stream closes at the end of this statement, so the file is complete before the
    // settings are read.
    std::ofstream(dir / "Settings.xml")
        << R"(<Settings><Setting name="VNK.TeskarVorWakeUpSender.SignOnWord" value="W0rd" />)"
        << R"(<Setting name="VNK.IrCommand.ActionConfirmationCode" value="1A2B3C4D" />)"
        << R"(<Setting name="VNK.IrValveHomingCommand.RehomeCode" value="99887766" />)"
        << R"(<Setting name="VNK.LogLevel" value="Debug" /></Settings>)";
    Varnok::Services::FileSettingsProvider settings(dir);
    const auto filter = Host::SecretFilter::FromSettings(settings);
    // The log level comes from the same file but is not masked: the filter takes its words from
    // certain settings, not from the whole file.
    EXPECT_EQ(filter.Redact("word W0rd, level Debug"), "word ***, level Debug");
    EXPECT_EQ(filter.Redact("codes 1A2B3C4D and 99887766"), "codes *** and ***");
    std::filesystem::remove_all(dir);
}

}  // namespace

namespace {

TEST(NativeModuleHostTest, ModulesAreCreatedOnceOnFirstUseAndRegisterOnlyTableMethods) {
    Host::NativeModuleHost host(nullptr);
    int created = 0;
    host.AddModule("DeviceModule", [&](Host::ModuleBuilder& b) {
        ++created;
        // Method names and kinds are checked against a fixed table: getDevices is not in it, and
        // getDeviceList is there as a promise, not as void.
        EXPECT_THROW(b.AddMethod("getDevices", MethodReturnType::Promise, nullptr), Varnok::ArgumentException);
        EXPECT_THROW(b.AddMethod("getDeviceList", MethodReturnType::Void, nullptr), Varnok::ArgumentException);
        return std::make_shared<int>(7);
    });
    // A module name outside the table is refused when it is added, before the null factory could
    // matter.
    EXPECT_THROW(host.AddModule("Elsewhere", nullptr), Varnok::ArgumentException);
    EXPECT_EQ(created, 0);
    const auto first = host.Module("DeviceModule");
    EXPECT_EQ(host.Module("DeviceModule"), first);
    EXPECT_EQ(created, 1);
    // AlarmsModule is a known name, but it was not added to this host, so the lookup gives null
    // instead of throwing.
    EXPECT_FALSE(host.Module("AlarmsModule"));
}

}  // namespace
