/*
 * Drives Retry and TryRetryable with scripted outcomes instead of a device. A string of letters is
 * the script: Attempt turns the letter for the current try into a result, an empty result or a
 * thrown failure, and the tests compare how the retry ended and how many letters it used up. The
 * second test also passes a check that runs ahead of the tries and can stop them.
 */
#include "commands/base/Retry.hpp"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "core/Exceptions.hpp"
#include "errors/ForwardErrorException.hpp"

using namespace Varnok;
using namespace Varnok::Ostrel::Commands;

namespace {

// One letter a try: 'y' gives a result, 'n' none, 't' a time-out, 'p' a port
// that has gone away, 'c' a coded error.
bool Attempt(char outcome) {
    switch (outcome) {
        case 'y': return true;
        case 't': throw TimeoutException("silent");
        case 'p': throw IOException("port gone");
        case 'c': throw Ostrel::Domain::Communication::ForwardErrorException(Ostrel::Model::CodedError{});
        default: return false;
    }
}

// What Retry ended with: "result", "none" or the kind of failure that left.
std::string Ending(Failures failures, std::string_view outcomes, int& tries) {
    tries = 0;
    try {
        // The count goes up before Attempt can throw, so a failed try is counted too. A try beyond
        // the script makes at() throw std::out_of_range, which no handler here catches, so one try
        // too many fails the test.
        const bool result = Retry(failures, [&] { return Attempt(outcomes.at(tries++)); });
        return result ? "result" : "none";
    } catch (const TimeoutException&) {
        return "time-out";
    } catch (const IOException&) {
        return "port";
    } catch (const Ostrel::Domain::Communication::ForwardErrorException&) {
        return "coded";
    }
}

TEST(Retry, EachKindOfFailureLetsTheNextTryFollowOrLeaves) {
    struct Case {
        Failures Kind;
        std::string_view Outcomes;
        int Tries;
        std::string_view Ending;
    };
    // An empty result leads to another try under every kind, up to five. The kinds differ in what
    // a failure does: "ttttt" under Retryable ends as "none", while "nnnnt" under AllButLast lets
    // the fifth try's time-out leave.
    const Case cases[] = {
        {Failures::Leave, "nny", 3, "result"},
        {Failures::Leave, "nt", 2, "time-out"},
        {Failures::Leave, "nnnnn", 5, "none"},
        {Failures::Retryable, "tny", 3, "result"},
        {Failures::Retryable, "ttttt", 5, "none"},
        {Failures::Retryable, "tp", 2, "port"},
        {Failures::Retryable, "c", 1, "coded"},
        {Failures::AllButLast, "tpcny", 5, "result"},
        {Failures::AllButLast, "nnnnt", 5, "time-out"},
        {Failures::AllButLast, "nnnnn", 5, "none"},
        {Failures::All, "tpcnt", 5, "none"},
        {Failures::All, "py", 2, "result"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.Outcomes));
        int tries = 0;
        EXPECT_EQ(Ending(c.Kind, c.Outcomes, tries), c.Ending);
        EXPECT_EQ(tries, c.Tries);
    }
}

// The caller's own stop, asked before each try: what it throws leaves at once,
// though the same failure from a try would let the next one follow.
TEST(Retry, TheCheckBeforeEachTryEndsTheRetryWithWhatItThrows) {
    struct Case {
        Failures Kind;
        std::string_view Outcomes;
        int StopAt;  // the check that throws a coded error; 0: none
        int Checks, Tries;
        std::string_view Ending;
    };
    // In the "cc" row both coded errors are swallowed by Failures::All, then the third check
    // throws: three checks, two tries. In the last row the first check throws, so the empty script
    // is never read.
    const Case cases[] = {
        {Failures::All, "nnnnn", 0, 5, 5, "none"}, {Failures::AllButLast, "tny", 0, 3, 3, "result"},
        {Failures::All, "cc", 3, 3, 2, "coded"},   {Failures::AllButLast, "t", 2, 2, 1, "coded"},
        {Failures::Leave, "", 1, 1, 0, "coded"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.Outcomes));
        int tries = 0;
        int checks = 0;
        std::string ending;
        try {
            const bool result = Retry(
                c.Kind, [&] { return Attempt(c.Outcomes.at(tries++)); }, Retries,
                [&] {
                    // Counting up before comparing makes the first check number 1, so a StopAt of
                    // 0 never matches.
                    if (++checks == c.StopAt)
                        throw Ostrel::Domain::Communication::ForwardErrorException(Ostrel::Model::CodedError{});
                });
            ending = result ? "result" : "none";
        } catch (const TimeoutException&) {
            ending = "time-out";
        } catch (const Ostrel::Domain::Communication::ForwardErrorException&) {
            ending = "coded";
        }
        EXPECT_EQ(ending, c.Ending);
        EXPECT_EQ(checks, c.Checks);
        EXPECT_EQ(tries, c.Tries);
    }
}

TEST(TryRetryable, GivesBackSilenceAndLetsAGonePortThrough) {
    // A null return means the call completed; a time-out comes back as a non-null value instead of
    // being thrown.
    EXPECT_EQ(TryRetryable([] {}), nullptr);
    EXPECT_NE(TryRetryable([] { Attempt('t'); }), nullptr);
    EXPECT_THROW(TryRetryable([] { Attempt('p'); }), IOException);
    EXPECT_THROW(TryRetryable([] { Attempt('c'); }), Ostrel::Domain::Communication::ForwardErrorException);
}

}  // namespace
