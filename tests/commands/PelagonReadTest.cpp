// The device read of newer-platform devices against the simulated ones: the
// whole answer of each, the requests in order, a code without read sets, a
// device that stops answering, and the read through the real serial channel.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "commands/CommandFixture.hpp"
#include "commands/read/IrForceReadCommand.hpp"
#include "commands/read/IrReadCommand.hpp"
#include "core/services/FixedTimeProvider.hpp"
#include "platform/protocol/PelagonKeys.hpp"
#include "sim/core/Pty.hpp"
#include "sim/platform/PelagonDevices.hpp"
#include "sim/platform/SimulatedPelagonDevice.hpp"
#include "support/core/Utc.hpp"
#include "transport/ConfiguredRawIRSerialCommunications.hpp"

namespace Varnok::Testing {
namespace {

using namespace Ostrel::Commands;
using Ostrel::ViewModel::JsonForm;
using Ostrel::ViewModel::ReadResponse;
using Ostrel::ViewModel::ResponseStatus;
using Pelagon::PelagonCoreKey;
using Pelagon::PelagonExtendedKey;

const char* const MeterReadJson =
    R"json({"Parameters":[{"Value":"K23051877","Units":null,"Name":"Kavlo.Parameter.Serial-Number","Group":"Kavlo","OrderName":0,"OrderGroup":200,"ValueType":"string","Tags":null,"Permission":null},{"Value":{"Enabled":true,"Duration":null,"HighLimit":null,"LowLimit":null,"Unit":null,"Decimals":null},"Name":"Meter.Parameter.Alarms.Empty-Pipe","Group":"Alarms","OrderName":0,"OrderGroup":1000,"ValueType":"alarm","Tags":null,"Permission":null},{"Value":{"Enabled":true,"Duration":900,"HighLimit":45.5,"LowLimit":2.0,"Unit":"Celsius","Decimals":1},"Name":"Meter.Parameter.Alarms.Temperature","Group":"Alarms","OrderName":0,"OrderGroup":1000,"ValueType":"alarm","Tags":null,"Permission":null},{"Value":{"Enabled":true,"Duration":null,"HighLimit":null,"LowLimit":null,"Unit":null,"Decimals":null},"Name":"Meter.Parameter.Alarms.End-Of-Life","Group":"Alarms","OrderName":0,"OrderGroup":1000,"ValueType":"alarm","Tags":null,"Permission":null},{"Value":{"Enabled":true,"Duration":null,"HighLimit":null,"LowLimit":null,"Unit":null,"Decimals":null},"Name":"Meter.Parameter.Alarms.No-Usage","Group":"Alarms","OrderName":0,"OrderGroup":1000,"ValueType":"alarm","Tags":null,"Permission":null},{"Value":{"Enabled":true,"Duration":3600,"HighLimit":null,"LowLimit":null,"Unit":null,"Decimals":null},"Name":"Meter.Parameter.Alarms.Reverse-Flow","Group":"Alarms","OrderName":0,"OrderGroup":1000,"ValueType":"alarm","Tags":null,"Permission":null},{"Value":{"Enabled":true,"Duration":null,"HighLimit":null,"LowLimit":null,"Unit":null,"Decimals":null},"Name":"Meter.Parameter.Alarms.Suspected-Leak","Group":"Alarms","OrderName":0,"OrderGroup":1000,"ValueType":"alarm","Tags":null,"Permission":null},{"Value":{"Enabled":false,"Duration":null,"HighLimit":null,"LowLimit":null,"Unit":null,"Decimals":null},"Name":"Meter.Parameter.Alarms.Program-Alert","Group":"Alarms","OrderName":0,"OrderGroup":1000,"ValueType":"alarm","Tags":null,"Permission":null},{"Value":{"Enabled":true,"Duration":7200,"HighLimit":null,"LowLimit":null,"Unit":null,"Decimals":null},"Name":"Meter.Parameter.Alarms.Measurement-Error","Group":"Alarms","OrderName":0,"OrderGroup":1000,"ValueType":"alarm","Tags":null,"Permission":null},{"Value":{"Enabled":true,"Duration":1800,"HighLimit":10.0,"LowLimit":1.5,"Unit":"Bar","Decimals":4},"Name":"Meter.Parameter.Alarms.Pressure","Group":"Alarms","OrderName":0,"OrderGroup":1000,"ValueType":"alarm","Tags":null,"Permission":null},{"Value":{"Enabled":false,"Duration":null,"HighLimit":null,"LowLimit":null,"Unit":null,"Decimals":null},"Name":"Meter.Parameter.Alarms.Exceeding-Max-Flow","Group":"Alarms","OrderName":0,"OrderGroup":1000,"ValueType":"alarm","Tags":null,"Permission":null},{"Value":"Gallons","Units":null,"Name":"Kavlo.Parameter.Unit-of-Measure","Group":"Encoder","OrderName":0,"OrderGroup":500,"ValueType":"string","Tags":null,"Permission":null},{"Value":"1,000","Units":null,"Name":"Kavlo.Parameter.Billing-Unit","Group":"Encoder","OrderName":0,"OrderGroup":500,"ValueType":"string","Tags":null,"Permission":null},{"Value":"<underline>0012</underline>345.67","Units":null,"Name":"Kavlo.Parameter.Visual-Reading","Group":"Kavlo","OrderName":0,"OrderGroup":200,"ValueType":"markup","Tags":null,"Permission":null},{"Value":"2024-05-13T16:20:05.0000000Z","Units":null,"Name":"Kavlo.Parameter.Current-Device-Time","Group":"Kavlo","OrderName":0,"OrderGroup":200,"ValueType":"date-time","Tags":null,"Permission":null},{"Value":"Device Alarm,Meter Leak","Units":null,"Name":"Kavlo.Parameter.Status-Indicators","Group":"Kavlo","OrderName":0,"OrderGroup":200,"ValueType":"status","Tags":null,"Permission":null},{"Value":"4.2 Bar","Units":null,"Name":"Kavlo.Parameter.Pressure","Group":"Kavlo","OrderName":0,"OrderGroup":200,"ValueType":"string","Tags":null,"Permission":null},{"Value":"Gallons","Units":null,"Name":"Kavlo.Parameter.Rate-of-Flow-Unit","Group":"Encoder","OrderName":0,"OrderGroup":500,"ValueType":"string","Tags":null,"Permission":null},{"Value":"Minutes","Units":null,"Name":"Kavlo.Parameter.Rate-of-Flow-Time","Group":"Encoder","OrderName":0,"OrderGroup":500,"ValueType":"string","Tags":null,"Permission":null},{"Value":"6","Units":null,"Name":"Encoder.Parameter.Digits-from-Encoder","Group":"Encoder","OrderName":0,"OrderGroup":500,"ValueType":"string","Tags":null,"Permission":null},{"Value":"001234","Units":null,"Name":"Encoder.Parameter.Encoder-Output","Group":"Encoder","OrderName":0,"OrderGroup":500,"ValueType":"string","Tags":null,"Permission":null},{"Value":"8","Units":null,"Name":"Encoder.Parameter.Digits-from-Encoder-–-Dual","Group":"Encoder","OrderName":0,"OrderGroup":500,"ValueType":"string","Tags":null,"Permission":null},{"Value":"00123456","Units":null,"Name":"Encoder.Parameter.Encoder-Output-–-Dual","Group":"Encoder","OrderName":0,"OrderGroup":500,"ValueType":"string","Tags":null,"Permission":null},{"Value":"14.5 °C","Units":null,"Name":"Kavlo.Parameter.Fluid-Temperature","Group":"Kavlo","OrderName":0,"OrderGroup":200,"ValueType":"string","Tags":null,"Permission":null},{"Value":"21.2 °C","Units":null,"Name":"Kavlo.Parameter.Ambient-Temperature","Group":"Kavlo","OrderName":0,"OrderGroup":200,"ValueType":"string","Tags":null,"Permission":null},{"Value":"Active","Units":null,"Name":"Kavlo.Parameter.Operating-Mode","Group":"Kavlo","OrderName":0,"OrderGroup":200,"ValueType":"string","Tags":null,"Permission":null},{"Value":"40512-003.2","Units":null,"Name":"Device.Parameter.Hardware-Version","Group":"Kavlo","OrderName":0,"OrderGroup":200,"ValueType":"string","Tags":null,"Permission":null},{"Value":"5/8\" or 5/8\"x3/4\" or 15mm","Units":null,"Name":"Kavlo.Parameter.Meter-Size","Group":"Kavlo","OrderName":0,"OrderGroup":200,"ValueType":"string","Tags":null,"Permission":null},{"Value":"ARM 3.4.210 ASIC 1.2.7","Units":null,"Name":"Device.Parameter.Firmware-Version","Group":"Kavlo","OrderName":0,"OrderGroup":200,"ValueType":"string","Tags":null,"Permission":null},{"Value":"868.95 MHz Radio","Units":null,"Name":"Kavlo.Parameter.Endpoint-Type","Group":"Kavlo","OrderName":0,"OrderGroup":200,"ValueType":"string","Tags":null,"Permission":null},{"Value":"Flow - Total Consumption, Flow - Forward Flow Total, Rate of Flow, Pressure, Temperature, Alarm & Operating Mode, Firmware Version, Event Counter","Units":null,"Name":"Kavlo.Parameter.Screens","Group":"Kavlo","OrderName":0,"OrderGroup":200,"ValueType":"screens","Tags":null,"Permission":null}],"Actions":[{"Name":"Endpoint.Action.Extract-Data","Group":"Actions","Method":"extractData","Enabled":true,"OrderName":300,"OrderGroup":100,"Permission":"OST:KavloG2:KavloG2:ExtractData","Cancelable":false},{"Name":"KavloG2.Action.Activate","Group":"Actions","Method":"OperatingModeModule.operatingModeActivate","Enabled":false,"OrderName":700,"OrderGroup":100,"Permission":"OST:KavloG2:KavloG2:Activate","Cancelable":true,"Action":{"Name":"Device.Action.Read-Device","Group":"Actions","Method":"readDevice","Enabled":true,"OrderName":100,"OrderGroup":100,"Permission":null,"Cancelable":false,"Title":"Reading Device","Message":"Data processing in progress..."}},{"Name":"Endpoint.Action.Program-Device","Group":"Actions","Method":"ProgrammingModule.getProgramData","Enabled":true,"OrderName":200,"OrderGroup":100,"Permission":"OST:KavloPlusG2:KavloPlusG2,OST:KavloG2:KavloG2:Program,OST:KavloG2:KavloG2:ProgramDevice","Cancelable":false,"Title":"Loading Programming","Message":"Loading programming options in progress..."},{"Name":"Endpoint.Action.Storage-Mode","Group":"Actions","Method":"OperatingModeModule.operatingModeHibernate","Enabled":true,"OrderName":800,"OrderGroup":100,"Permission":"OST:KavloG2:KavloG2:StorageMode","Cancelable":true,"Action":{"Name":"Device.Action.Read-Device","Group":"Actions","Method":"readDevice","Enabled":true,"OrderName":100,"OrderGroup":100,"Permission":null,"Cancelable":false,"Title":"Reading Device","Message":"Data processing in progress..."},"Title":"Updating Device to Storage Mode","Message":"Updating device to Storage mode in progress..."},{"Name":"KavloG2.Action.Zero-Totalizer","Group":"Actions","Method":"MiscMeterModule.zeroTotalizer","Enabled":true,"OrderName":1400,"OrderGroup":100,"Permission":"OST:KavloG2:KavloG2:ZeroTotalizer","Cancelable":false,"Action":{"Name":"Device.Action.Read-Device","Group":"Actions","Method":"readDevice","Enabled":true,"OrderName":100,"OrderGroup":100,"Permission":null,"Cancelable":false,"Title":"Reading Device","Message":"Data processing in progress..."},"Confirmation":{"Text":"Zeroing the totalizer will cause the Encoder Output and Visual Reading values to go to 0, losing all previous flow total data.\n\n Are you sure you want to zero out these values?","ConfirmButton":"Yes","CancelButton":"No"},"Acknowledgement":{"Text":"The totalizer and flow values have been zeroed out."}},{"Name":"Device.Action.Clear-Alarms","Group":"Actions","Method":"AlarmsModule.getActiveAlarms","Enabled":true,"OrderName":1500,"OrderGroup":100,"Permission":"OST:KavloG2:KavloG2:ClearAlarms","Cancelable":false,"Action":{"Name":"Device.Action.Read-Device","Group":"Actions","Method":"readDevice","Enabled":true,"OrderName":100,"OrderGroup":100,"Permission":null,"Cancelable":false,"Title":"Reading Device","Message":"Data processing in progress..."}}],"Status":"Success","Device":"Kavlo G2","ProductCode":1792,"SerialNumber":23051877,"Error":null})json";
