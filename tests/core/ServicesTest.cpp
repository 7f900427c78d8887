/*
 * Checks logging, progress reporting and the time providers, mostly through their interfaces. Log
 * calls of every shape end in one write, which a recording log keeps and a local function turns
 * into lines to compare. Progress is tested on a plain store and then on a class that forwards to
 * such a store and adds a stop source. The scaled clocks read a fixed clock that the tests move by
 * hand, so results are exact tick counts and no test waits for real time.
 */
#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/DateTime.hpp"
#include "core/Exceptions.hpp"
#include "core/services/EmptyProgressReporter.hpp"
#include "core/services/FixedTimeProvider.hpp"
#include "core/services/ILog.hpp"
#include "core/services/NoLog.hpp"
#include "core/services/ScaledTimeProvider.hpp"
#include "support/core/RecordingLog.hpp"

using namespace Varnok;
using namespace Varnok::Services;

namespace {

// What each entry reached the one write with: level, text, attached error.
std::vector<std::string> Described(const Testing::RecordingLog& log) {
    // Gives one line per entry, such as "Error failed / port closed"; the part after the slash
    // appears only when an exception was attached.
    std::vector<std::string> lines;
    for (const auto& entry : log.Entries()) {
        // Indexed by the level's numeric value, so the order of the names has to follow the order
        // of the enumerators.
        static constexpr const char* names[] = {"Debug", "Error", "Info", "Warn"};
        std::string line = std::string(names[static_cast<int>(entry.Level)]) + " " + entry.Text;
        if (entry.Exception) line += " / " + *entry.Exception;
        lines.push_back(std::move(line));
    }
    return lines;
}

}  // namespace

TEST(LogTest, ConvenienceFormsReachTheOneWrite) {
    Testing::RecordingLog log;
    ILog& ilog = log;
    const std::runtime_error ex("port closed");
    const std::vector<FormatArg> list{1, "two"};

    ilog.Debug("plain {0}");  // no arguments: the text is not a format
    // A byte is formatted as a number, not as a character: 0xAB with X2 gives "AB".
    ilog.Debug("Writing {0:X2}", std::uint8_t{0xAB});
    ilog.Info("{0}-{1}", std::span<const FormatArg>(list));
    ilog.Warn("Retrying at index {0}", 3);
    ilog.Error("failed");
    // The same text as the line before, now with an exception. The exception is attached to the
    // entry and does not become part of the text.
    ilog.Error("failed", ex);
    // The exception goes between the format and its arguments, so 7 is argument 0.
    ilog.Error("failed at {0}", ex, 7);
    ilog.Error("{0} of {1}", 1, 2);
    // The span covers only the first of the two list items, and its length decides what the format
    // can see.
    ilog.Warn("{0}", std::span<const FormatArg>(list.data(), 1));
    // D3 asks for three digits and the minus sign is not one of them, hence "-005".
    ilog.Info("{0:D3}", -5);

    EXPECT_EQ(Described(log),
              (std::vector<std::string>{"Debug plain {0}", "Debug Writing AB", "Info 1-two", "Warn Retrying at index 3",
                                        "Error failed", "Error failed / port closed", "Error failed at 7 / port closed",
                                        "Error 1 of 2", "Warn 1", "Info -005"}));
}

// When formatting fails, the raw text is written with the arguments appended directly: "{9}" and 1
// give "{9}1". A logging call with a mistake in its format thus still leaves a usable line and
// does not disturb its caller.
TEST(LogTest, ABadFormatKeepsItsTextAndArgumentsRatherThanThrowing) {
    Testing::RecordingLog log;
    ILog& ilog = log;
    const std::runtime_error ex("x");
    ilog.Info("{9}", 1);  // a missing argument
    // With an empty span there is nothing to append, so the text stands alone.
    ilog.Debug("{bad", std::span<const FormatArg>{});
    ilog.Error("{0:Q}", ex, 1.5);  // a specifier the value cannot take
    ilog.Warn("{0:Q}", 1.5);
    // In the third entry the exception is still attached although the format failed.
    EXPECT_EQ(Described(log),
              (std::vector<std::string>{"Info {9}1", "Debug {bad", "Error {0:Q}1.5 / x", "Warn {0:Q}1.5"}));
}

