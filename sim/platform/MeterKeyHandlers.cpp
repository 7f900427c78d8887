/*
 * Registers one handler for each of four measurement keys, and each builds its reply from sub-keys
 * or a plain value when the key is asked for. The handlers hold their own copy of the values, so
 * changing the caller's struct afterwards does not change the answers; registering again with new
 * values is the way to do that.
 */
#include "sim/platform/MeterKeyHandlers.hpp"

#include "platform/protocol/PelagonKeys.hpp"
#include "platform/protocol/PelagonSubKeys.hpp"

namespace Varnok::Testing {

using namespace Pelagon;
using Reply = SimulatedPelagonDevice::Reply;

void AddMeterKeyHandlers(SimulatedPelagonDevice& device, const MeterKeyValues& v) {
    device.SetHandler(PelagonCoreKey::FlowTotalizer.Value(), [v](const PelagonParameter&, Reply& reply) {
        // Plain names, not a structured binding: clang 14 cannot capture one in a lambda.
        for (const auto& entry : {std::pair<uint8_t, uint32_t>{0, v.Forward}, {2, v.Net}}) {
            const uint8_t channel = entry.first;
            const uint32_t value = entry.second;
            // The fill refers to this iteration's channel and value, so it must not be kept beyond
            // the iteration.
            reply.Packet.Parameters.AddSubKey(PelagonCoreKey::FlowTotalizer.Value(), [&](PelagonSubKeyValueBuilder& s) {
                s.Add(FlowTotalizerSubKey::ChannelID, channel);
                s.Add(FlowTotalizerSubKey::ValueInteger32, value);
                s.Add(FlowTotalizerSubKey::Unit, v.Unit);
                // Sent as a raw byte: the default 0xFE is -2 when read as signed.
                s.Add(FlowTotalizerSubKey::IntegerResolution, v.ResolutionExponent);
            });
        }
    });
    device.SetHandler(PelagonCoreKey::FlowRate.Value(), [v](const PelagonParameter&, Reply& reply) {
        reply.Packet.Parameters.AddSubKey(PelagonCoreKey::FlowRate.Value(), [&](PelagonSubKeyValueBuilder& s) {
            s.Add(FlowRateSubKey::ChannelID, uint8_t{0});
            // Only the channel and unit are answered here, without a flow value.
            s.Add(FlowRateSubKey::Unit, v.FlowRateUnit);
        });
    });
    device.SetHandler(PelagonCoreKey::MeterAttributes.Value(), [v](const PelagonParameter&, Reply& reply) {
        reply.Packet.Parameters.AddSubKey(PelagonCoreKey::MeterAttributes.Value(), [&](PelagonSubKeyValueBuilder& s) {
            s.Add(MeterAttributesSubKey::Type, v.MeterType);
            s.Add(MeterAttributesSubKey::NominalSize, v.NominalSize);
        });
    });
    device.SetHandler(PelagonCoreKey::CurrentMeterReading.Value(), [v](const PelagonParameter&, Reply& reply) {
        reply.Packet.Parameters.Add(PelagonCoreKey::CurrentMeterReading, v.Reading);
    });
}

}  // namespace Varnok::Testing