const char* const EndpointReadJson =
    R"json({"Parameters":[{"Value":"41000123","Units":null,"Name":"Endpoint.Parameter.Serial-Number","Group":"Endpoint","OrderName":0,"OrderGroup":1100,"ValueType":"string","Tags":null,"Permission":null},{"Value":"3600 sec","Units":null,"Name":"Endpoint.Parameter.Meter-Read-Interval","Group":"Endpoint","OrderName":0,"OrderGroup":1100,"ValueType":"string","Tags":null,"Permission":null},{"Value":"AT&T","Units":null,"Name":"Endpoint.Parameters.Carrier","Group":"Endpoint","OrderName":0,"OrderGroup":1100,"ValueType":"string","Tags":"KVAL","Permission":"KVAL:OST:TeskarEndpoint:Parameters"},{"Value":{"RSRP":"-95 dBm","Bars":1,"SignalStrength":"Mid Cell"},"Name":"Endpoint.Parameter.Signal-Strength","Group":"Endpoint","OrderName":0,"OrderGroup":1100,"ValueType":"signal-strength","Tags":null,"Permission":null},{"Value":"LTE-M","Units":null,"Name":"Endpoint.Parameters.Network-Carrier-Technology","Group":"Endpoint","OrderName":0,"OrderGroup":1100,"ValueType":"string","Tags":"KVAL","Permission":"KVAL:OST:TeskarEndpoint:Parameters"},{"Value":"Telit","Units":null,"Name":"Endpoint.Parameter.Modem-Manufacturer","Group":"Endpoint","OrderName":0,"OrderGroup":1100,"ValueType":"string","Tags":"KVAL","Permission":"KVAL:OST:TeskarEndpoint:Parameters"},{"Value":"ME910C1-NA","Units":null,"Name":"Endpoint.Parameter.Modem-Model","Group":"Endpoint","OrderName":0,"OrderGroup":1100,"ValueType":"string","Tags":"KVAL","Permission":"KVAL:OST:TeskarEndpoint:Parameters"},{"Value":"89014103211118510720","Units":null,"Name":"Endpoint.Parameter.Modem-SIM-ICCID","Group":"Endpoint","OrderName":0,"OrderGroup":1100,"ValueType":"string","Tags":"KVAL","Permission":"KVAL:OST:TeskarEndpoint:Parameters"},{"Value":"m2m.teskar.us","Units":null,"Name":"Endpoint.Parameter.Access-Point-Name","Group":"Endpoint","OrderName":0,"OrderGroup":1100,"ValueType":"string","Tags":"KVAL","Permission":"KVAL:OST:TeskarEndpoint:Parameters"},{"Value":"US","Units":null,"Name":"Endpoint.Parameter.Access-Point-Region","Group":"Endpoint","OrderName":0,"OrderGroup":1100,"ValueType":"string","Tags":null,"Permission":null},{"Value":"14:06:56:07","Units":null,"Name":"Endpoint.Parameter.Uptime","Group":"Endpoint","OrderName":0,"OrderGroup":1100,"ValueType":"string","Tags":null,"Permission":null},{"Value":"Pulse/QXN Mode","Units":null,"Name":"Endpoint.Parameters.Endpoint-Interface","Group":"Endpoint","OrderName":0,"OrderGroup":1100,"ValueType":"string","Tags":null,"Permission":null},{"Value":"34068-001.3","Units":null,"Name":"Device.Parameter.Hardware-Version","Group":"Endpoint","OrderName":0,"OrderGroup":1100,"ValueType":"string","Tags":null,"Permission":null},{"Value":"ARM 1.12.1305 ASIC 2.3.16","Units":null,"Name":"Device.Parameter.Firmware-Version","Group":"Endpoint","OrderName":0,"OrderGroup":1100,"ValueType":"string","Tags":null,"Permission":null},{"Value":"Teskar Cellular Pulse","Units":null,"Name":"Endpoint.Parameter.Endpoint-Name","Group":"Endpoint","OrderName":0,"OrderGroup":1100,"ValueType":"string","Tags":null,"Permission":null},{"Value":"21 °C","Units":null,"Name":"Endpoint.Parameter.Endpoint-Temperature","Group":"Endpoint","OrderName":0,"OrderGroup":1100,"ValueType":"string","Tags":null,"Permission":null},{"Value":"Paused","Units":null,"Name":"Endpoint.Parameter.Operating-Mode","Group":"Endpoint","OrderName":0,"OrderGroup":1100,"ValueType":"string","Tags":null,"Permission":null},{"Value":"Low Battery","Units":null,"Name":"Endpoint.Parameters.Status-Indicators","Group":"Endpoint","OrderName":0,"OrderGroup":1100,"ValueType":"status","Tags":null,"Permission":null},{"Value":"354616090123456","Units":null,"Name":"Endpoint.Parameter.Modem-IMEI","Group":"Endpoint","OrderName":0,"OrderGroup":1100,"ValueType":"string","Tags":"KVAL","Permission":"KVAL:OST:TeskarEndpoint:Parameters"},{"Value":"6","Units":null,"Name":"Endpoint.Parameter.Number-of-Dials","Group":"Endpoint","OrderName":0,"OrderGroup":1100,"ValueType":"string","Tags":null,"Permission":null},{"Value":"452301","Units":null,"Name":"Endpoint.Parameter.Current-Raw-Meter-Reading","Group":"Endpoint","OrderName":0,"OrderGroup":1100,"ValueType":"number","Tags":null,"Permission":null},{"Value":"2024-05-14T09:30:00.0000000Z","Units":null,"Name":"Endpoint.Parameter.Current-Device-Time","Group":"Endpoint","OrderName":0,"OrderGroup":1100,"ValueType":"date-time","Tags":null,"Permission":null}],"Actions":[{"Name":"Endpoint.Action.Program-Device","Group":"Actions","Method":"ProgrammingModule.getProgramData","Enabled":true,"OrderName":200,"OrderGroup":100,"Permission":"OST:TeskarEndpoint:TeskarEndpoint:ProgramDevice","Cancelable":false,"Title":"Loading Programming","Message":"Loading programming options in progress..."},{"Name":"Device.Action.Device-Reset","Group":"Actions","Method":"deviceReset","Enabled":true,"OrderName":2300,"OrderGroup":100,"Permission":"OST:TeskarEndpoint:TeskarEndpoint:DeviceReset","Cancelable":false,"Acknowledgement":{"Text":"The device was successfully reset."}},{"Name":"Endpoint.Action.Force-RF","Group":"Actions","Method":"EndpointActionsModule.forceRf","Enabled":true,"OrderName":2400,"OrderGroup":100,"Permission":"OST:TeskarEndpoint:TeskarEndpoint:ForceRF","Cancelable":false,"Title":"Running Network Session","ProgressEvent":"forceRfStatus"},{"Name":"Endpoint.Action.Activate","Group":"Radio","Method":"EndpointActionsModule.endpointActivation","Enabled":true,"OrderName":600,"OrderGroup":1200,"Permission":"OST:Teskar_Endpoint:Teskar_Endpoint:Activation,OST:TeskarEndpoint:TeskarEndpoint:Activate","Cancelable":false,"Action":{"Name":"Device.Action.Read-Device","Group":"Actions","Method":"readDevice","Enabled":true,"OrderName":100,"OrderGroup":100,"Permission":null,"Cancelable":false,"Title":"Reading Device","Message":"Data processing in progress..."},"Title":"Activating Endpoint","ProgressEvent":"endpointActivationStatus"},{"Name":"Endpoint.Action.Pause","Group":"Radio","Method":"OperatingModeModule.operatingModePause","Enabled":true,"OrderName":1100,"OrderGroup":1200,"Permission":"OST:TeskarEndpoint:TeskarEndpoint:Pause","Cancelable":false,"Action":{"Name":"Device.Action.Read-Device","Group":"Actions","Method":"readDevice","Enabled":true,"OrderName":100,"OrderGroup":100,"Permission":null,"Cancelable":false,"Title":"Reading Device","Message":"Data processing in progress..."},"Acknowledgement":{"Text":"The endpoint was successfully paused."}},{"Name":"Endpoint.Action.Stop","Group":"Radio","Method":"OperatingModeModule.operatingModeStop","Enabled":true,"OrderName":1200,"OrderGroup":1200,"Permission":"OST:TeskarEndpoint:TeskarEndpoint:Stop","Cancelable":false,"Action":{"Name":"Device.Action.Read-Device","Group":"Actions","Method":"readDevice","Enabled":true,"OrderName":100,"OrderGroup":100,"Permission":null,"Cancelable":false,"Title":"Reading Device","Message":"Data processing in progress..."},"Confirmation":{"Text":"Stopping the endpoint suspends data profiling. All historical interval (profile) data will be cleared when the endpoint is restarted. Are you sure you want to STOP the endpoint?","ConfirmButton":"Yes","CancelButton":"No"},"Acknowledgement":{"Text":"The endpoint was successfully stopped."}},{"Name":"Device.Action.Clear-Alarms","Group":"Actions","Method":"AlarmsModule.getActiveAlarms","Enabled":true,"OrderName":1500,"OrderGroup":100,"Permission":"OST:TeskarEndpoint:TeskarEndpoint:ClearAlarms","Cancelable":false,"Action":{"Name":"Device.Action.Read-Device","Group":"Actions","Method":"readDevice","Enabled":true,"OrderName":100,"OrderGroup":100,"Permission":null,"Cancelable":false,"Title":"Reading Device","Message":"Data processing in progress..."}}],"Status":"Success","Device":"Teskar Endpoint","ProductCode":1536,"SerialNumber":41000123,"Error":null})json";
