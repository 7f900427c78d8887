/*
 * Returns a stored time that stands still until FixedTime is assigned anew.
 */
#include "core/services/FixedTimeProvider.hpp"

namespace Varnok::Services {

FixedTimeProvider::FixedTimeProvider(DateTime fixedTime) : FixedTime(fixedTime) {}

DateTime FixedTimeProvider::UtcNow() const { return FixedTime; }

}  // namespace Varnok::Services