// Passes if nothing throws: there is no output to look at, so broken formats, empty texts and a
// null argument only have to be accepted.
TEST(LogTest, NoLogAcceptsAnything) {
    NoLog log;
    const std::runtime_error ex("x");
    log.Debug("");
    log.Debug("{bad", std::span<const FormatArg>{});
    log.Info("{9}", 1);
    log.Warn("");
    log.Error("");
    log.Error("", ex);
    log.Error("{", ex, std::span<const FormatArg>{});
    log.Error("{0}", ex, nullptr);
    ILog& ilog = log;
    ilog.Error("{0:Q}", 1.5);
    // Calls the one write that the convenience forms lead to, with the exception given as a
    // pointer.
    ilog.Write(ILog::Level::Warn, "direct", &ex);
    SUCCEED();
}

TEST(ProgressReporterTest, StoresWhatItIsToldFromAFreshStart) {
    EmptyProgressReporter reporter;
    IProgressReporter& progress = reporter;
    EXPECT_FALSE(progress.Canceled());
    EXPECT_EQ(progress.Progress(), 0);
    EXPECT_EQ(progress.MaxProgress(), 0);
    // No text at all is distinct from an empty text, and a fresh reporter has none.
    EXPECT_EQ(progress.ProgressText(), std::nullopt);
    EXPECT_EQ(progress.Style(), ProgressStyle::Blocks);

    progress.SetProgress(5);
    // Reads the stored 5 back and stores 7; the setter replaces the value and adds nothing by
    // itself.
    progress.SetProgress(progress.Progress() + 2);
    progress.SetMaxProgress(96);
    progress.SetProgressText("Block 7");
    progress.SetStyle(ProgressStyle::Marquee);
    progress.SetCanceled(true);
    EXPECT_EQ(progress.Progress(), 7);
    EXPECT_EQ(progress.MaxProgress(), 96);
    EXPECT_EQ(progress.ProgressText(), "Block 7");
    EXPECT_EQ(progress.Style(), ProgressStyle::Marquee);
    EXPECT_TRUE(progress.Canceled());
    // The text can be taken away again, which returns it to the state of a fresh reporter.
    progress.SetProgressText(std::nullopt);
    EXPECT_EQ(progress.ProgressText(), std::nullopt);
}

namespace {

// What a host would give an operation: every contract of the reporters at once.
class HostReporter final : public ICancelableProgressReporterOf<int> {
public:
    // Either way of cancelling counts: the stored flag or a stop requested on the source. The
    // reverse does not hold, since SetCanceled sets only the flag and leaves the token
    // unsignalled.
    bool Canceled() const override { return inner.Canceled() || stop.stop_requested(); }
    void SetCanceled(bool value) override { inner.SetCanceled(value); }
    std::int32_t Progress() const override { return inner.Progress(); }
    void SetProgress(std::int32_t value) override { inner.SetProgress(value); }
    std::int32_t MaxProgress() const override { return inner.MaxProgress(); }
    void SetMaxProgress(std::int32_t value) override { inner.SetMaxProgress(value); }
    std::optional<std::string> ProgressText() const override { return inner.ProgressText(); }
    void SetProgressText(std::optional<std::string> value) override { inner.SetProgressText(std::move(value)); }
    ProgressStyle Style() const override { return inner.Style(); }
    void SetStyle(ProgressStyle value) override { inner.SetStyle(value); }
    void Report(const int& value) override { reported.push_back(value); }
    // The token shares its state with the source, so one handed out early still sees a later
    // request.
    std::stop_token CancellationToken() const override { return stop.get_token(); }
    void Dispose() override { disposed = true; }

    EmptyProgressReporter inner;
    std::stop_source stop;
    std::vector<int> reported;
    bool disposed = false;
};

}  // namespace

