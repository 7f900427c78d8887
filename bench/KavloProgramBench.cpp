// The eight writers of the program packet, and the frame they fill, for the
// simulated Kavlo G2 meter's programming screen saved as it was read, against
// the meter's previous values.
#ifdef OSTREL_BENCH_SIMULATORS
#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/model/FlowRateModel.hpp"
#include "platform/model/FlowTotalizerModel.hpp"
#include "platform/model/MeterAttributesModel.hpp"
#include "platform/model/QuorinFunctionalTypeModel.hpp"
#include "platform/model/QuorinProcessVariablesModel.hpp"
#include "platform/model/SecurityLockModels.hpp"
#include "platform/model/TemperaturePressureModels.hpp"
#include "platform/model/ThreeWireModels.hpp"
#include "programming/AlarmDriverModels.hpp"
#include "programming/FirmwareModel.hpp"
#include "programming/OutputModels.hpp"
#include "programming/model/KavloProgrammingModel.hpp"
#include "programming/model/PulseOutputConfigurationModel.hpp"
#include "sim/platform/KeyModelPackets.hpp"
#include "sim/platform/PelagonDevices.hpp"

namespace {

using namespace Varnok::Ostrel::Domain::Model::Pelagon;
using namespace Varnok::Ostrel::Domain::Model::Pelagon::Data;
using namespace Varnok::Pelagon;
using namespace Varnok::Pelagon::Model;
using Varnok::Ostrel::ViewModel::AlarmWithDurationData;
using K = KavloProgrammingModel;

// The meter's previous values as the programming command reads them, from one reply.
struct Meter {
    // Owns the models; ReadMeter fills them from Packet before returning.
    FirmwareModel Previous;
    // Kept beside the decoded models because three of the writers take the reply itself as well as
    // the previous values.
    std::shared_ptr<PelagonPacket> Packet;
};

// Packs the simulated meter's key table into one reply, lets each previous-value model process it,
// then applies the lock state to the whole set. The set has to include a SecurityLockedKeysModel,
// as the result of looking it up is dereferenced.
Meter ReadMeter() {
    Meter meter;
    meter.Packet = Varnok::Testing::ReceivedPacket([](PelagonPacketBuilder& builder) {
        // Each writer lambda holds its own copy of the value, so it does not depend on the loop
        // variable when the builder runs it. The length is passed separately and must match the
        // bytes written.
        for (const auto& [key, value] : Varnok::Testing::KavloG2MeterKeys())
            builder.Parameters.Add(
                key, [value](Varnok::IO::StreamBase& s) { s.Write(value); }, static_cast<uint16_t>(value.size()));
    });
    meter.Previous = KavloProgrammingModel::PreviousValuesModel();
    // Plain pointers for the lock step only; meter.Previous keeps ownership.
    std::vector<PelagonData*> models;
    for (const auto& model : meter.Previous) {
        model->Process(meter.Packet);
        models.push_back(model.get());
    }
    // Has to follow the loop: the locked keys come from a model that is itself filled by Process,
    // and the list must hold all models before the locks are applied.
    PelagonData::ApplyLockState(models, meter.Previous.Get<SecurityLockedKeysModel>()->LockedKeys);
    return meter;
}

// The screen the meter shows, sent back unchanged.
std::unique_ptr<K> SavedScreen() {
    auto model = std::make_unique<K>();
    model->ProductCode = std::make_shared<ProductCodeModel>(uint32_t{0x0700});
    model->IsMid = true;
    for (const std::uint8_t id : {5, 25, 8, 9, 10, 11, 14, 27}) {
        // Works on a copy, so that Enabled is set on a new Screen and not on the object the model
        // held under this id until now. The id must already have a screen, since the pointer is
        // dereferenced.
        auto screen = std::make_shared<Screen>(*model->Screens[id]);
        screen->Enabled = true;
        model->Screens.Set(id, screen);
    }
    model->CarriesScreens = true;
    // Both arrays are indexed by alarm number and must keep ten elements to match the loop. Alarm
    // 4 is enabled with 3600, for example, while alarms 6 and 9 are disabled but still carry 600
    // and 300.
    const bool enabled[] = {true, true, true, true, true, true, false, true, true, false};
    const std::uint32_t clear[] = {0, 900, 0, 0, 3600, 0, 600, 7200, 1800, 300};
    for (std::uint8_t alarm = 0; alarm < 10; ++alarm)
        model->Alarms.Set(alarm,
                          AlarmWithDurationData(K::AlarmValueNames().at(alarm), enabled[alarm], alarm, clear[alarm]));
    model->TemperatureAlarmEnabled = true;
    model->TemperatureThresholdLow = 2.0;
    model->TemperatureThresholdLow_unit = 0;
    model->TemperatureThresholdHigh = 45.5;
    model->TemperatureThresholdHigh_unit = 0;
    model->PressureAlarmEnabled = true;
    // The pressure limits are stored as key models under their core keys, unlike the temperature
    // limits, which are plain fields with a unit beside them.
    model->PelagonValues.Set(PelagonCoreKey::LowPressureAlarmLimit,
                             std::make_shared<PressureThresholdLowModel>(uint16_t{0}, 1.5f));
    model->PelagonValues.Set(PelagonCoreKey::HighPressureAlarmLimit,
                             std::make_shared<PressureThresholdHighModel>(uint16_t{0}, 10.0f));
    // One empty object serves as the item argument of every handler below; the settings here
    // consist of the number alone.
    const auto item = nlohmann::ordered_json::object();
    for (const auto& [name, value] :
         std::vector<std::pair<std::string_view, std::int32_t>>{{K::UnitOfMeasure_name, 4},
                                                                {K::BillingUnit_name, 3},
                                                                {K::DigitsFromEncoder_name, 6},
                                                                {K::DigitsFromEncoderDual_name, 8},
                                                                {K::RateOfFlowUnit_name, 4},
                                                                {K::RateOfFlowTime_name, 1},
                                                                {K::TemperatureUnit_name, 0},
                                                                {K::PressureUnit_name, 0}}) {
        // Goes through the model's own table of JSON handlers, so a value reaches the model by the
        // handler registered for its name. The name is then recorded as carried, which the handler
        // call is not relied on to do.
        K::EncoderJsonToModel()[std::string(name)](value, item, *model);
        model->CarriedEncoderSettings.emplace(name);
    }
    return model;
}

// Reads the meter and fills the screen once, outside the timing. Each pass then runs the eight
// writers into one builder and builds the frame, so the result covers both the writers and the
// framing.
void KavloProgram_EightWriters(benchmark::State& state) {
    const auto meter = ReadMeter();
    const auto model = SavedScreen();
    std::size_t entries = 0;
    for (auto _ : state) {
        // A new builder per pass keeps entries from piling up, which would make later passes
        // slower and the counter wrong.
        PelagonPacketBuilder builder;
        model->ProgramScreens(builder, meter.Previous, meter.Packet);
        model->ProgramAlarmConfiguration(builder, meter.Previous, meter.Packet);
        model->ProgramEncoder(builder, meter.Previous, meter.Packet);
        model->ProgramTemperatureUnit(builder, meter.Previous);
        model->ProgramPressureUnit(builder, meter.Previous);
        model->ProgramMaxMeasurement(builder, meter.Previous);
        model->ProgramScaledPulseOutput(builder, meter.Previous);
        model->ProgramUnscaledPulseOutput(builder, meter.Previous);
        benchmark::DoNotOptimize(builder.Build());
        // Taken from the last pass; the count covers what all eight writers added together.
        entries = builder.Parameters.size();
    }
    state.counters["entries"] = static_cast<double>(entries);
}
BENCHMARK(KavloProgram_EightWriters)->Unit(benchmark::kMicrosecond);

}  // namespace
#endif
