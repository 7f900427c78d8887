// The output items of an electronic meter's programming screen, and its
// read parameters, built from the key models of one decoded reply.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>

#include "platform/model/FlowTotalizerModel.hpp"
#include "platform/model/MeterAttributesModel.hpp"
#include "platform/model/QuorinFunctionalTypeModel.hpp"
#include "platform/protocol/PelagonFramingPacket.hpp"
#include "platform/protocol/PelagonKeys.hpp"
#include "platform/protocol/PelagonPacket.hpp"
#include "platform/protocol/PelagonPacketBuilder.hpp"
#include "platform/protocol/PelagonSubKeys.hpp"
#include "programming/OutputModels.hpp"
#include "programming/model/PulseOutputConfigurationModel.hpp"
#include "programming/view/MeterView.hpp"

namespace {

using namespace Varnok::Pelagon;
using namespace Varnok::Pelagon::Model;
using Varnok::Ostrel::Domain::Model::Pelagon::Data::AnalogOutputScalingMaximumMeasurementModel;
using Varnok::Ostrel::Domain::Model::Pelagon::Data::PulseOutputConfigurationModel;
using Varnok::Ostrel::Domain::View::MeterView;

// Times two views made from the same decoded meter models: the programmable items and the device
// parameters. A reply is put together with the packet builder, parsed back into a packet and
// handed to each model, so the views work on values that have been through the protocol encoding.
// This happens once per benchmark, before the timed loop, and only the view call is measured.
ValueWriter Single(float value) {
    return [value](Varnok::IO::StreamBase& s) { s.WriteSingle(value); };
}

// A 5/8" meter in US gallons with a 4-20 mA output and a scaled and an unscaled pulse channel.
MeterView::Data DecodedMeter() {
    PelagonPacketBuilder builder;
    builder.ResponseCode = PelagonResponseCode::OK;
    builder.Parameters.Add(PelagonExtendedKey::QuorinFunctionalType, uint16_t{0x4004});
    builder.Parameters.AddSubKey(PelagonCoreKey::MeterAttributes.Value(), [](PelagonSubKeyValueBuilder& s) {
        s.Add(MeterAttributesSubKey::Type, uint16_t{2});
        s.Add(MeterAttributesSubKey::NominalSize, uint16_t{4});
    });
    builder.Parameters.AddSubKey(PelagonCoreKey::FlowTotalizer.Value(), [](PelagonSubKeyValueBuilder& s) {
        s.Add(FlowTotalizerSubKey::ChannelID, uint8_t{2});
        s.Add(FlowTotalizerSubKey::Unit, uint8_t{4});
    });
    // Adds two entries under the same key, one per pulse channel. The first number serves as both
    // channel ID and functional type: 5 goes with a weight of 0.02 and 2 with a weight of 0.1,
    // while the on time is 0.05 for both.
    for (const auto& [type, weight] : {std::pair<uint8_t, float>{5, 0.02f}, {2, 0.1f}}) {
        builder.Parameters.AddSubKey(PulseOutputConfigurationModel::Key.Value(), [&](PelagonSubKeyValueBuilder& s) {
            s.Add(PulseOutputConfigurationSubKey::ChannelID, type);
            s.Add(PulseOutputConfigurationSubKey::OutputFunctionalType, type);
            s.Add(PulseOutputConfigurationSubKey::PulseWidthOnTime.Value(), Single(0.05f));
            s.Add(PulseOutputConfigurationSubKey::PulseWeight.Value(), Single(weight));
        });
    }
    // The order of the two writes is the layout of the value: the 16-bit number first, then the
    // float.
    builder.Parameters.Add(PelagonExtendedKey::AnalogOutputScalingMaximumMeasurement.Value(),
                           [](Varnok::IO::StreamBase& s) { s.WriteUInt16(1).WriteSingle(0.0018927f); });
    // Builds the bytes and parses them again, so the models receive a packet as they would from a
    // received reply. It is shared because every model processes the same one.
    const auto reply = std::make_shared<PelagonPacket>(PelagonFramingPacket::Create(builder.Build()));

    // One model for each of the five keys added above. They hold nothing from the reply until
    // Process has run, so a key added to the reply needs its model here as well to reach the
    // views.
    MeterView::Data models{std::make_shared<QuorinFunctionalTypeModel>(), std::make_shared<MeterAttributesModel>(),
                           std::make_shared<FlowTotalizerModel>(), std::make_shared<PulseOutputConfigurationModel>(),
                           std::make_shared<AnalogOutputScalingMaximumMeasurementModel>()};
    for (const auto& model : models) model->Process(reply);
    return models;
}

void BM_MeterViewProgrammableItems(benchmark::State& state) {
    const auto models = DecodedMeter();
    for (auto _ : state) {
        auto items = MeterView::ProgrammableItems(models);
        benchmark::DoNotOptimize(items);
    }
    // Calls the view once more, after the loop, because the items of a pass do not outlive its
    // body; this call is not timed.
    state.counters["items"] = static_cast<double>(MeterView::ProgrammableItems(models).size());
}
BENCHMARK(BM_MeterViewProgrammableItems)->Unit(benchmark::kMicrosecond);

void BM_MeterViewReadParameters(benchmark::State& state) {
    const auto models = DecodedMeter();
    for (auto _ : state) {
        auto parameters = MeterView::ToDeviceParameters(models);
        benchmark::DoNotOptimize(parameters);
    }
    // Counted by a separate untimed call, as for the programmable items.
    state.counters["parameters"] = static_cast<double>(MeterView::ToDeviceParameters(models).size());
}
BENCHMARK(BM_MeterViewReadParameters)->Unit(benchmark::kMicrosecond);

}  // namespace
