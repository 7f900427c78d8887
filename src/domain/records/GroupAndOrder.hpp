#pragma once
// The two ordering vocabularies of read results: a member's value is the
// sort order, its description the group heading or the action's key.
#include <array>
#include <cstdint>

#include "core/EnumAttributes.hpp"

namespace Varnok::Ostrel::Model {

// clang-format off
VARNOK_DESCRIBED_ENUM(GroupAndOrder, std::int32_t,
    (Actions, 100, "Actions"),
    (Kavlo, 200, "Kavlo"),
    (DrisselLCD, 300, "Drissel-LCD"),
    (Screens, 400, "Screens"),
    (Encoder, 500, "Encoder"),
    (Drissel, 600, "Drissel"),
    (Meter420, 700, "4\u201320mA"),
    (MeterScaled, 800, "Scaled Output"),
    (MeterUnscaled, 900, "Unscaled Output"),
    (Alarms, 1000, "Alarms"),
    (Endpoint, 1100, "Endpoint"),
    (Radio, 1200, "Radio"),
    (Register, 1300, "Register"),
    (Valve, 1400, "Valve"),
    (ValveMovement, 1500, "Select-New-Position"),
    (Meter, 1600, "Meter"));
// clang-format on

// clang-format off
VARNOK_DESCRIBED_ENUM(ActionNameAndOrder, std::int32_t,
    (DeviceRead, 100, "Device.Action.Read-Device"),
    (ProgramDevice, 200, "Endpoint.Action.Program-Device"),
    (DataLogDownload, 300, "Endpoint.Action.Extract-Data"),
    (DataLogDownloadRange, 400, "Endpoint.Action.Datalog-Download-Range"),
    (DataLogUpload, 500, "Endpoint.Action.Datalog-Upload"),
    (EndpointActivate, 600, "Endpoint.Action.Activate"),
    (KavloG2Activate, 700, "KavloG2.Action.Activate"),
    (EndpointHibernate, 800, "Endpoint.Action.Storage-Mode"),
    (EndpointStorage, 900, "Endpoint.Action.Storage"),
    (EndpointStart, 1000, "Endpoint.Action.Start"),
    (EndpointPause, 1100, "Endpoint.Action.Pause"),
    (EndpointStop, 1200, "Endpoint.Action.Stop"),
    (EndpointTestMode, 1300, "Endpoint.Action.Test-Mode"),
    (KavloG2ZeroTotalizer, 1400, "KavloG2.Action.Zero-Totalizer"),
    (ClearAlarms, 1500, "Device.Action.Clear-Alarms"),
    (ValveOpen, 1600, "Valve.Action.Open"),
    (ValvePartial, 1700, "Valve.Action.Partial"),
    (ValveRestrict, 1800, "Valve.Action.Restrict"),
    (ValveRehome, 1900, "Valve.Action.Re\u2013Home"),
    (ValveTest, 2000, "Valve.Action.Test"),
    (EndpointForceRead, 2100, "Endpoint.Action.Force-Read"),
    (EndpointClockSync, 2200, "Endpoint.Action.Clock-Sync"),
    (DeviceReset, 2300, "Device.Action.Device-Reset"),
    (EndpointForceRf, 2400, "Endpoint.Action.Force-RF"),
    (EndpointVorHighPower, 2500, "Endpoint.Action.High-Power"),
    (SetProgramData, 2600, "Endpoint.Action.Save"),
    (ClearAlarmsSave, 2700, "Device.Action.Save"),
    (IrDeviceUpdate, 2800, "IrDevice.Action.Update"),
    (QuickRead, 2900, "Device.Action.Quick-Read"));
// clang-format on

}  // namespace Varnok::Ostrel::Model
