#pragma once
// Tests that touch local time run in a zone of their choosing, whatever the
// machine's, and put the previous zone back afterwards.
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <optional>
#include <string>

namespace Varnok::Testing {

// A zone with summer time, so that tests see both offsets.
inline constexpr const char* CentralEuropeanTime = "CET-1CEST,M3.5.0,M10.5.0/3";

class ScopedTimeZone {
public:
    explicit ScopedTimeZone(const char* zone) {
        if (const char* old = std::getenv("TZ")) old_ = old;
        setenv("TZ", zone, 1);
        tzset();
    }
    ~ScopedTimeZone() {
        if (old_)
            setenv("TZ", old_->c_str(), 1);
        else
            unsetenv("TZ");
        tzset();
    }
    ScopedTimeZone(const ScopedTimeZone&) = delete;
    ScopedTimeZone& operator=(const ScopedTimeZone&) = delete;

private:
    std::optional<std::string> old_;
};

class CentralEuropeanTimeTest : public ::testing::Test {
private:
    ScopedTimeZone zone_{CentralEuropeanTime};
};

}  // namespace Varnok::Testing
