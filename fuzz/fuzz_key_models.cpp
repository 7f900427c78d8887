// Key values are outside input: every model's decoder must end in values or a
// clear error, never read past the value, and leave the value rewound.
// Input: one byte choosing the byte order, then the value.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/Exceptions.hpp"
#include "core/io/BigEndianStream.hpp"
#include "core/io/LittleEndianStream.hpp"
#include "core/io/MemoryStream.hpp"
#include "domain/models/Valve.hpp"
#include "platform/model/AcknowledgeModels.hpp"
#include "platform/model/CalendarTimeModels.hpp"
#include "platform/model/FlowRateModel.hpp"
#include "platform/model/FlowTotalizerModel.hpp"
#include "platform/model/IdentityModels.hpp"
#include "platform/model/MeterAttributesModel.hpp"
#include "platform/model/NetworkCarrierInformationModel.hpp"
#include "platform/model/OperatingModeModel.hpp"
#include "platform/model/QuorinProcessVariablesModel.hpp"
#include "platform/model/SecurityLockModels.hpp"
#include "platform/model/TemperaturePressureModels.hpp"
#include "platform/model/ThresholdModels.hpp"
#include "platform/model/ValveModels.hpp"

using namespace Varnok;
using namespace Varnok::Pelagon;
using namespace Varnok::Pelagon::Model;

