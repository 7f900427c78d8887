#pragma once
#include "core/services/ILog.hpp"

namespace Varnok::Services {

// The logger handed wherever an ILog is wanted and nothing should be written.
class NoLog final : public ILog {
public:
    void Write(Level level, std::string_view message, const std::exception* ex) override;
};

}  // namespace Varnok::Services
