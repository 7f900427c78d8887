/*
 * Lists the styles that IProgressReporter's Style and SetStyle carry.
 */
#pragma once
#include <cstdint>

namespace Varnok::Services {

enum class ProgressStyle : std::int32_t {
    Blocks = 0,
    Continuous = 1,
    Marquee = 2,
};

}  // namespace Varnok::Services
