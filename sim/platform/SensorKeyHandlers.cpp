/*
 * Sets up a device to answer as a meter with sensors. Readings, locks and meter ids come from
 * handlers, each with its own copy of the values, so a later change to the caller's struct does
 * not show. The two pressure limits go to the store instead, where a write changes what the next
 * read gives. A handler goes before the store: a later SetValue of its key does not change the
 * answer, and a write to it gets the same answer as a read, with no acknowledgement.
 */
#include "sim/platform/SensorKeyHandlers.hpp"

#include <cstring>

#include "platform/model/PelagonLocalKey.hpp"
#include "platform/protocol/PelagonKeys.hpp"
#include "platform/protocol/PelagonSubKeys.hpp"

namespace Varnok::Testing {

using namespace Pelagon;
using Reply = SimulatedPelagonDevice::Reply;

namespace {

// Little-endian, as the device's store serves raw values.
SimulatedPelagonDevice::Bytes Threshold(uint16_t unit, float value) {
    // The float's bits are copied with memcpy, which is defined where a pointer cast is not. Unit
    // 1 with 14.5 (0x41680000) gives 01 00 00 00 68 41.
    uint32_t bits = 0;
    static_assert(sizeof bits == sizeof value);
    std::memcpy(&bits, &value, sizeof bits);
    return {static_cast<uint8_t>(unit),      static_cast<uint8_t>(unit >> 8),  static_cast<uint8_t>(bits),
            static_cast<uint8_t>(bits >> 8), static_cast<uint8_t>(bits >> 16), static_cast<uint8_t>(bits >> 24)};
}

}  // namespace

void AddSensorKeyHandlers(SimulatedPelagonDevice& device, const SensorKeyValues& v) {
    // Both channels go into one reply as two entries of the same key, told apart by their channel:
    // 0 for the fluid, 1 for the ambient temperature.
    device.SetHandler(PelagonCoreKey::Temperature.Value(), [v](const PelagonParameter&, Reply& reply) {
        // Plain names, not a structured binding: clang 14 cannot capture one in a lambda.
        for (const auto& entry : {std::pair<uint8_t, float>{0, v.FluidTemperature}, {1, v.AmbientTemperature}}) {
            const uint8_t channel = entry.first;
            const float value = entry.second;
            reply.Packet.Parameters.AddSubKey(PelagonCoreKey::Temperature.Value(), [&](PelagonSubKeyValueBuilder& s) {
                s.Add(TemperatureSubKey::ChannelID, channel);
                // The writer holds its own copy of the value, so it does not depend on the loop's
                // locals whenever it is run.
                s.Add(TemperatureSubKey::ValueFloat32.Value(),
                      ValueWriter([value](IO::StreamBase& st) { st.WriteSingle(value); }));
                s.Add(TemperatureSubKey::Unit, v.TemperatureUnit);
            });
        }
    });
    device.SetHandler(PelagonCoreKey::Pressure.Value(), [v](const PelagonParameter&, Reply& reply) {
        reply.Packet.Parameters.AddSubKey(PelagonCoreKey::Pressure.Value(), [&](PelagonSubKeyValueBuilder& s) {
            s.Add(PressureSubKey::ChannelID, uint8_t{0});
            s.Add(PressureSubKey::ValueFloat32.Value(),
                  ValueWriter([p = v.Pressure](IO::StreamBase& st) { st.WriteSingle(p); }));
            s.Add(PressureSubKey::Unit, v.PressureUnit);
            s.Add(PressureSubKey::ErasePlotData, uint8_t{0});
        });
    });
    // The limits have a unit of their own, apart from the reading's. By default they are 14.5 and
    // 145 psi, about 1 and 10 bar, so the reading of 4.5 bar lies between them.
    device.SetValue(PelagonCoreKey::LowPressureAlarmLimit.Value(), Threshold(v.ThresholdUnit, v.LowPressureThreshold));
    device.SetValue(PelagonCoreKey::HighPressureAlarmLimit.Value(),
                    Threshold(v.ThresholdUnit, v.HighPressureThreshold));
    device.SetHandler(
        Model::PelagonLocalKey::QuorinProcessVariables.Value(), [v](const PelagonParameter&, Reply& reply) {
            using S = Model::QuorinProcessVariablesSubKey;
            reply.Packet.Parameters.AddSubKey(Model::PelagonLocalKey::QuorinProcessVariables.Value(),
                                              [&](PelagonSubKeyValueBuilder& s) {
                                                  s.Add(S::ChannelID, uint8_t{0});
                                                  s.Add(S::LegallyRelevantLockState, uint8_t{1});
                                                  s.Add(S::LegallyRelevantLatchState, v.LatchState);
                                                  s.Add(S::LegallyRelevantRuntimeEventCounter, v.EventCounter);
                                                  // Nominal and runtime CRC are sent from the same
                                                  // value, so a reader that compares the two finds
                                                  // them equal.
                                                  s.Add(S::LegallyRelevantNominal32bitCrcApplication, v.CrcApplication);
                                                  s.Add(S::LegallyRelevantRuntime32bitCrcApplication, v.CrcApplication);
                                              });
        });
    // Lists in the reply's own byte order.
    device.SetHandler(PelagonExtendedKey::SecurityLockedKeys.Value(), [v](const PelagonParameter&, Reply& reply) {
        reply.Packet.Parameters.Add(PelagonExtendedKey::SecurityLockedKeys.Value(),
                                    ValueWriter([keys = v.LockedKeys](IO::StreamBase& s) {
                                        // A zero key is sent like the others and does not end the
                                        // list: the three default keys take 6 bytes.
                                        for (const uint16_t key : keys) s.WriteUInt16(key);
                                    }));
    });
    device.SetHandler(PelagonExtendedKey::SecurityLockedTables.Value(), [v](const PelagonParameter&, Reply& reply) {
        reply.Packet.Parameters.Add(PelagonExtendedKey::SecurityLockedTables, v.LockedTables);
    });
    device.SetHandler(PelagonExtendedKey::MeterIdTable.Value(), [v](const PelagonParameter&, Reply& reply) {
        // The active index takes 2 bytes and each meter id 19 (1 + 1 + 16 + 1), so the two default
        // ids make a value of 40 bytes.
        reply.Packet.Parameters.Add(PelagonExtendedKey::MeterIdTable.Value(), ValueWriter([v](IO::StreamBase& s) {
                                        s.WriteInt16(v.ActiveIndex);
                                        for (const auto& id : v.MeterIds) {
                                            std::string serial = id.SerialNumber;
                                            // The resize pads a short serial and also cuts one
                                            // longer than 16 characters, which keeps each record
                                            // the same width.
                                            serial.resize(16, '\0');
                                            s.WriteByte(id.DialCount).WriteByte(id.MFieldSize);
                                            s.Write(std::vector<uint8_t>(serial.begin(), serial.end()));
                                            s.WriteByte(id.MeterTech);
                                        }
                                    }));
    });
}

}  // namespace Varnok::Testing
