#pragma once
#include "core/services/ITimeProvider.hpp"

namespace Varnok::Services {

// The system's own UTC time.
class DateTimeProvider final : public ITimeProvider {
public:
    DateTime UtcNow() const override;
};

}  // namespace Varnok::Services
