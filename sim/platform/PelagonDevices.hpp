#pragma once
// Three newer-platform devices as a read finds them, each one table of key
// values: a Kavlo G2 electronic meter, a Teskar cellular endpoint reading a
// pulse register, and a Teskar cellular endpoint with a remote shut-off valve.
// Every key the read of each device asks for is answered, except the valve
// keys on the endpoint without a valve. The values are plausible and differ
// from one key and one device to the next, so an answer built from them shows
// where each of its texts came from.
#include <cstdint>

#include "sim/platform/SimulatedPelagonDevice.hpp"

namespace Varnok::Testing {

using PelagonKeyTable = SimulatedPelagonDevice::KeyTable;

PelagonKeyTable KavloG2MeterKeys();
PelagonKeyTable TeskarEndpointKeys();
PelagonKeyTable TeskarValveEndpointKeys();

// The meter's screen cycle: table 5, 32 rows of one byte, unused rows 0xFF.
SimulatedPelagonDevice::Bytes KavloG2MeterScreens();

// The table's values for the key in place of those it has (added when it has none).
void SetKey(PelagonKeyTable& table, uint16_t key, const SimulatedPelagonDevice::Bytes& value);

// Makes the device that one: its key values, and what the store alone does
// not answer (the screen table, the M-Bus report's asked sub-keys, the force
// read's reading and acknowledgement; an endpoint's debug lines after an
// activation or a session request); the meter's writes of channels and
// alarms change only the sub-keys they carry.
void PlayKavloG2Meter(SimulatedPelagonDevice& device, const PelagonKeyTable& keys = KavloG2MeterKeys());
void PlayTeskarEndpoint(SimulatedPelagonDevice& device, const PelagonKeyTable& keys = TeskarEndpointKeys());
void PlayTeskarValveEndpoint(SimulatedPelagonDevice& device, const PelagonKeyTable& keys = TeskarValveEndpointKeys());

}  // namespace Varnok::Testing
