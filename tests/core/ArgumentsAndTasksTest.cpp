/*
 * Checks how command-line words become settings, how a help page grows out of the options asked
 * for, and how console tasks run with those settings. A task reads its options inside IsAvailable,
 * through the provider it is given. The help provider notes each such question as it answers it,
 * so asking tasks whether they are available is also what fills the page. A composite task must be
 * asked before it is executed.
 */
#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "core/Exceptions.hpp"
#include "core/services/ArgumentsSettingsProvider.hpp"
#include "core/services/ConsoleTasks.hpp"

using namespace Varnok;
using namespace Varnok::Services;
using namespace Varnok::Tasks;

namespace {

std::vector<std::string> Parsed(std::vector<std::string> words) {
    ArgumentsSettingsProvider args(words);
    std::vector<std::string> out;
    // A setting without a value prints as (null), which keeps it apart from one whose value is
    // empty.
    for (const auto& s : args.Settings()) out.push_back(s.Key + "=" + s.Value.value_or("(null)"));
    return out;
}

// Fails its first `failures` runs and succeeds from then on, so a test can choose which attempt
// gets through.
class Task final : public IConsoleTask {
public:
    explicit Task(int failures = 0, bool available = true) : failures_(failures), available_(available) {}
    bool IsAvailable(IArgumentsProvider& args) override {
        // Asks before it answers, so the option reaches the help page even when the task is not
        // available.
        args.Get("port", "COM1", "The serial port");
        return available_;
    }
    void Execute() override {
        // Counted before the throw, so the first failure is "attempt 1" and failed runs are
        // included.
        ++runs;
        if (runs <= failures_) throw InvalidOperationException("attempt " + std::to_string(runs));
    }
    int runs = 0;

private:
    int failures_;
    bool available_;
};

}  // namespace

TEST(ArgumentsSettingsProviderTest, ParsesOptionsAsTheCommandLineGivesThem) {
    using V = std::vector<std::string>;
    // The first value of a repeated key wins.
    EXPECT_EQ(Parsed({"-a=1", "-a=2"}), V{"a=1"});
    EXPECT_EQ(Parsed({"--flag", "value"}), V{"flag=value"});
    EXPECT_EQ(Parsed({"--flag", "--other"}), (V{"flag=true", "other=true"}));
    // Without a leading dash or slash the first piece is not a key; the last piece becomes an
    // option with the value true.
    EXPECT_EQ(Parsed({"name=value"}), V{"value=true"});
    EXPECT_EQ(Parsed({"-path=\"C:\\Meters\\Out\""}), V{"path=C:\\Meters\\Out"});
    // A colon separates as well as an equals sign, so the path is split and its second piece
    // becomes a lower-case key, while --path is left with true.
    EXPECT_EQ(Parsed({"--path", "C:\\Meters"}), (V{"\\meters=true", "path=true"}));
    // Keys are lower-cased, so --Name repeats /Name and is dropped. A bare word with no option
    // waiting for a value is ignored.
    EXPECT_EQ(Parsed({"/Name:'x'", "--Name=y", "stray", "/v"}), (V{"name=x", "v=true"}));
    EXPECT_EQ(ArgumentsSettingsProvider::Split("--a:b=c"), (V{"", "a", "b=c"}));
}

TEST(ArgumentsSettingsProviderTest, LookupsByKeyAndPosition) {
    // The 1 skips the program name, so positions count from --Port and three words remain.
    ArgumentsSettingsProvider args({"program", "--Port", "COM3", "--empty="}, 1);
    EXPECT_EQ(args.Length(), 3);
    EXPECT_EQ(args.Get("PORT"), "COM3");
    // A missing key gives nullopt, but a key given without text gives an empty string, which a
    // default then replaces.
    EXPECT_EQ(args.Get("missing"), std::nullopt);
    EXPECT_EQ(args.Get("empty"), "");
    EXPECT_EQ(args.Get("empty", "d"), "d");
    EXPECT_EQ(args.Get(0), "--Port");
    // A position past the end counts as empty, while a negative one is an error.
    EXPECT_EQ(args.Get(5), "");
    EXPECT_EQ(args.Get(5, "d"), "d");
    EXPECT_THROW(args.Get(-1), ArgumentOutOfRangeException);
}