const char* const ValveEndpointReadJson =
    R"json({"Parameters":[{"Value":"41000456","Units":null,"Name":"Endpoint.Parameter.Serial-Number","Group":"Endpoint","OrderName":0,"OrderGroup":1100,"ValueType":"string","Tags":null,"Permission":null},{"Value":"900 sec","Units":null,"Name":"Endpoint.Parameter.Meter-Read-Interval","Group":"Endpoint","OrderName":0,"OrderGroup":1100,"ValueType":"string","Tags":null,"Permission":null},{"Value":"48110789","Units":null,"Name":"Valve.Parameter.Device-ID","Group":"Valve","OrderName":0,"OrderGroup":1400,"ValueType":"string","Tags":null,"Permission":null},{"Value":"1.4.22","Units":null,"Name":"Device.Parameter.Firmware-Version","Group":"Valve","OrderName":0,"OrderGroup":1400,"ValueType":"string","Tags":null,"Permission":null},{"Value":"Open","Units":null,"Name":"Valve.Parameter.Position","Group":"Valve","OrderName":0,"OrderGroup":1400,"ValueType":"string","Tags":null,"Permission":null},{"Value":"Active","Units":null,"Name":"Valve.Parameter.Operating-Mode","Group":"Valve","OrderName":0,"OrderGroup":1400,"ValueType":"string","Tags":null,"Permission":null},{"Value":"GOOD","Units":null,"Name":"Valve.Parameter.Battery-Life","Group":"Valve","OrderName":0,"OrderGroup":1400,"ValueType":"battery-life","Tags":null,"Permission":null},{"Value":"Movement Delay, Movement Error, Post Open Flow","Units":null,"Name":"Valve.Parameter.Status-Indicators","Group":"Valve","OrderName":0,"OrderGroup":1400,"ValueType":"status","Tags":null,"Permission":null},{"Value":"Verizon","Units":null,"Name":"Endpoint.Parameters.Carrier","Group":"Endpoint","OrderName":0,"OrderGroup":1100,"ValueType":"string","Tags":"KVAL","Permission":"KVAL:OST:TeskarEndpoint:Parameters"},{"Value":{"RSRP":"-88 dBm","Bars":2,"SignalStrength":"Good"},"Name":"Endpoint.Parameter.Signal-Strength","Group":"Endpoint","OrderName":0,"OrderGroup":1100,"ValueType":"signal-strength","Tags":null,"Permission":null},{"Value":"LTE-M","Units":null,"Name":"Endpoint.Parameters.Network-Carrier-Technology","Group":"Endpoint","OrderName":0,"OrderGroup":1100,"ValueType":"string","Tags":"KVAL","Permission":"KVAL:OST:TeskarEndpoint:Parameters"},{"Value":"Telit","Units":null,"Name":"Endpoint.Parameter.Modem-Manufacturer","Group":"Endpoint","OrderName":0,"OrderGroup":1100,"ValueType":"string","Tags":"KVAL","Permission":"KVAL:OST:TeskarEndpoint:Parameters"},{"Value":"ME910C1-WW","Units":null,"Name":"Endpoint.Parameter.Modem-Model","Group":"Endpoint","OrderName":0,"OrderGroup":1100,"ValueType":"string","Tags":"KVAL","Permission":"KVAL:OST:TeskarEndpoint:Parameters"},{"Value":"89148000004455667788","Units":null,"Name":"Endpoint.Parameter.Modem-SIM-ICCID","Group":"Endpoint","OrderName":0,"OrderGroup":1100,"ValueType":"string","Tags":"KVAL","Permission":"KVAL:OST:TeskarEndpoint:Parameters"},{"Value":"Automatic","Units":null,"Name":"Endpoint.Parameter.Access-Point-Name","Group":"Endpoint","OrderName":0,"OrderGroup":1100,"ValueType":"string","Tags":"KVAL","Permission":"KVAL:OST:TeskarEndpoint:Parameters"},{"Value":"Automatic","Units":null,"Name":"Endpoint.Parameter.Access-Point-Region","Group":"Endpoint","OrderName":0,"OrderGroup":1100,"ValueType":"string","Tags":null,"Permission":null},{"Value":"1:03:26:05","Units":null,"Name":"Endpoint.Parameter.Uptime","Group":"Endpoint","OrderName":0,"OrderGroup":1100,"ValueType":"string","Tags":null,"Permission":null},{"Value":"Encoder 3-Wire","Units":null,"Name":"Endpoint.Parameters.Endpoint-Interface","Group":"Endpoint","OrderName":0,"OrderGroup":1100,"ValueType":"string","Tags":null,"Permission":null},{"Value":"48110-001.2","Units":null,"Name":"Device.Parameter.Hardware-Version","Group":"Endpoint","OrderName":0,"OrderGroup":1100,"ValueType":"string","Tags":null,"Permission":null},{"Value":"ARM 1.11.1200 ASIC 2.3.16","Units":null,"Name":"Device.Parameter.Firmware-Version","Group":"Endpoint","OrderName":0,"OrderGroup":1100,"ValueType":"string","Tags":null,"Permission":null},{"Value":"Teskar Cellular Valve","Units":null,"Name":"Endpoint.Parameter.Endpoint-Name","Group":"Endpoint","OrderName":0,"OrderGroup":1100,"ValueType":"string","Tags":null,"Permission":null},{"Value":"18 °C","Units":null,"Name":"Endpoint.Parameter.Endpoint-Temperature","Group":"Endpoint","OrderName":0,"OrderGroup":1100,"ValueType":"string","Tags":null,"Permission":null},{"Value":"Active","Units":null,"Name":"Endpoint.Parameter.Operating-Mode","Group":"Endpoint","OrderName":0,"OrderGroup":1100,"ValueType":"string","Tags":null,"Permission":null},{"Value":"354616090654321","Units":null,"Name":"Endpoint.Parameter.Modem-IMEI","Group":"Endpoint","OrderName":0,"OrderGroup":1100,"ValueType":"string","Tags":"KVAL","Permission":"KVAL:OST:TeskarEndpoint:Parameters"},{"Value":"8","Units":null,"Name":"Endpoint.Parameter.Number-of-Dials","Group":"Meter","OrderName":0,"OrderGroup":1600,"ValueType":"string","Tags":null,"Permission":null},{"Value":"0000000011223344","Units":null,"Name":"Endpoint.Parameter.Serial-Number","Group":"Meter","OrderName":0,"OrderGroup":1600,"ValueType":"string","Tags":null,"Permission":null},{"Value":"128764","Units":null,"Name":"Endpoint.Parameter.Current-Raw-Meter-Reading","Group":"Endpoint","OrderName":0,"OrderGroup":1100,"ValueType":"number","Tags":null,"Permission":null},{"Value":"2024-05-14T09:45:12.0000000Z","Units":null,"Name":"Endpoint.Parameter.Current-Device-Time","Group":"Endpoint","OrderName":0,"OrderGroup":1100,"ValueType":"date-time","Tags":null,"Permission":null}],"Actions":[{"Name":"Valve.Action.Open","Group":"Select-New-Position","Method":"openValve","Enabled":true,"OrderName":1600,"OrderGroup":1500,"Permission":"OST:KavloPlus:KavloPlus:Local_Actuation,OST:KavloPlusValve:KavloPlusValve:LocalActuation","Cancelable":false,"Action":{"Name":"Device.Action.Read-Device","Group":"Actions","Method":"readDevice","Enabled":true,"OrderName":100,"OrderGroup":100,"Permission":null,"Cancelable":false,"Title":"Reading Device","Message":"Data processing in progress..."},"Title":"Moving Valve","Message":"Moving valve to open postition in progress..."},{"Name":"Valve.Action.Restrict","Group":"Select-New-Position","Method":"closeValve","Enabled":true,"OrderName":1800,"OrderGroup":1500,"Permission":"OST:KavloPlus:KavloPlus:Local_Actuation,OST:KavloPlusValve:KavloPlusValve:LocalActuation","Cancelable":false,"Action":{"Name":"Device.Action.Read-Device","Group":"Actions","Method":"readDevice","Enabled":true,"OrderName":100,"OrderGroup":100,"Permission":null,"Cancelable":false,"Title":"Reading Device","Message":"Data processing in progress..."},"Title":"Moving Valve","Message":"Moving valve to restricted flow position in progress..."},{"Name":"Valve.Action.Partial","Group":"Select-New-Position","Method":"partialValve","Enabled":true,"OrderName":1700,"OrderGroup":1500,"Permission":"OST:KavloPlus:KavloPlus:Local_Actuation,OST:KavloPlusValve:KavloPlusValve:LocalActuation","Cancelable":false,"Action":{"Name":"Device.Action.Read-Device","Group":"Actions","Method":"readDevice","Enabled":true,"OrderName":100,"OrderGroup":100,"Permission":null,"Cancelable":false,"Title":"Reading Device","Message":"Data processing in progress..."},"Title":"Moving Valve","Message":"Moving valve to partially restricted position in progress..."},{"Name":"Valve.Action.Re–Home","Group":"Valve","Method":"rehomeValve","Enabled":true,"OrderName":1900,"OrderGroup":1400,"Permission":"OST:KavloPlus:KavloPlus:Re_Home_Valve,OST:KavloPlusValve:KavloPlusValve:ReHome","Cancelable":false,"Action":{"Name":"Device.Action.Read-Device","Group":"Actions","Method":"readDevice","Enabled":true,"OrderName":100,"OrderGroup":100,"Permission":null,"Cancelable":false,"Title":"Reading Device","Message":"Data processing in progress..."},"Title":"Re-Homing Valve","Message":"Re-Homing valve in progress..."},{"Name":"Endpoint.Action.Force-Read","Group":"Meter","Method":"forceRead","Enabled":true,"OrderName":2100,"OrderGroup":1600,"Permission":"OST:TeskarEndpoint:TeskarEndpoint:ForceRead","Cancelable":false,"Action":{"Name":"Device.Action.Read-Device","Group":"Actions","Method":"readDevice","Enabled":true,"OrderName":100,"OrderGroup":100,"Permission":null,"Cancelable":false,"Title":"Reading Device","Message":"Data processing in progress..."},"Title":"Reading Device","Message":"Data processing in progress..."},{"Name":"Endpoint.Action.Program-Device","Group":"Actions","Method":"ProgrammingModule.getProgramData","Enabled":true,"OrderName":200,"OrderGroup":100,"Permission":"OST:TeskarEndpoint:TeskarEndpoint:ProgramDevice","Cancelable":false,"Title":"Loading Programming","Message":"Loading programming options in progress..."},{"Name":"Device.Action.Device-Reset","Group":"Actions","Method":"deviceReset","Enabled":true,"OrderName":2300,"OrderGroup":100,"Permission":"OST:TeskarEndpoint:TeskarEndpoint:DeviceReset","Cancelable":false,"Acknowledgement":{"Text":"The device was successfully reset."}},{"Name":"Endpoint.Action.Force-RF","Group":"Actions","Method":"EndpointActionsModule.forceRf","Enabled":true,"OrderName":2400,"OrderGroup":100,"Permission":"OST:TeskarEndpoint:TeskarEndpoint:ForceRF","Cancelable":false,"Title":"Running Network Session","ProgressEvent":"forceRfStatus"},{"Name":"Endpoint.Action.Activate","Group":"Radio","Method":"EndpointActionsModule.endpointActivation","Enabled":false,"OrderName":600,"OrderGroup":1200,"Permission":"OST:Teskar_Endpoint:Teskar_Endpoint:Activation,OST:TeskarEndpoint:TeskarEndpoint:Activate","Cancelable":false,"Action":{"Name":"Device.Action.Read-Device","Group":"Actions","Method":"readDevice","Enabled":true,"OrderName":100,"OrderGroup":100,"Permission":null,"Cancelable":false,"Title":"Reading Device","Message":"Data processing in progress..."},"Title":"Activating Endpoint","ProgressEvent":"endpointActivationStatus"},{"Name":"Endpoint.Action.Pause","Group":"Radio","Method":"OperatingModeModule.operatingModePause","Enabled":true,"OrderName":1100,"OrderGroup":1200,"Permission":"OST:TeskarEndpoint:TeskarEndpoint:Pause","Cancelable":false,"Action":{"Name":"Device.Action.Read-Device","Group":"Actions","Method":"readDevice","Enabled":true,"OrderName":100,"OrderGroup":100,"Permission":null,"Cancelable":false,"Title":"Reading Device","Message":"Data processing in progress..."},"Acknowledgement":{"Text":"The endpoint was successfully paused."}},{"Name":"Endpoint.Action.Stop","Group":"Radio","Method":"OperatingModeModule.operatingModeStop","Enabled":true,"OrderName":1200,"OrderGroup":1200,"Permission":"OST:TeskarEndpoint:TeskarEndpoint:Stop","Cancelable":false,"Action":{"Name":"Device.Action.Read-Device","Group":"Actions","Method":"readDevice","Enabled":true,"OrderName":100,"OrderGroup":100,"Permission":null,"Cancelable":false,"Title":"Reading Device","Message":"Data processing in progress..."},"Confirmation":{"Text":"Stopping the endpoint suspends data profiling. All historical interval (profile) data will be cleared when the endpoint is restarted. Are you sure you want to STOP the endpoint?","ConfirmButton":"Yes","CancelButton":"No"},"Acknowledgement":{"Text":"The endpoint was successfully stopped."}}],"Status":"Success","Device":"Teskar Endpoint","ProductCode":1538,"SerialNumber":41000456,"Error":null})json";

