#pragma once
// A source of "now" that services take in place of the system clock, so that
// time can be frozen or run faster in simulations and tests.
#include "core/DateTime.hpp"

namespace Varnok::Services {

class ITimeProvider {
public:
    virtual ~ITimeProvider() = default;
    virtual DateTime UtcNow() const = 0;
};

}  // namespace Varnok::Services
