// The programming model's per-request state.
#include "programming/model/KavloProgrammingModel.hpp"

namespace Varnok::Ostrel::Domain::Model::Pelagon {

using Varnok::Pelagon::PelagonCoreKey;
using Varnok::Pelagon::Model::PressureThresholdHighModel;
using Varnok::Pelagon::Model::PressureThresholdLowModel;

// The value store gets a factory that returns null, so an absent key reads as a null pointer,
// which Stored passes on through its cast.
KavloProgrammingModel::KavloProgrammingModel()
    : PelagonValues([](const Varnok::Pelagon::PelagonKey&) { return PelagonDataPtr(); }) {
    for (const auto& screen : ScreenDefinitions()) Screens.Add(screen->Id, screen);
    isValid_ = true;
}

// For 0x4005 bit 14 sets the analog output, and low byte 5 sets both the scaled/unscaled and the
// encoder flag. The four flags are assigned anew, so a second call leaves nothing of the first.
void KavloProgrammingModel::SetFunctionalType(std::uint16_t functionalType) {
    const std::uint8_t low = functionalType & 0xFF;
    HasAnalogOutput = (functionalType & 0x4000) != 0;
    HasPressureSensor = (functionalType & 0x8000) != 0;
    HasScaledUnscaledOutput = low == 4 || low == 5;
    HasEncoderOutput = low == 1 || low == 2 || low == 3 || low == 5;
}

std::shared_ptr<PressureThresholdLowModel> KavloProgrammingModel::PressureThresholdLow() const {
    return Stored<PressureThresholdLowModel>(PelagonCoreKey::LowPressureAlarmLimit);
}

std::shared_ptr<PressureThresholdHighModel> KavloProgrammingModel::PressureThresholdHigh() const {
    return Stored<PressureThresholdHighModel>(PelagonCoreKey::HighPressureAlarmLimit);
}

}  // namespace Varnok::Ostrel::Domain::Model::Pelagon
