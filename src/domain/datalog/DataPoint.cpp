/*
 * Decodes logged records from packet parameters. DataPointList picks the data-point parameters out
 * of a packet, splits each into sub-keys and feeds these to a DataPoint, whose AddParameter
 * switches on the key and reads the value from the parameter's stream. Each new record starts as a
 * copy of the last one in the list, so a field that is not sent again keeps its earlier value; the
 * order in which parameters arrive therefore matters. The meter status is built last, from text
 * and a technology byte that arrive as separate entries.
 */
#include "domain/datalog/DataPoint.hpp"

#include <cmath>

#include <fmt/format.h>

#include "core/DateTimeExtensions.hpp"
#include "core/text/Ascii.hpp"
#include "core/text/DateText.hpp"
#include "domain/models/Valve.hpp"
#include "platform/model/DataPointSubKey.hpp"
#include "platform/model/OperatingModeModel.hpp"
#include "platform/model/PelagonHelper.hpp"
#include "platform/protocol/PelagonKeys.hpp"

namespace Varnok::Pelagon::Model {

namespace {

using Key = DataPointSubKey;

// Reads below the first special value; the flag only for a measurement error.
void ReadPressure(std::uint8_t value, std::optional<std::uint8_t>& reading, bool& exception) {
    // A special value leaves the reading as it was, possibly one carried over. For example 40 is
    // stored, 253 changes nothing and clears the flag, and 254 changes nothing and sets it.
    if (value < static_cast<std::uint8_t>(DataPoint::PressureReadState::SaturatedPressureMeasurement)) reading = value;
    exception = value == static_cast<std::uint8_t>(DataPoint::PressureReadState::MeasurementError);
}

using Text::Ascii::IsBlank;

}  // namespace

DataPoint DataPoint::CopyOf(const DataPoint& source) {
    DataPoint copy = source;
    // The flags describe a single measurement, so a fault in one record must not show up in the
    // next one that sends no sensor byte.
    copy.FluidTemperatureSensorException = false;
    copy.FluidPressureSensorException = false;
    // Only parses when the source has no parsed status; otherwise the copy shares the source's
    // object.
    if (!copy.MeterStatus) copy.SetMeterStatus();
    return copy;
}

// Exponent -2 gives 0.01 and 3 gives 1000; without an exponent the raw count is taken as the full
// reading.
double DataPoint::ResolutionMultiplier() const {
    return ResolutionExponent ? std::pow(10.0, *ResolutionExponent) : 1.0;
}

// Only negative exponents need decimals: -3 gives 3, while 2 or no exponent gives 0.
std::int32_t DataPoint::ResolutionDecimals() const {
    return ResolutionExponent && *ResolutionExponent < 0 ? -*ResolutionExponent : 0;
}

std::optional<double> DataPoint::MeterReadingFull() const {
    if (!MeterReadingRaw) return std::nullopt;
    return *MeterReadingRaw * ResolutionMultiplier();
}

std::string DataPoint::ToString() const { return DataPointTime ? Text::GeneralDateText(*DataPointTime) : "No date"; }

void DataPoint::AddParameter(const PelagonParameter& parameter) {
    // Returns before Data is dereferenced below.
    if (!parameter.HasData()) return;
    auto& s = *parameter.Data;
    // The stream keeps its position between reads, so it is rewound in case something has read it
    // already. This moves the stream even though the parameter is const.
    s.SeekToBeginning();
    switch (parameter.KeyValue) {
        case Key::TimeStamp:
            DataPointTimeEpochOffset = s.ReadUInt32();
            DataPointTime = DateTimeExtensions::FromVarnokTime(DataPointTimeEpochOffset);
            break;
        case Key::MeterReadingInt: MeterReadingRaw = s.ReadUInt32(); break;
        case Key::MeterReadingString: MeterReadingString = s.ReadString(); break;
        case Key::MeterStatus: MeterStatusString = s.ReadString(); break;
        case Key::ValveStatus: ValveStatus = Ostrel::Models::Valve::HumanizeStatus(s.ReadUInt16()); break;
        case Key::EndpointStatus: EndpointStatus = PelagonHelper::HumanizeStatus(s.ReadUInt16()); break;
        case Key::EncoderSerialNumber: MeterSerialNumber = s.ReadString(); break;
        case Key::MeterReadingSecondary: MeterReadingSecondaryTotalizer = s.ReadUInt32(); break;
        // Millivolts: the quotient nearest the exact decimal volts.
        case Key::EndpointBatteryPrimary: EndpointPrimaryVoltage = s.ReadUInt16() / 1000.0; break;
        case Key::EndpointBatterySecondary: EndpointSecondaryVoltage = s.ReadUInt16() / 1000.0; break;
        case Key::EndpointTemperature: EndpointTemperature = PelagonHelper::HumanizeRawTemp(s.ReadUInt16()); break;
        case Key::ValvePosition: ValvePositionInteger = s.ReadUInt16(); break;
        case Key::MeterReadingDialCount:
            MeterReadingDialCount = PelagonHelper::HumanizeMeterReadingDialCount(s.ReadByte());
            break;
        case Key::MeterTech: MeterTechByte = s.ReadByte(); break;
        case Key::WaterTemperature: {
            const auto value = s.ReadByte();
            // Values from 124 up are states, not degrees, and leave the earlier temperature in
            // place. A byte of 20 is stored and clears the flag; 126 stores nothing and sets it.
            if (value < static_cast<std::uint8_t>(TemperatureReadState::NotAvailable)) FluidTemperatureC = value;
            FluidTemperatureSensorException =
                value == static_cast<std::uint8_t>(TemperatureReadState::MeasurementError);
            break;
        }
        case Key::WaterPressureMinimum:
            ReadPressure(s.ReadByte(), FluidPressureMinimumValue, FluidPressureSensorException);
            break;
        case Key::WaterPressureMaximum:
            ReadPressure(s.ReadByte(), FluidPressureMaximumValue, FluidPressureSensorException);
            break;
        case Key::WaterPressureAverage:
            ReadPressure(s.ReadByte(), FluidPressureAverageValue, FluidPressureSensorException);
            break;
        case Key::MeterTemperature: MeterAmbientTemperature = fmt::format("{} {}", s.ReadByte(), "°C"); break;
        case 0x15: OperatingMode = OperatingModeModel::GetMeterOperatingModeDescription(s.ReadUInt16()); break;
        // Read as a signed byte, because fractional resolutions have negative exponents: the byte
        // 0xFE is -2.
        case Key::MeterReadingIntegerResolution: ResolutionExponent = s.ReadSByte(); break;
        case 0x17:
            // Each read advances the stream, so these six lines must stay in the order of the
            // bytes.
            QuorinAnalogStatus.MinimumStage1GainStatusR1 = s.ReadByte();
            QuorinAnalogStatus.MaximumStage1GainStatusR1 = s.ReadByte();
            QuorinAnalogStatus.AverageStage1GainStatusR1 = s.ReadByte();
            QuorinAnalogStatus.MinimumStage1GainStatusGM1 = s.ReadByte();
            QuorinAnalogStatus.MaximumStage1GainStatusGM1 = s.ReadByte();
            QuorinAnalogStatus.AverageStage1GainStatusGM1 = s.ReadByte();
            break;
        case 0x18: QuorinSensorStatus = PelagonHelper::HumanizeQuorinSensorStatus(s.ReadByte()); break;
        case Key::FlowRateMaximum: FlowRateMaximum = fmt::format("{} %", s.ReadByte()); break;
        default: break;
    }
}

DataPoint& DataPoint::AddParameters(const PelagonParameterList& parameters) {
    // Entries are applied in list order, so when a key occurs twice the later one overwrites the
    // earlier.
    for (const auto& parameter : parameters)
        if (parameter) AddParameter(*parameter);
    return *this;
}

void DataPoint::SetMeterStatus() {
    // Without status text the existing MeterStatus is kept, not cleared.
    if (IsBlank(MeterStatusString)) return;
    std::optional<std::string> tech;
    // The string is held in a local because the constructor receives only a view of it. Without a
    // technology byte no translation is passed.
    if (MeterTechByte) tech = Devices::VarnokSensusMField::TranslateMeterTech(*MeterTechByte);
    MeterStatus = std::make_shared<const Devices::VarnokSensusMField>(
        MeterStatusString, tech ? std::optional<std::string_view>(*tech) : std::nullopt);
}

void DataPointList::AddRangeFromPacket(const PelagonPacket& packet) {
    std::vector<std::shared_ptr<PelagonParameter>> points;
    for (const auto& parameter : packet.Parameters)
        if (parameter && parameter->KeyValue == PelagonCoreKey::DataPoint && parameter->HasData())
            points.push_back(parameter);
    AddRangeFromParameters(points);
}

void DataPointList::AddRangeFromParameters(const std::vector<std::shared_ptr<PelagonParameter>>& parameters) {
    for (const auto& parameter : parameters)
        if (parameter) AddFromParameter(*parameter);
}

void DataPointList::AddFromParameter(const PelagonParameter& parameter) {
    // An empty list starts from a blank record. The copy is a separate value, so the list may
    // reallocate when it is added.
    DataPoint point = empty() ? DataPoint() : DataPoint::CopyOf(back());
    // Rewound before the sub-keys are extracted, as the stream may have been read before.
    if (parameter.Data) parameter.Data->SeekToBeginning();
    point.AddParameters(parameter.ExtractSubKeys());
    // Must follow AddParameters: the status text and the technology byte can come in either order,
    // and both are needed here.
    point.SetMeterStatus();
    // The time carries over too, so once the list ends in a dated record, later ones pass this
    // test even without their own time. A dropped record's values are lost to those that follow.
    if (point.IsValid()) push_back(std::move(point));
}

}  // namespace Varnok::Pelagon::Model