class PelagonRead : public CommandFixture {
protected:
    CommandEnvironment TimedEnvironment() {
        auto environment = Environment();
        environment.Time = std::make_shared<Services::FixedTimeProvider>(Utc(2024, 5, 14, 9, 40, 0));
        return environment;
    }

    ReadResponse Read() {
        IrReadCommand command([this] { return NewChannel(); }, TimedEnvironment());
        return command.Execute();
    }

    // The keys of each request after the identity's, in order.
    std::vector<std::vector<uint16_t>> RequestedKeys() const {
        std::vector<std::vector<uint16_t>> requests;
        const auto all = device->Requests();
        for (std::size_t i = 1; i < all.size(); ++i) {
            std::vector<uint16_t> keys;
            for (const auto& parameter : all[i]->Parameters) keys.push_back(parameter->KeyValue);
            requests.push_back(keys);
        }
        return requests;
    }

    // A fresh device, line and detection table.
    void Restart() {
        device->Detach();
        device = std::make_unique<SimulatedPelagonDevice>();
        MruWakeup::Reset();
        host = std::make_shared<Communication::CrossOverRawCommunications>();
    }

    std::unique_ptr<SimulatedPelagonDevice> device = std::make_unique<SimulatedPelagonDevice>();
};

// The first key of each set of the meter, in the order the read sends them.
const std::vector<uint16_t> MeterSetsFirstKeys{
    PelagonCoreKey::MeterIDStringPrimary.Value(), PelagonCoreKey::FirmwareVersion.Value(),
    PelagonCoreKey::FirmwareVersionString.Value(), PelagonExtendedKey::MbusReport.Value(),
    PelagonExtendedKey::TableReadCommand.Value()};