TEST(ProgressReporterTest, HostReportersAreProgressReportersWithValuesAndCancellation) {
    HostReporter host;
    // Three views of a single object: what is set through one interface is visible through the
    // others and on the host itself.
    IProgressReporter& progress = host;
    IProgress<int>& values = host;
    ICancelableProgressReporter& cancelable = host;
    progress.SetProgress(3);
    values.Report(42);
    EXPECT_EQ(host.Progress(), 3);
    EXPECT_EQ(host.reported, std::vector<int>{42});
    const std::stop_token token = cancelable.CancellationToken();
    EXPECT_FALSE(token.stop_requested());
    host.stop.request_stop();
    EXPECT_TRUE(token.stop_requested());
    // SetCanceled was never called; the answer comes from the stop source alone.
    EXPECT_TRUE(progress.Canceled());
    cancelable.Dispose();
    EXPECT_TRUE(host.disposed);
}

TEST(TimeProviderTest, FixedTimeReportsItsCurrentValue) {
    FixedTimeProvider fixed(DateTime(2024, 1, 1, 0, 0, 0, 0, DateTimeKind::Utc));
    // The provider holds a UTC value while the expected one is built without naming a kind, so
    // equality here rests on the time and not on the kind.
    EXPECT_EQ(fixed.UtcNow(), DateTime(2024, 1, 1));
    fixed.FixedTime = DateTime(2025, 6, 30, 12, 0, 0);
    EXPECT_EQ(fixed.UtcNow(), DateTime(2025, 6, 30, 12, 0, 0));
}

class ScaledTimeTest : public ::testing::Test {
protected:
    // Has to be declared before the clock below, which is initialised from it.
    const DateTime start = DateTime(2024, 5, 1, 8, 0, 0, 0, DateTimeKind::Utc);
    // Shared with the scaled providers a test builds, so moving this one clock moves the time for
    // them together.
    std::shared_ptr<FixedTimeProvider> base = std::make_shared<FixedTimeProvider>(start);

    // The scaled elapsed ticks after `ticks` base ticks.
    std::int64_t ScaledAfter(ScaledTimeProvider& scaled, std::int64_t ticks) {
        // Sets the base from the fixed start each time, so calls do not add up and may go in any
        // order. It relies on the provider having been created while the base stood at the start.
        base->FixedTime = start.AddTicks(ticks);
        return (scaled.UtcNow() - start).Ticks;
    }
};

TEST_F(ScaledTimeTest, RunsScaleTimesAsFastFromItsStart) {
    ScaledTimeProvider one(base, 1);
    ScaledTimeProvider sixty(base, 60);
    // A factor of zero is allowed and stops the clock at its start.
    ScaledTimeProvider frozen(base, 0);
    EXPECT_EQ(sixty.UtcNow(), start);
    base->FixedTime = start.AddSeconds(1);
    EXPECT_EQ(one.UtcNow(), start.AddSeconds(1));
    EXPECT_EQ(sixty.UtcNow(), start.AddSeconds(60));
    EXPECT_EQ(sixty.UtcNow().Kind(), DateTimeKind::Unspecified) << "built from a bare tick count";
    EXPECT_EQ(frozen.UtcNow(), start);

    // A new factor applies to the whole span since the start.
    sixty.SetScale(ScaledTimeProvider::Decimal::Parse("0.5"));
    // One second of base time at the new factor gives half a second. The minute already shown at
    // factor 60 is not kept, so changing the factor can make the time jump back.
    EXPECT_EQ(sixty.UtcNow(), start.AddSeconds(0.5));
    base->FixedTime = start.AddSeconds(-2);
    // A base that runs behind the start gives negative elapsed time: -2 s x 0.5 = -1 s.
    EXPECT_EQ(sixty.UtcNow(), start.AddSeconds(-1));
}

