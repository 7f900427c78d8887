/*
 * Answers each time request with the system clock's current UTC reading.
 */
#include "core/services/DateTimeProvider.hpp"

namespace Varnok::Services {

DateTime DateTimeProvider::UtcNow() const { return DateTime::UtcNow(); }

}  // namespace Varnok::Services
