#pragma once
// A wait that holds no thread: the continuation runs on the clock's timer
// once the time has passed. What it raises is logged, never lost silently.
#include <functional>

#include "core/services/Clock.hpp"
#include "core/services/ILog.hpp"

namespace Varnok::Ostrel::Modules {

void AfterDelay(Varnok::Services::IClock& clock, Varnok::Services::Milliseconds delay, Varnok::Services::ILog& log,
                std::function<void()> then);

}  // namespace Varnok::Ostrel::Modules