TEST_F(ScaledTimeTest, RoundsExactProductsToTheEvenTick) {
    using D = ScaledTimeProvider::Decimal;
    ScaledTimeProvider half(base, D::Parse("0.5"));
    ScaledTimeProvider third(base, D::Parse("0.3333333333333333333333333333"));
    // Halves go to the even neighbour: 0.5 gives 0, 1.5 gives 2 and 2.5 gives 2. Negative products
    // mirror this, so -1.5 gives -2 and -2.5 gives -2.
    EXPECT_EQ(ScaledAfter(half, 1), 0);
    EXPECT_EQ(ScaledAfter(half, 3), 2);
    EXPECT_EQ(ScaledAfter(half, 5), 2);
    EXPECT_EQ(ScaledAfter(half, -3), -2);
    EXPECT_EQ(ScaledAfter(half, -5), -2);
    // The product is 0.999..., just short of 1, so cutting off the decimals would give 0.
    EXPECT_EQ(ScaledAfter(third, 3), 1);
    // Nineteen digits are more than a double can hold exactly, so this fails if the product passes
    // through floating point.
    EXPECT_EQ(ScaledAfter(third, 1234567890123456789), 411522630041152263);
}

TEST(ScaledTimeWideTest, WideProductsAndLongDivisionsStayExact) {
    using D = ScaledTimeProvider::Decimal;
    // Starting at tick 0 makes the elapsed ticks equal to the base's tick count.
    auto base = std::make_shared<FixedTimeProvider>(DateTime(0));
    // 5 x 10^-19 held with 28 decimals: the tie survives a division by 10^28.
    ScaledTimeProvider tiny(base, D(5'000'000'000, 28));
    ScaledTimeProvider nearlyOne(base, D::Parse("0.9999999999999999999999999999"));
    ScaledTimeProvider two(base, 2);
    ScaledTimeProvider huge(base, D::Parse("79228162514264337593543950335"));
    base->FixedTime = DateTime(1'000'000'000'000'000'000);
    // 10^18 x 5 x 10^-19 = 0.5, an exact tie that goes to the even 0. Three times the base gives
    // 1.5, which goes to 2.
    EXPECT_EQ(tiny.UtcNow().Ticks(), 0);
    base->FixedTime = DateTime(3'000'000'000'000'000'000);
    EXPECT_EQ(tiny.UtcNow().Ticks(), 2);

    // Near 2^155 before the division.
    base->FixedTime = DateTime::MaxValue();
    // The factor falls short of 1 by 10^-28, which even over the longest span is far below half a
    // tick, so rounding restores the full value.
    EXPECT_EQ(nearlyOne.UtcNow().Ticks(), DateTime::MaxTicks);

    // Twice the largest tick count is no valid date, and the error is raised on reading the time,
    // not on creating the provider.
    EXPECT_THROW(two.UtcNow(), ArgumentOutOfRangeException);
    EXPECT_THROW(huge.UtcNow(), ArgumentOutOfRangeException);
}

TEST(ScaledTimeDecimalTest, TextAndLimits) {
    using D = ScaledTimeProvider::Decimal;
    // Parsing and printing keep the decimals as written, so "-0.50" does not shrink to "-0.5".
    for (const char* text : {"60", "0.5", "-0.50", "0.0000000000000000000000000001", "79228162514264337593543950335"})
        EXPECT_EQ(D::Parse(text).ToString(), text);
    // The second argument is the number of decimals: -125 with 2 of them is -1.25.
    EXPECT_EQ(D(-125, 2).ToString(), "-1.25");
    // A leading space, a plus sign and a point with no digits after it are accepted and vanish in
    // the output.
    EXPECT_EQ(D::Parse(" +1.").ToString(), "1");
    // Besides malformed text, this refuses a number one above the largest accepted in the loop
    // before, and one with 29 decimals where 28 still pass.
    for (const char* text :
         {"", " ", "-", "abc", "1.2.3", "1e3", "79228162514264337593543950336", "0.00000000000000000000000000001"})
        EXPECT_THROW(D::Parse(text), FormatException) << text;
    EXPECT_THROW(D(1, 29), ArgumentOutOfRangeException);
    EXPECT_THROW(ScaledTimeProvider(nullptr, 1), ArgumentNullException);
}