TEST_F(PelagonRead, EachDeviceAnswersItsWholeRead) {
    struct Row {
        const char* device;
        std::function<void(SimulatedPelagonDevice&)> play;
        const char* json;
        std::vector<uint16_t> firstKeys;  // of each request after the identity
    };
    const Row rows[] = {
        {"Kavlo G2 meter", [](auto& d) { PlayKavloG2Meter(d); }, MeterReadJson, MeterSetsFirstKeys},
        {"Teskar endpoint",
         [](auto& d) { PlayTeskarEndpoint(d); },
         EndpointReadJson,
         {PelagonExtendedKey::ForceMeterRead.Value(), PelagonCoreKey::CalendarTime.Value()}},
        {"Teskar endpoint with a valve",
         [](auto& d) { PlayTeskarValveEndpoint(d); },
         ValveEndpointReadJson,
         {PelagonExtendedKey::ForceMeterRead.Value(), PelagonCoreKey::CalendarTime.Value()}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.device);
        Restart();
        row.play(*device);
        device->AttachTo(DeviceEnd());
        const auto json = Read().ToJsonText(JsonForm::Host());
        EXPECT_EQ(json, row.json);
        std::vector<uint16_t> firstKeys;
        for (const auto& keys : RequestedKeys()) firstKeys.push_back(keys.empty() ? 0 : keys.front());
        EXPECT_EQ(firstKeys, row.firstKeys);
    }
}

