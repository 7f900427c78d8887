/*
 * Sets up a simulated device to answer key requests from one set of values. A handler is
 * registered for each key and adds its answer to the reply packet, some as a plain value and some
 * as a group of sub-keys. The handlers hold their own copies, so changing the caller's values
 * later has no effect on the replies. Position, custom status and diagnostics are answered both
 * alone and inside the valve's group, from the same fields, so the two ways agree.
 */
#include "support/platform/ValveKeyHandlers.hpp"

#include "platform/protocol/PelagonKeys.hpp"
#include "platform/protocol/PelagonSubKeys.hpp"

namespace Varnok::Testing {

using namespace Pelagon;
using Reply = SimulatedPelagonDevice::Reply;

namespace {

// Captures by value, since the writer may run after this function has returned. The order is part
// of the format: the 32-bit seconds first, then the 16-bit strokes.
ValueWriter Diagnostics(int32_t seconds, uint16_t strokes) {
    return ValueWriter([=](IO::StreamBase& s) { s.WriteInt32(seconds).WriteUInt16(strokes); });
}

// For keys whose answer does not depend on the request: the handler ignores its parameter and adds
// the value it copied.
template <class T>
void AnswerWith(SimulatedPelagonDevice& device, const PelagonKey& key, T value) {
    device.SetHandler(key.Value(),
                      [key, value](const PelagonParameter&, Reply& reply) { reply.Packet.Parameters.Add(key, value); });
}

}  // namespace

void AddValveKeyHandlers(SimulatedPelagonDevice& device, const ValveKeyValues& v) {
    using NC = NetworkCarrierInformationSubKey;
    device.SetHandler(PelagonExtendedKey::NetworkCarrierInformation.Value(),
                      [v](const PelagonParameter&, Reply& reply) {
                          reply.Packet.Parameters.AddSubKey(PelagonExtendedKey::NetworkCarrierInformation.Value(),
                                                            [&](PelagonSubKeyValueBuilder& s) {
                                                                s.Add(NC::Name, v.CarrierName);
                                                                s.Add(NC::Technology, v.Technology);
                                                                s.Add(NC::RSSI, v.Rssi);
                                                                s.Add(NC::CEModeLevel, v.CeModeLevel);
                                                                // The one value of this group that is fixed here and
                                                                // cannot be set through `v`.
                                                                s.Add(NC::PLMN, "310410");
                                                            });
                      });
    AnswerWith(device, PelagonCoreKey::OperatingMode, v.OperatingMode);
    AnswerWith(device, PelagonCoreKey::CalendarTime, v.CalendarTime);
    AnswerWith(device, PelagonExtendedKey::MeterReadInterval, v.ReadInterval);
    // The link type is asked for by its sub-key; other sub-keys get nothing.
    device.SetHandler(PelagonExtendedKey::MbusReport.Value(), [v](const PelagonParameter& request, Reply& reply) {
        // The sub-keys are read from the request's stream, so it is rewound first in case
        // something has already read from it. A request may carry no data at all, hence the check.
        if (request.Data) request.Data->SeekToBeginning();
        const auto asked = request.ExtractSubKeys();
        reply.Packet.Parameters.AddSubKey(PelagonExtendedKey::MbusReport.Value(), [&](PelagonSubKeyValueBuilder& s) {
            // A request that names no sub-key counts as asking for the link type. One that names
            // others alone still gets the MbusReport parameter added, but with no link type in it.
            // The builder refers to the local `asked`, so it has to run before this handler
            // returns.
            if (asked.empty() || asked.ContainsKey(MbusReportSubKey::LinkType.Value()))
                s.Add(MbusReportSubKey::LinkType, v.LinkType);
        });
    });
    device.SetHandler(PelagonExtendedKey::ValveReportedParameters.Value(), [v](const PelagonParameter&, Reply& reply) {
        reply.Packet.Parameters.AddSubKey(
            PelagonExtendedKey::ValveReportedParameters.Value(), [&](PelagonSubKeyValueBuilder& s) {
                s.Add(PelagonCoreKey::DeviceID, v.ValveSerialNumber);
                // One value made of three fields, so it is written by hand: the major byte, the
                // minor byte, then the 16-bit revision. A reader must take them in this order.
                s.Add(PelagonCoreKey::FirmwareVersion.Value(), ValueWriter([&](IO::StreamBase& st) {
                          st.WriteByte(v.FirmwareMajor).WriteByte(v.FirmwareMinor);
                          st.WriteUInt16(v.FirmwareRevision);
                      }));
                s.Add(PelagonCoreKey::ValvePositionPercentage, v.Position);
                // Taken from ValveOperatingMode, a field apart from the OperatingMode answered
                // under the same key outside this group, so a test can let the two differ.
                s.Add(PelagonCoreKey::OperatingMode, v.ValveOperatingMode);
                s.Add(PelagonCoreKey::CustomStatus, v.CustomStatus);
                s.Add(PelagonCoreKey::ValveDiagnostics.Value(), Diagnostics(v.SecondsSinceMovement, v.StrokeCount));
            });
    });
    device.SetHandler(PelagonCoreKey::ValveDiagnostics.Value(), [v](const PelagonParameter&, Reply& reply) {
        // Built by the same helper as the sub-key above, which keeps the two layouts alike.
        reply.Packet.Parameters.Add(PelagonCoreKey::ValveDiagnostics.Value(),
                                    Diagnostics(v.SecondsSinceMovement, v.StrokeCount));
    });
    AnswerWith(device, PelagonCoreKey::ValvePositionPercentage, v.Position);
    AnswerWith(device, PelagonCoreKey::CustomStatus, v.CustomStatus);
    AnswerWith(device, PelagonExtendedKey::ValveHostStatus, v.HostStatus);
}

}  // namespace Varnok::Testing
