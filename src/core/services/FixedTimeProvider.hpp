#pragma once
#include "core/services/ITimeProvider.hpp"

namespace Varnok::Services {

// Reports whatever FixedTime holds at the moment of the call.
class FixedTimeProvider final : public ITimeProvider {
public:
    explicit FixedTimeProvider(DateTime fixedTime);

    DateTime UtcNow() const override;

    DateTime FixedTime;
};

}  // namespace Varnok::Services