// The read offers the force read exactly to the endpoints the command serves.
TEST_F(PelagonRead, AnEndpointIsOfferedTheForceReadExactlyWhereItSucceeds) {
    struct Case {
        const char* name;
        std::vector<uint8_t> meterMode;  // the key's value
        bool offered;
    };
    const Case cases[] = {
        {"three-wire encoder", {0}, true},
        {"pulse register", {1}, false},
        {"reed switch", {2}, true},
        {"no mode in the reply", {}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Restart();
        auto keys = TeskarEndpointKeys();
        SetKey(keys, PelagonExtendedKey::MeterMode.Value(), c.meterMode);
        PlayTeskarEndpoint(*device, keys);
        device->AttachTo(DeviceEnd());
        const auto read = Read();
        ASSERT_EQ(read.Status, ResponseStatus::Success) << read.Json();
        bool offered = false;
        for (const auto& action : read.Actions()) offered |= action->Name == "Endpoint.Action.Force-Read";
        EXPECT_EQ(offered, c.offered);

        IrForceReadCommand forceRead([this] { return NewChannel(); }, TimedEnvironment());
        const auto forced = forceRead.Execute();
        EXPECT_EQ(forced.Status == ResponseStatus::Success, c.offered) << forced.Json();
    }
}

TEST_F(PelagonRead, AProductCodeWithoutReadSetsIsNotSupportedAndNothingIsSentAfterTheIdentity) {
    PlayKavloG2Meter(*device);
    device->SetProductCode(0x0701);
    device->AttachTo(DeviceEnd());
    const auto response = Read();
    ASSERT_TRUE(response.Error.has_value());
    EXPECT_EQ(response.Error->Code, "DI-135");
    EXPECT_EQ(response.Error->Action, "Read");
    EXPECT_TRUE(RequestedKeys().empty());
}

TEST_F(PelagonRead, AMeterSilentAfterItsMainSetEndsTheReadWithAnUnknownError) {
    PlayKavloG2Meter(*device);
    device->AttachTo(DeviceEnd());
    // The identity and the main set are answered, the firmware version is not.
    device->SetSilentAfter(2);
    const auto response = Read();
    EXPECT_EQ(response.Status, ResponseStatus::Error);
    ASSERT_TRUE(response.Error.has_value());
    EXPECT_EQ(response.Error->Code, "DI-103");
    EXPECT_EQ(response.Device, "Kavlo G2");
}

// Without the locked keys nothing counts as locked: the read completes.
TEST_F(PelagonRead, AMeterWithoutItsLockedKeysIsReadWhole) {
    auto keys = KavloG2MeterKeys();
    std::erase_if(keys, [](const auto& row) { return row.first == PelagonExtendedKey::SecurityLockedKeys.Value(); });
    PlayKavloG2Meter(*device, keys);
    device->AttachTo(DeviceEnd());
    const auto response = Read();
    EXPECT_EQ(response.Status, ResponseStatus::Success);
    EXPECT_EQ(response.Device, "Kavlo G2");
    EXPECT_GE(response.Actions().size(), 4u);
    EXPECT_EQ(RequestedKeys().size(), 5u);
}

TEST_F(PelagonRead, AMeterOverAPseudoTerminalThroughTheSerialChannel) {
    PlayKavloG2Meter(*device);
    Pty pty;
    device->Serve(pty);
    clock.SetRealGrace(300);
    IrReadCommand command(
        [&] {
            return std::make_shared<Ostrel::Communication::ConfiguredRawIRSerialCommunications>(
                pty.SlaveName(), 9600, Communication::Serial::Parity::None, 8, Communication::Serial::StopBits::One,
                clock);
        },
        TimedEnvironment());
    const auto response = command.Execute();
    device->Detach();
    EXPECT_EQ(response.ToJsonText(JsonForm::Host()), MeterReadJson);
}

}  // namespace
}  // namespace Varnok::Testing