TEST(ArgumentsHelpProviderTest, HelpPageListsEveryOptionAsked) {
    auto words = std::make_shared<ArgumentsSettingsProvider>(std::vector<std::string>{"--retry=1"});
    ArgumentsHelpProvider empty(words);
    EXPECT_EQ(empty.GenerateHelpText(), "");
    EXPECT_EQ(empty.Get("absent"), "");

    ArgumentsHelpProvider help(ConsoleTaskHelp("sync", std::string(100, 'd')), words);
    CompositeDirectTask composite("sync", {std::make_shared<Task>()});
    composite.IsAvailable(help);
    help.Get("port", "", std::string(95, 'h'));
    // The 100-character description breaks at 95 and the 95-character option text at 90. Port
    // appears twice because the task and the test each asked for it, and repeated questions are
    // not merged.
    EXPECT_EQ(help.GenerateHelpText(), "CONSOLE TASK NAME: sync\n\nDESCRIPTION\n\t" + std::string(95, 'd') + "\n\t" +
                                           std::string(5, 'd') +
                                           "\n\nOPTIONS\n\tretry\n\tport COM1 (default)\n\t\tThe "
                                           "serial port\n\tcommandName\n\tport\n\t\t" +
                                           std::string(90, 'h') + "\n\t\t" + std::string(5, 'h') + "\n");
}

TEST(ConsoleTasksTest, CompositeRetriesAndStopsAtATaskThatFailsForGood) {
    auto named = std::make_shared<ArgumentsSettingsProvider>(std::vector<std::string>{"--commandName=sync"});
    ArgumentsHelpProvider args(named);
    auto flaky = std::make_shared<Task>(2);
    auto broken = std::make_shared<Task>(100);
    auto never = std::make_shared<Task>();
    std::ostringstream out;
    CompositeDirectTask composite("sync", {flaky, broken, never}, out);
    // Refused because IsAvailable has not been called yet. No task ran, or the count of flaky's
    // runs below would be off.
    EXPECT_THROW(composite.Execute(), InvalidOperationException);
    ASSERT_TRUE(composite.IsAvailable(args));
    EXPECT_EQ(composite.RetryCount(), 3);
    EXPECT_THROW(composite.Execute(), InvalidOperationException);
    // Flaky fails twice and passes on its third and last attempt. Broken uses up all three, its
    // last error reaches the caller, and the task after it is never started.
    EXPECT_EQ(flaky->runs, 3);
    EXPECT_EQ(broken->runs, 3);
    EXPECT_EQ(never->runs, 0);
    const std::string text = out.str();
    EXPECT_EQ(text.find("Error in: task: 0\nVarnok::InvalidOperationException: attempt 1\n\n"), 0u);
    EXPECT_NE(text.find("Error in: task: 1\nVarnok::InvalidOperationException: attempt 3\n\n"), std::string::npos);

    auto once =
        std::make_shared<ArgumentsSettingsProvider>(std::vector<std::string>{"--commandName=sync", "--retry=1"});
    ArgumentsHelpProvider onceArgs(once);
    auto failing = std::make_shared<Task>(1);
    CompositeDirectTask single("sync", {failing}, out);
    ASSERT_TRUE(single.IsAvailable(onceArgs));
    EXPECT_THROW(single.Execute(), InvalidOperationException);
    // A retry of 1 means one attempt in all, so this task, which would pass the second time,
    // fails.
    EXPECT_EQ(failing->runs, 1);
    EXPECT_FALSE(CompositeDirectTask("other", {failing}, out).IsAvailable(onceArgs));
}

TEST(ConsoleTasksTest, DirectAsyncAndErrors) {
    auto named = std::make_shared<ArgumentsSettingsProvider>(std::vector<std::string>{"--commandName=read"});
    ArgumentsHelpProvider args(named);
    auto inner = std::make_shared<Task>(0, true);
    EXPECT_TRUE(DirectTask("read", inner).IsAvailable(args));
    auto unasked = std::make_shared<Task>();
    // A separate provider, because the first already holds the questions of the task above and the
    // count below must start from nothing.
    ArgumentsHelpProvider fresh(named);
    EXPECT_FALSE(DirectTask("write", unasked).IsAvailable(fresh));
    EXPECT_EQ(fresh.Help().size(), 1u);  // only "commandName": the inner task was not asked
    AsyncConsoleTask async(inner);
    // get() waits for the run to finish, so the count can be read after it.
    async.Execute().get();
    EXPECT_EQ(inner->runs, 1);

    const std::array<FormatArg, 2> values{FormatArg(3), FormatArg("COM1")};
    EXPECT_EQ(ExecutionError("{0} reads failed on {1}", values).ToString(), "3 reads failed on COM1");
    ExecutionException failure(std::make_exception_ptr(IOException("port gone")), "Read failed.");
    EXPECT_EQ(failure.ToString(), "Read failed. Exception: port gone\n");
}
