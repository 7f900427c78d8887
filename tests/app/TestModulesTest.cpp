/*
 * Tests the two modules that exist to try out the bridge: one answers with environment variables,
 * the other plays a scripted action or returns canned answers. Immediate work runs on the pool and
 * is awaited with WaitIdle, while delayed work hangs on a manual clock and runs when a test
 * advances it. Delays are therefore checked to the millisecond without real waiting.
 */
#include <gtest/gtest.h>

#include <cstdlib>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "AppFixture.hpp"
#include "app/modules/TestActionModule.hpp"
#include "app/modules/TestModule.hpp"
#include "core/services/ThreadPool.hpp"
#include "support/core/ManualClock.hpp"
#include "support/core/RecordingLog.hpp"

using namespace Varnok::Ostrel;
using Json = nlohmann::ordered_json;

namespace {

class TestModulesTest : public Testing::LocalFolderTest {
protected:
    void SetUp() override {
        LocalFolderTest::SetUp();
        services.LocalFolder = folder;
    }

    Varnok::Testing::ManualClock clock;
    Varnok::Testing::RecordingLog log;
    Varnok::Services::ThreadPool pool{2};
    Modules::ModuleServices services{pool, clock, log, {}};
};

// Sets a variable for the length of a scope, replacing any value it had. The destructor removes
// the variable and does not bring an earlier value back. Only the pointer to the name is kept, so
// the name has to outlive the object; a literal does.
class ScopedVariable {
public:
    ScopedVariable(const char* name, const char* value) : name_(name) { ::setenv(name, value, 1); }
    ~ScopedVariable() { ::unsetenv(name_); }

private:
    const char* name_;
};

TEST_F(TestModulesTest, GetVarsShowsOnlyTheSystemsOwnVariables) {
    ScopedVariable mine("OSTREL_TEST_VARIABLE", "shown \"quoted\"");
    ScopedVariable secret("AWS_SECRET_ACCESS_KEY", "never shown");
    // Begins with OSTREL but lacks the underscore, so it proves that the full prefix OSTREL_ is
    // compared.
    ScopedVariable near("OSTRELX", "not the prefix");
    Modules::TestModule module(services);
    Testing::Outcome outcome;
    module.GetVars(outcome.Promise());
    pool.WaitIdle();
    ASSERT_TRUE(outcome.resolved);
    const Json vars = Json::parse(*outcome.resolved);
    EXPECT_EQ(vars["OSTREL_TEST_VARIABLE"], "shown \"quoted\"");
    for (const auto& [name, value] : vars.items()) EXPECT_TRUE(name.starts_with("OSTREL_")) << name;
    // Parsing and dumping gives the same text back, so the answer is compact JSON with its quotes
    // properly escaped.
    EXPECT_EQ(*outcome.resolved, vars.dump());

    EXPECT_EQ(Modules::TestModule::VarsJson({{"HOME", "/root"}, {"OSTREL_A", "1"}, {"OSTREL_B", "2"}}),
              R"({"OSTREL_A":"1","OSTREL_B":"2"})");
}

TEST_F(TestModulesTest, GetVarsWithDelayAnswersAfterTwoSecondsOfTheClock) {
    Modules::TestModule module(services);
    Testing::Outcome outcome;
    module.GetVarsWithDelay(outcome.Promise());
    // One millisecond short of the delay nothing may have settled; the next one makes 2000 and the
    // answer is due. The pool is not awaited, so the timer has to be set before GetVarsWithDelay
    // returns and the promise settled within Advance.
    clock.Advance(1999);
    EXPECT_EQ(outcome.settles, 0);
    clock.Advance(1);
    ASSERT_TRUE(outcome.resolved);
    EXPECT_TRUE(Json::parse(*outcome.resolved).is_object());
}

TEST_F(TestModulesTest, GetVarsThrowsRejectsWithTheTestError) {
    Modules::TestModule module(services);
    Testing::Outcome outcome;
    module.GetVarsThrows(outcome.Promise());
    pool.WaitIdle();
    ASSERT_TRUE(outcome.rejected);
    EXPECT_FALSE(outcome.resolved);
    EXPECT_EQ(outcome.rejected->Code, "DI-103");
    EXPECT_EQ(outcome.rejected->Message, "This is a test exception");
    // The user info is an empty object, not a missing one.
    EXPECT_EQ(outcome.rejected->UserInfo->dump(), "{}");
}

TEST_F(TestModulesTest, TestActionPlaysFiveEventsASecondApartThenAnswers) {
    Modules::TestActionModule module(services);
    std::mutex mutex;
    std::vector<std::string> events;
    // The first event is raised from the pool, so the list is guarded both here and where it is
    // counted.
    module.RaiseTestActionStatus = [&](const std::string& json) {
        std::lock_guard lock(mutex);
        events.push_back(json);
    };
    Testing::Outcome outcome;
    module.TestAction(outcome.Promise());
    pool.WaitIdle();
    const auto count = [&] {
        std::lock_guard lock(mutex);
        return events.size();
    };
    // The first event needs no time on the clock.
    EXPECT_EQ(count(), 1u);
    // Events two to five each come exactly 1000 ms after the one before: at 999 the count is
    // unchanged, one more millisecond adds one. The last is therefore due at 4000 ms, and the
    // answer is already there without a further wait.
    for (std::size_t expected = 2; expected <= 5; ++expected) {
        clock.Advance(999);
        EXPECT_EQ(count(), expected - 1);
        clock.Advance(1);
        EXPECT_EQ(count(), expected);
    }
    ASSERT_TRUE(outcome.resolved);
    EXPECT_EQ(*outcome.resolved, R"({"data":"testing"})");
    // Builds the expected text of one event from three states. Doubled braces are how fmt writes a
    // literal brace.
    const auto row = [](const char* a, const char* b, const char* c) {
        return fmt::format(R"([{{"status":"{}","descr":"step one"}},{{"status":"{}","descr":"step two"}},)"
                           R"({{"status":"{}","descr":"step three"}}])",
                           a, b, c);
    };
    const std::vector<std::string> expected{
        row("Pending", "Pending", "Pending"),    row("Active", "Pending", "Pending"),
        row("Complete", "Active", "Pending"),    row("Complete", "Complete", "Active"),
        row("Complete", "Complete", "Complete"),
    };
    EXPECT_EQ(events, expected);
    // No timer may be left running once the last event has been raised.
    EXPECT_EQ(clock.ActiveTimers(), 0u);
}

TEST_F(TestModulesTest, TestResponseAnswersTheFakeDataOrTheSuccessAnswer) {
    Modules::TestActionModule module(services);
    {
        Testing::Outcome outcome;
        module.UpdateParameters(std::string("ignored"), outcome.Promise());
        pool.WaitIdle();
        // Without a fake data file the argument plays no part, and the built-in answer is indented
        // by two spaces.
        EXPECT_EQ(outcome.resolved, "{\n  \"status\": \"success\"\n}");
    }
    // Written between two calls on the same module, so the file has to be looked up on each call
    // and not once at construction.
    WriteFile("UpdateParameters.json", R"({"data": {"Status": "Updated"}})");
    Testing::Outcome outcome;
    module.UpdateParameters(std::nullopt, outcome.Promise());
    pool.WaitIdle();
    EXPECT_EQ(outcome.resolved, R"({"Status": "Updated"})");
}

}  // namespace
