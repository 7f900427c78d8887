#pragma once
// The rules a dependent setting carries for the front end: which lookup of the
// programming module to call when the value changes, and the one validation
// that keeps a display screen on. Every call builds new lists and maps, so a
// caller may change what it got.
#include <cstdint>
#include <vector>

#include "platform/model/Units.hpp"
#include "viewmodel/items/ProgrammableItemValue.hpp"

namespace Varnok::Ostrel::ViewModel {

class OnChange {
public:
    OnChange() = delete;

    // At least one display screen stays on; Rate of Flow is the one switched on.
    static std::vector<OnChangeRule> Screen();
    // The pulse-width limits follow the number of pulses.
    static std::vector<OnChangeRule> NumberOfPulses(Varnok::Pelagon::Model::MeterSize size);
    // Billing units, maximum measurement, number of pulses and pulse width
    // follow the unit of measure.
    static std::vector<OnChangeRule> VolumeUnits(std::int32_t size);
};

}  // namespace Varnok::Ostrel::ViewModel
