#pragma once
// What an electronic meter's read shows once its main set is mapped: its
// pressure, flow units, encoder outputs, temperatures, mode and size, the
// actions its mode, locks and alarms allow, a warning for a billing unit its
// size does not allow, and its device text.
#include <string>

#include "domain/mapping/PelagonParameterMapper.hpp"

namespace Varnok::Ostrel::Mapping {

class MeterReadFinalizer {
public:
    MeterReadFinalizer() = delete;

    // Every model may be missing. A reply without the locked keys counts as
    // nothing locked.
    static void Finalize(IReadResponse& response);

    // The decimal digits of a visual reading, in order (its markup has none).
    static std::string Digits(const std::string& visualReading);
};

}  // namespace Varnok::Ostrel::Mapping
