/*
 * Tests the base layer the rest of the program stands on: memory streams, text encodings, dates,
 * events and clocks. The stream, encoding and date tests concentrate on the edges of valid ranges
 * and on the exact error reported there. The system clock tests run real timer threads and use
 * promises to force a particular interleaving. The manual clock tests stay on one thread, where
 * moving the time forward runs the timers that fall due.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <ctime>
#include <future>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "core/DateTime.hpp"
#include "core/Event.hpp"
#include "core/Exceptions.hpp"
#include "core/io/MemoryStream.hpp"
#include "core/services/Clock.hpp"
#include "core/text/Encoding.hpp"
#include "support/core/ManualClock.hpp"
#include "support/core/PeerDeadline.hpp"
#include "support/core/TimeZone.hpp"

using namespace Varnok;

TEST(MemoryStreamTest, WritesPastEndZeroFillAndReadsStopAtEnd) {
    IO::MemoryStream s;
    // Seeking past the end does not lengthen the stream; the write at position 2 does, filling
    // bytes 0 and 1 with zero.
    s.Seek(2, IO::SeekOrigin::Begin);
    s.WriteByte(7);
    EXPECT_EQ(s.ToArray(), (std::vector<uint8_t>{0, 0, 7}));
    // The write left the position at 3, which is the end, so there is no byte to read.
    EXPECT_EQ(s.ReadByte(), -1);
    s.SetPosition(0);
    std::vector<uint8_t> buf(8);
    EXPECT_EQ(s.Read(buf, 0, 8), 3);
    // Offset 4 plus count 8 needs 12 bytes of an 8-byte buffer. That is refused, whereas asking
    // for more than the stream holds just returns a short count.
    EXPECT_THROW(s.Read(buf, 4, 8), ArgumentException);
    IO::MemoryStream ro(std::vector<uint8_t>{1}, false);
    EXPECT_THROW(ro.WriteByte(1), NotSupportedException);
    EXPECT_THROW(ro.SetLength(0), NotSupportedException);
    // The length is checked before the stream's writability, with the length message.
    for (const std::int64_t bad : {std::int64_t{-1}, std::int64_t{1} << 31}) {
        // Catching by hand lets the parameter name and message be checked; ADD_FAILURE covers the
        // case where nothing is thrown.
        try {
            ro.SetLength(bad);
            ADD_FAILURE() << bad;
        } catch (const ArgumentOutOfRangeException& e) {
            EXPECT_EQ(e.ParamName(), "value");
            EXPECT_STREQ(e.what(), "Stream length must be non-negative and less than 2^31 - 1 - origin.");
        }
    }
}

// Positions beyond 2^31 - 1 are refused where they would be set, so neither a
// seek overflows nor a later write tries to allocate up to such a position.
TEST(MemoryStreamTest, HugeOffsetsAndPositionsAreRefused) {
    constexpr std::int64_t max = std::numeric_limits<std::int32_t>::max();
    constexpr std::int64_t huge = std::numeric_limits<std::int64_t>::max();
    const char* lengthMessage = "Stream length must be non-negative and less than 2^31 - 1 - origin.";
    struct Case {
        std::int64_t start;
        std::int64_t offset;
        IO::SeekOrigin origin;
    };
    // The rows with huge and a nonzero start or length, 5 + huge and 3 + huge, would overflow 64
    // bits if simply added. The second row of three passes 2^31 - 1 by a little: max + 1, 1 + max
    // and 3 + max.
    const Case refused[] = {
        {0, huge, IO::SeekOrigin::Begin},    {5, huge, IO::SeekOrigin::Current}, {0, huge, IO::SeekOrigin::End},
        {0, max + 1, IO::SeekOrigin::Begin}, {1, max, IO::SeekOrigin::Current},  {0, max, IO::SeekOrigin::End},
    };
    for (const auto& c : refused) {
        IO::MemoryStream s(std::vector<uint8_t>{1, 2, 3});
        // Position 5 lies past the three bytes and is still allowed, as only the upper limit
        // matters here.
        s.SetPosition(c.start);
        try {
            s.Seek(c.offset, c.origin);
            ADD_FAILURE() << c.offset;
        } catch (const ArgumentOutOfRangeException& e) {
            EXPECT_EQ(e.ParamName(), "offset");
            EXPECT_STREQ(e.what(), lengthMessage);
        }
        EXPECT_EQ(s.Position(), c.start) << "a refused seek leaves the position";
    }
    IO::MemoryStream s;
    // The limit itself is a valid position, even on an empty stream.
    EXPECT_EQ(s.Seek(max, IO::SeekOrigin::Begin), max);
    EXPECT_THROW(s.Seek(std::numeric_limits<std::int64_t>::min(), IO::SeekOrigin::Current), IOException);
    // From max this lands on -1, one before the start. Seeking before the start is an IOException,
    // unlike seeking too far, which is an ArgumentOutOfRangeException.
    EXPECT_THROW(s.Seek(-max - 1, IO::SeekOrigin::Current), IOException);
    EXPECT_EQ(s.Position(), max);
    for (const std::int64_t bad : {max + 1, huge}) {
        try {
            s.SetPosition(bad);
            ADD_FAILURE() << bad;
        } catch (const ArgumentOutOfRangeException& e) {
            EXPECT_EQ(e.ParamName(), "value");
            EXPECT_STREQ(e.what(), lengthMessage);
        }
    }
    // At the largest position a write has no room and allocates nothing.
    s.SetPosition(max);
    EXPECT_THROW(s.WriteByte(1), IOException);
    EXPECT_THROW(s.Write(std::vector<uint8_t>{1, 2}), IOException);
    EXPECT_EQ(s.Length(), 0);
    // An empty write needs no room, so it succeeds even at the largest position and does not
    // extend the length up to it.
    s.Write(std::vector<uint8_t>{});
    EXPECT_EQ(s.Length(), 0);
}

TEST(EncodingTest, AsciiReplacesWhatItCannotCarry) {
    // The literal is split because B is a hex digit and would be taken into the \xA9 escape. The
    // two bytes of the accented letter become a single '?', so replacement goes by character, not
    // by byte.
    EXPECT_EQ(Text::Encoding::ASCII().GetBytes("A\xC3\xA9"
                                               "B"),
              (std::vector<uint8_t>{'A', '?', 'B'}));
    const std::vector<uint8_t> high{0x41, 0xE9};
    EXPECT_EQ(Text::Encoding::ASCII().GetString(high), "A?");
    // 0xE9 opens a three-byte sequence in UTF-8. With nothing after it, it is ill-formed and reads
    // as U+FFFD.
    EXPECT_EQ(Text::Encoding::UTF8().GetString(high), "A\xEF\xBF\xBD");
    EXPECT_EQ(Text::CharacterCount("a\xC3\xA9z"), 3u);
}

TEST(EncodingTest, IllFormedUtf8ReadsAsOneReplacementPerIllFormedPart) {
    // The UTF-8 bytes of U+FFFD, the replacement character.
    const std::string r = "\xEF\xBF\xBD";
    struct Case {
        std::vector<uint8_t> bytes;
        std::string text;
    };
    // A correct beginning of a sequence counts as one part however many bytes it has, so E2 82
    // gives one replacement. A byte that cannot follow ends the part: after E0 the next byte must
    // be at least A0, so E0 80 80 falls into three parts.
    const std::vector<Case> cases = {
        {{0x41, 0xE2, 0x82, 0x41}, "A" + r + "A"},  // a sequence cut short
        {{0xE2, 0x82}, r},                          // cut short by the end
        {{0xF0, 0x9F, 0x98}, r},
        {{0xC0, 0x80}, r + r},  // overlong
        {{0xE0, 0x80, 0x80}, r + r + r},
        {{0xED, 0xA0, 0x80}, r + r + r},            // a surrogate
        {{0xF4, 0x90, 0x80, 0x80}, r + r + r + r},  // above U+10FFFF
        {{0xF5, 0x80}, r + r},
        {{0x80, 0xBF}, r + r},                                                         // lone continuation bytes
        {{0xE2, 0x82, 0xAC, 0xF0, 0x9F, 0x98, 0x80}, "\xE2\x82\xAC\xF0\x9F\x98\x80"},  // well-formed
        {{0xEF, 0xBF, 0xBF, 0xF4, 0x8F, 0xBF, 0xBF}, "\xEF\xBF\xBF\xF4\x8F\xBF\xBF"},
    };
    for (const auto& c : cases) EXPECT_EQ(Text::Encoding::UTF8().GetString(c.bytes), c.text) << c.bytes.size();
    // Counting follows the same rule as decoding: A, one ill-formed part and B make 3.
    EXPECT_EQ(Text::CharacterCount("A\xE2\x82"
                                   "B"),
              3u);
    EXPECT_EQ(Text::Encoding::ASCII().GetBytes("A\xE2\x82"
                                               "B"),
              (std::vector<uint8_t>{'A', '?', 'B'}));
}

TEST(DateTimeTest, CalendarAndKinds) {
    DateTime d(2000, 1, 1, 0, 0, 0, 0, DateTimeKind::Utc);
    EXPECT_EQ(d.ToIsoString(), "2000-01-01T00:00:00.0000000Z");
    // 4294967295 is 2^32 - 1, the largest unsigned 32-bit number of seconds, and must not lose
    // precision or wrap on the way through double.
    const auto later = d.AddSeconds(4294967295.0);
    EXPECT_EQ(later.ToIsoString(), "2136-02-07T06:28:15.0000000Z");
    // The day is cut to the length of the target month: 31 March 2020 less one month is 29
    // February, as 2020 is a leap year.
    EXPECT_EQ(DateTime(2020, 3, 31).AddMonths(-1).Day(), 29);
    EXPECT_EQ(d.ToUniversalTime().Kind(), DateTimeKind::Utc);
    // No zone is set here, so the round trip has to hold in whatever zone the machine uses.
    EXPECT_EQ(d.ToLocalTime().ToUniversalTime(), d);
    EXPECT_THROW(DateTime(2021, 2, 29), ArgumentOutOfRangeException);
    EXPECT_EQ(DateTime().Year(), 1);
}

namespace {

using namespace std::chrono_literals;

using ZoneScope = Varnok::Testing::ScopedTimeZone;

}  // namespace

TEST(DateTimeTest, ConversionsBeyondTheRangeStopAtItsEnds) {
    {
        // In a POSIX zone string the sign counts hours west, so CET-1 is one hour ahead of UTC.
        // Converting the smallest value to UTC would go below zero ticks, and converting the
        // largest to local time would pass MaxTicks; both are held at the end while the kind still
        // changes.
        ZoneScope zone("CET-1CEST,M3.5.0,M10.5.0/3");
        const auto utc = DateTime::MinValue().ToUniversalTime();
        EXPECT_EQ(utc.Ticks(), 0);
        EXPECT_EQ(utc.Kind(), DateTimeKind::Utc);
        const auto local = DateTime::SpecifyKind(DateTime::MaxValue(), DateTimeKind::Utc).ToLocalTime();
        EXPECT_EQ(local.Ticks(), DateTime::MaxTicks);
        EXPECT_EQ(local.Kind(), DateTimeKind::Local);
    }
    {
        // West of UTC the offsets point the other way, so the opposite conversions hit the two
        // ends.
        ZoneScope zone("EST5EDT,M3.2.0,M11.1.0");
        EXPECT_EQ(DateTime::MaxValue().ToUniversalTime().Ticks(), DateTime::MaxTicks);
        EXPECT_EQ(DateTime::SpecifyKind(DateTime::MinValue(), DateTimeKind::Utc).ToLocalTime().Ticks(), 0);
    }
}

TEST(DateTimeTest, RepeatedAndSkippedLocalReadingsAreStandardTime) {
    struct Case {
        const char* zone;
        DateTime local;
        DateTime utc;
    };
    // Builds a value from calendar fields without a kind, for the local column as well as the UTC
    // one; the loop attaches the kinds.
    const auto Utc = [](int y, int mo, int d, int h, int mi) { return DateTime(y, mo, d, h, mi, 0, 0); };
    // Standard time decides the doubtful readings. In the first row 01:30 is read at UTC-5 and
    // gives 06:30, where daylight time would give 05:30. In the first CET row 02:30 is read at
    // UTC+1 and gives 01:30 instead of 00:30. The other rows sit clear of the change and use the
    // offset in force.
    const std::vector<Case> cases = {
        // West of UTC: 01:30 comes twice on the first Sunday of November, 02:30 never on the second of March.
        {"EST5EDT,M3.2.0,M11.1.0", Utc(2023, 11, 5, 1, 30), Utc(2023, 11, 5, 6, 30)},
        {"EST5EDT,M3.2.0,M11.1.0", Utc(2023, 3, 12, 2, 30), Utc(2023, 3, 12, 7, 30)},
        {"EST5EDT,M3.2.0,M11.1.0", Utc(2023, 11, 5, 0, 30), Utc(2023, 11, 5, 4, 30)},
        {"EST5EDT,M3.2.0,M11.1.0", Utc(2023, 11, 5, 2, 30), Utc(2023, 11, 5, 7, 30)},
        {"EST5EDT,M3.2.0,M11.1.0", Utc(2023, 7, 1, 12, 0), Utc(2023, 7, 1, 16, 0)},
        // East of UTC: 02:30 comes twice on the last Sunday of October, never on the last of March.
        {"CET-1CEST,M3.5.0,M10.5.0/3", Utc(2023, 10, 29, 2, 30), Utc(2023, 10, 29, 1, 30)},
        {"CET-1CEST,M3.5.0,M10.5.0/3", Utc(2023, 3, 26, 2, 30), Utc(2023, 3, 26, 1, 30)},
        {"CET-1CEST,M3.5.0,M10.5.0/3", Utc(2023, 7, 1, 12, 0), Utc(2023, 7, 1, 10, 0)},
    };
    for (const auto& c : cases) {
        ZoneScope zone(c.zone);
        // A value of unspecified kind is converted as if it were local, so both kinds must give
        // the same result.
        for (const auto kind : {DateTimeKind::Local, DateTimeKind::Unspecified}) {
            const auto utc = DateTime::SpecifyKind(c.local, kind).ToUniversalTime();
            // The text ends in Z for UTC values, so comparing it checks the kind along with the
            // time.
            EXPECT_EQ(utc.ToIsoString(), DateTime::SpecifyKind(c.utc, DateTimeKind::Utc).ToIsoString())
                << c.zone << " " << c.local.ToIsoString();
        }
    }
}

TEST(DateTimeTest, ArithmeticBeyondTheRangeFailsOnTheAddedValue) {
    // Turns the expected exception into "parameter: message", so one comparison covers both. Other
    // exception types pass through and fail the test.
    const auto failure = [](auto&& add) -> std::string {
        try {
            add();
        } catch (const ArgumentOutOfRangeException& e) {
            return e.ParamName() + ": " + e.what();
        }
        return "no failure";
    };
    const std::string unrepresentable = "value: The added or subtracted value results in an un-representable DateTime.";
    const std::string outOfRange = "value: Value to add was out of range.";
    EXPECT_EQ(failure([] { DateTime::MaxValue().AddTicks(1); }), unrepresentable);
    // MaxTicks plus the largest 64-bit value does not fit in 64 bits, so the range has to be
    // checked without relying on a wrapped sum.
    EXPECT_EQ(failure([] { DateTime::MaxValue().AddTicks(std::numeric_limits<std::int64_t>::max()); }),
              unrepresentable);
    EXPECT_EQ(failure([] { DateTime(5).AddTicks(std::numeric_limits<std::int64_t>::min()); }), unrepresentable);
    EXPECT_EQ(failure([] { DateTime().Add(TimeSpan{-1}); }), unrepresentable);
    // 1e300 seconds and NaN cannot be turned into ticks at all, which is reported differently from
    // a sum that leaves the date range.
    EXPECT_EQ(failure([] { DateTime().AddSeconds(1e300); }), outOfRange);
    EXPECT_EQ(failure([] { DateTime().AddSeconds(std::numeric_limits<double>::quiet_NaN()); }), outOfRange);
    EXPECT_EQ(failure([] { DateTime().AddMonths(std::numeric_limits<int>::max()); }),
              "months: Months value must be between +/-120000.");
    EXPECT_EQ(failure([] { DateTime().AddMonths(-120'001); }), "months: Months value must be between +/-120000.");
    EXPECT_EQ(failure([] { DateTime().AddYears(std::numeric_limits<int>::min()); }),
              "years: Years value must be between +/-10000.");
    // 10'000 years is within the limit for years and equals 120000 months, which is within the
    // limit for months. The failure comes from the resulting date, so it names months rather than
    // years.
    EXPECT_EQ(failure([] { DateTime().AddYears(10'000); }),
              "months: The added or subtracted value results in an un-representable DateTime.");
    // Year 1 is not a leap year, so 29 February becomes the 28th.
    EXPECT_EQ(DateTime(2000, 2, 29).AddYears(-1999).ToIsoString(), "0001-02-28T00:00:00.0000000");
    EXPECT_EQ(DateTime::MaxValue().AddTicks(-DateTime::MaxTicks).Ticks(), 0);
    EXPECT_EQ(DateTime().AddTicks(DateTime::MaxTicks), DateTime::MaxValue());
}

TEST(EventTest, HandlersMayRemoveThemselves) {
    Event<int> ev;
    int calls = 0;
    Event<int>::Token token = 0;
    // The handler captures token by reference because its value is known only once Add has
    // returned. It removes itself while the event is being raised, so the second raise finds no
    // handler and calls stays at 2.
    token = ev.Add([&](int v) {
        calls += v;
        ev.Remove(token);
    });
    ev(2);
    ev(2);
    EXPECT_EQ(calls, 2);
}

TEST(SystemClockTest, ATimerMayBeDestroyedFromItsOwnCallback) {
    auto& clock = Services::SystemClock::Instance();
    // The callback may start before StartTimer's result has been stored in timer. It waits for
    // this signal, so that its reset() really destroys the timer.
    std::promise<void> armed;
    std::shared_future<void> armedSignal = armed.get_future().share();
    std::promise<void> fired;
    // The callback ends up owning the single strong reference, so watch expires when the callback
    // itself has been destroyed.
    auto sentinel = std::make_shared<int>(0);
    std::weak_ptr<int> watch = sentinel;
    std::unique_ptr<Services::ITimer> timer;
    timer = clock.StartTimer(0ms, 0ms, [&, sentinel = std::move(sentinel)] {
        armedSignal.wait();
        // Destroys the timer on the thread running its callback, so destruction must not wait for
        // that callback to finish. The callback's captures must also survive, since fired is still
        // used on the next line.
        timer.reset();
        fired.set_value();
    });
    armed.set_value();
    ASSERT_EQ(fired.get_future().wait_for(Testing::PeerDeadline), std::future_status::ready);
    // The timer's thread outlives the timer; it ends once the callback has returned.
    const auto limit = std::chrono::steady_clock::now() + Testing::PeerDeadline;
    while (!watch.expired() && std::chrono::steady_clock::now() < limit) std::this_thread::yield();
    EXPECT_TRUE(watch.expired());
}

TEST(SystemClockTest, StopMayBeCalledFromSeveralThreadsAtOnce) {
    auto& clock = Services::SystemClock::Instance();
    std::promise<void> entered;
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    int calls = 0;
    // A period of 0 means the timer fires once; a second run would also make entered.set_value()
    // throw.
    auto timer = clock.StartTimer(0ms, 0ms, [&] {
        ++calls;
        entered.set_value();
        released.wait();
    });
    // The increment comes before entered is set, so once this wait returns the plain int calls can
    // be read here without a lock.
    entered.get_future().wait();
    std::vector<std::thread> stoppers;
    for (int i = 0; i < 4; ++i) stoppers.emplace_back([&] { timer->Stop(); });
    // Let the stoppers reach the wait for the running callback.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    // The callback has to be let go before the joins: the stoppers wait for it, and joining first
    // would hang.
    release.set_value();
    for (auto& t : stoppers) t.join();
    // Stopping a timer that has already stopped must return too, as must destroying it afterwards.
    timer->Stop();
    timer.reset();
    EXPECT_EQ(calls, 1);
}

TEST(ManualClockTest, SleepsAdvanceTimeAndFireTimersInOrder) {
    Testing::ManualClock clock{0};
    std::vector<int> fired;
    // Records the time seen inside the callback. It reads 100 and 200, so the clock stands at each
    // due time while a timer runs, not at the 250 where the sleep ends.
    auto periodic = clock.StartTimer(100ms, 100ms, [&] { fired.push_back(static_cast<int>(clock.NowMilliseconds())); });
    auto once = clock.StartTimer(150ms, 0ms, [&] { fired.push_back(-1); });
    clock.Sleep(250ms);
    EXPECT_EQ(fired, (std::vector<int>{100, -1, 200}));
    // The one-shot timer is already spent, so with the periodic one stopped another 1000 ms adds
    // nothing to the three entries.
    periodic->Stop();
    clock.Advance(1000);
    EXPECT_EQ(fired.size(), 3u);
    Services::Stopwatch sw = Services::Stopwatch::StartNew(clock);
    clock.Advance(42);
    EXPECT_EQ(sw.ElapsedMilliseconds(), 42);
}

TEST(ManualClockTest, UnsatisfiedWaitTakesItsWholeTimeoutAtOnce) {
    Testing::ManualClock clock{0};
    std::mutex m;
    std::condition_variable cv;
    std::unique_lock<std::mutex> lock(m);
    // No other thread exists to notify cv, so a real wait would block. The manual clock moves on
    // by the full 15000 ms and reports that the condition was not met.
    EXPECT_FALSE(clock.WaitFor(lock, cv, 15000ms, [] { return false; }));
    EXPECT_EQ(clock.NowMilliseconds(), 15000);
    // A condition that already holds costs no time, so the clock stays at 15000.
    EXPECT_TRUE(clock.WaitFor(lock, cv, 15000ms, [] { return true; }));
    EXPECT_EQ(clock.NowMilliseconds(), 15000);
}