namespace {

// Builds a parameter as if it had been received under the given key. An empty value leaves Data
// unset, so users must test it before touching the stream. Length cannot be truncated, because the
// entry point limits a value to 4095 bytes.
std::shared_ptr<PelagonParameter> Parameter(uint16_t key, const IO::StreamFactory& order,
                                            const std::vector<uint8_t>& value) {
    auto parameter = std::make_shared<PelagonParameter>(order);
    parameter->KeyValue = key;
    parameter->Length = static_cast<uint16_t>(value.size());
    if (!value.empty()) parameter->Data = order(std::make_shared<IO::MemoryStream>(value));
    return parameter;
}

// Decodes the value as model M under M's own key. Every call builds a new parameter with its own
// stream, so no model sees a position left by another. Only the length mismatch error is accepted;
// any other exception ends the run.
template <class M>
void Decode(const IO::StreamFactory& order, const std::vector<uint8_t>& value) {
    const auto parameter = Parameter(M::Key.Value(), order, value);
    try {
        M model(parameter);
        // The empty visitor still makes the model walk its properties.
        model.VisitProperties([](std::string_view, const PropertyValue&) {});
        // Tested after the visit, so construction and visiting together must leave the stream at
        // 0. The test is skipped for an empty value, which has no stream, and for a model that
        // holds no Parameter.
        if (parameter->Data && parameter->Data->BaseStream().Position() != 0 && model.Parameter) __builtin_trap();
    } catch (const ParameterLengthMismatchException&) {
        // a cut sub-key entry is a clear error
    }
}

// The meter-id table never holds more entries than the value has room for.
void MeterIdTableBounded(const IO::StreamFactory& order, const std::vector<uint8_t>& value) {
    const MeterIdTableModel model(Parameter(MeterIdTableModel::Key.Value(), order, value));
    // Two bytes are set aside before the entries, and a partial last entry is rounded away. The
    // size test comes first because the subtraction is unsigned: for a 1-byte value, 1 - 2 would
    // wrap to a huge number and the bound would never fail.
    const std::size_t room = value.size() < 2 ? 0 : (value.size() - 2) / MeterIdTableModel::EntrySize;
    if (model.MeterIdTable.size() > room) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1 || size > 4096) return 0;
    // Only bit 0 of the first byte matters; the other seven are ignored.
    const IO::StreamFactory order = (data[0] & 1) ? IO::StreamFactory(IO::BigEndianStream::Create)
                                                  : IO::StreamFactory(IO::LittleEndianStream::Create);
    const std::vector<uint8_t> value(data + 1, data + size);
    // The calls are independent, so their order does not matter. A new model is covered by adding
    // a line here.
    Decode<ProductCodeModel>(order, value);
    Decode<DeviceIdModel>(order, value);
    Decode<HardwareVersionModel>(order, value);
    Decode<HardwareVersionStringModel>(order, value);
    Decode<FirmwareVersionModel>(order, value);
    Decode<FirmwareVersionStringModel>(order, value);
    Decode<ModemImeiModel>(order, value);
    Decode<MeterIDStringPrimaryModel>(order, value);
    Decode<KeyAcknowledgeModel>(order, value);
    Decode<DeferredAcknowledgeModel>(order, value);
    Decode<FlowTotalizerModel>(order, value);
    Decode<FlowRateModel>(order, value);
    Decode<CurrentMeterReadingModel>(order, value);
    Decode<MeterAttributesModel>(order, value);
    Decode<NetworkCarrierInformationModel>(order, value);
    Decode<OperatingModeModel>(order, value);
    Decode<ValveReportedParametersModel>(order, value);
    Decode<ValveDiagnosticsModel>(order, value);
    Decode<ValvePositionPercentageModel>(order, value);
    Decode<CustomStatusModel>(order, value);
    Decode<ValveHostStatusModel>(order, value);
    Decode<CalendarTimeModel>(order, value);
    Decode<MeterReadIntervalModel>(order, value);
    Decode<MbusReportModel>(order, value);
    Decode<SecurityLockedKeysModel>(order, value);
    Decode<SecurityLockedTablesModel>(order, value);
    Decode<MeterIdTableModel>(order, value);
    Decode<TemperatureChannelModel>(order, value);
    Decode<PressureChannelModel>(order, value);
    Decode<TemperatureModel>(order, value);
    Decode<PressureModel>(order, value);
    Decode<PressureThresholdLowModel>(order, value);
    Decode<PressureThresholdHighModel>(order, value);
    Decode<QuorinProcessVariablesModel>(order, value);
    MeterIdTableBounded(order, value);
    try {
        const auto parameter = Parameter(FlowTotalizerModel::Key.Value(), order, value);
        Totalizer record(parameter->ExtractSubKeys());
        // The second extraction reads the same stream, so it is put back to the start whatever
        // position the first one left. A cut entry in the first extraction throws and skips the
        // second.
        if (parameter->Data) parameter->Data->SeekToBeginning();
        NetworkCarrierInformationModel split(parameter->ExtractSubKeys());
    } catch (const ParameterLengthMismatchException&) {
    }
    // A decoded clock converts back to the same device seconds.
    {
        const CalendarTimeModel clock(Parameter(CalendarTimeModel::Key.Value(), order, value));
        // The test for a decoded time comes first, so DateTimeUtc is dereferenced only when there
        // is one. The round trip goes from device seconds to a UTC date and back to device
        // seconds.
        if (clock.CalendarTime && CalendarTimeModel(*clock.DateTimeUtc()).CalendarTime != clock.CalendarTime)
            __builtin_trap();
    }
    if (value.size() >= 2) {
        // Joined low byte first whatever the chosen byte order, then sign-extended: bytes FE FF
        // give -2, and 00 80 give -32768. The host status call below casts back to 16 unsigned
        // bits, turning -2 into 65534.
        const int32_t bits = static_cast<int16_t>(value[0] | (value[1] << 8));
        Ostrel::Models::Valve::HumanizeStatus(bits);
        Ostrel::Models::Valve::HumanizeStatusOld(bits);
        Ostrel::Models::Valve::HumanizeHostStatus(static_cast<uint16_t>(bits));
        Ostrel::Models::Valve::HumanizePosition(bits);
    }
    // The raw bytes serve as version text, so it may be empty or contain zero bytes. There is no
    // try around this call: an exception of any type ends the run.
    FirmwareVersion().Parse(std::string(value.begin(), value.end()));
    return 0;
}
