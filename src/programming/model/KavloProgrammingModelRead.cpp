// Reading an electronic meter's programmable settings into the model, and the
// mappers through which every parameter of the replies reaches it.
#include <algorithm>
#include <array>
#include <memory>
#include <vector>

#include <fmt/format.h>

#include "core/Exceptions.hpp"
#include "core/io/MemoryStream.hpp"
#include "platform/model/AlarmLimitModels.hpp"
#include "platform/model/FlowRateModel.hpp"
#include "platform/model/FlowTotalizerModel.hpp"
#include "platform/model/MeterAttributesModel.hpp"
#include "platform/model/PelagonLocalKey.hpp"
#include "platform/model/QuorinFunctionalTypeModel.hpp"
#include "platform/model/QuorinProcessVariablesModel.hpp"
#include "platform/model/SecurityLockModels.hpp"
#include "platform/model/TemperaturePressureModels.hpp"
#include "platform/model/ThreeWireModels.hpp"
#include "platform/model/ThresholdModels.hpp"
#include "platform/protocol/IntegrityStrategies.hpp"
#include "platform/protocol/PelagonKeys.hpp"
#include "platform/protocol/PelagonSubKeys.hpp"
#include "platform/protocol/PelagonTable.hpp"
#include "programming/OutputModels.hpp"
#include "programming/model/KavloProgrammingModel.hpp"
#include "programming/model/PulseOutputConfigurationModel.hpp"

namespace Varnok::Ostrel::Domain::Model::Pelagon {

using Data::AnalogOutputScalingMaximumMeasurementModel;
using Data::HighTemperatureAlarmLimitModel;
using Data::LowTemperatureAlarmLimitModel;
using Data::PulseOutputConfigurationModel;
using Varnok::Ostrel::ViewModel::AlarmWithDurationData;
using Varnok::Pelagon::AlarmDriverConfigurationSubKey;
using Varnok::Pelagon::CRC32IntegrityStrategy;
using Varnok::Pelagon::IPacketSession;
using Varnok::Pelagon::PelagonCoreKey;
using Varnok::Pelagon::PelagonExtendedKey;
using Varnok::Pelagon::PelagonKey;
using Varnok::Pelagon::PelagonPacketBuilder;
using Varnok::Pelagon::PelagonTable;
using Varnok::Pelagon::Model::FlowRateModel;
using Varnok::Pelagon::Model::FlowTotalizerModel;
using Varnok::Pelagon::Model::LeakAlarmLimitModel;
using Varnok::Pelagon::Model::MeterAttributesModel;
using Varnok::Pelagon::Model::NoUsageAlarmLimitModel;
using Varnok::Pelagon::Model::PelagonData;
using Varnok::Pelagon::Model::PelagonLocalKey;
using Varnok::Pelagon::Model::PressureModel;
using Varnok::Pelagon::Model::PressureThresholdHighModel;
using Varnok::Pelagon::Model::PressureThresholdLowModel;
using Varnok::Pelagon::Model::QuorinFunctionalTypeModel;
using Varnok::Pelagon::Model::QuorinProcessVariablesModel;
using Varnok::Pelagon::Model::ReverseTotalAlarmLimitModel;
using Varnok::Pelagon::Model::SecurityLockedKeysModel;
using Varnok::Pelagon::Model::SecurityLockedTablesModel;
using Varnok::Pelagon::Model::TemperatureModel;
using Varnok::Pelagon::Model::ThreeWireChannelModel;
using Varnok::Pelagon::Model::ThreeWireModel;

using ParameterPtr = KavloProgrammingModel::ParameterPtr;
using ReadMapper = KavloProgrammingModel::ReadMapper;

namespace {

// The value from its start. A key answered without a value reads as an
// empty value: a text is empty, a number fails at the end of the stream.
std::shared_ptr<IO::StreamBase> ValueOf(const ParameterPtr& parameter) {
    // A null parameter is a caller's error and throws, unlike a parameter that is there but has no
    // data.
    if (!parameter) throw ArgumentNullException("parameter");
    if (!parameter->Data) {
        // An empty stream can be made only through the parameter's own creator; without one the
        // result is the same end-of-stream error that reading a number would give.
        if (!parameter->StreamCreator) throw EndOfStreamException();
        return parameter->StreamCreator(std::make_shared<IO::MemoryStream>());
    }
    // The stream is shared and may have been read by a model built from the same parameter, so it
    // is put back to the start for each caller.
    parameter->Data->SeekToBeginning();
    return parameter->Data;
}

// The callers test the result for null before reading, as an entry may lack the sub-key.
std::shared_ptr<IO::StreamBase> SubKey(const Varnok::Pelagon::PelagonParameterList& subKeys, const PelagonKey& key) {
    return subKeys[key];
}

// The encoder channels and the functional type come in different packets,
// in either order; whichever comes second links them.
void LinkFunctionalType(KavloProgrammingModel& model) {
    // Does nothing until both models are stored, so both mappers can call it each time. Repeating
    // it merely sets the same link again.
    const auto encoder = model.GetValue<ThreeWireModel>(ThreeWireModel::Key);
    const auto functionalType = model.GetValue<QuorinFunctionalTypeModel>(QuorinFunctionalTypeModel::Key);
    if (encoder && functionalType) encoder->QuorinFunctionalType = functionalType;
}

// The meter sends one parameter per encoder channel. The first one creates the shared model and
// later ones add their channel to it, so the stored model must not be replaced here.
void MapEncoderChannel(const ParameterPtr& parameter, KavloProgrammingModel& model) {
    auto encoder = model.GetValue<ThreeWireModel>(ThreeWireModel::Key);
    if (!encoder) encoder = model.AddKeyValue<ThreeWireModel>();
    const auto channel = std::make_shared<ThreeWireChannelModel>(parameter);
    // A channel that does not say its number is dropped, since the model could not tell it from
    // the others; the model itself stays stored.
    if (channel->ChannelId) encoder->Add(channel);
    LinkFunctionalType(model);
}

// Takes the volume unit, resolution and billing bars from the net channel. The meter can answer
// with several totalizer parameters, and those of other channels are dropped.
void MapTotalizer(const ParameterPtr& parameter, KavloProgrammingModel& model) {
    const auto totalizer = std::make_shared<FlowTotalizerModel>(parameter);
    if (totalizer->ChannelID != static_cast<std::uint8_t>(FlowTotalizerModel::AvailChannels::Net)) return;
    // The unit is checked before the first field is set, so a net channel without one ends the
    // read and leaves no half-filled totalizer values.
    if (!totalizer->Unit) throw InvalidOperationException("Nullable object must have a value.");
    // Absent bars and an absent resolution read as 0, so the model cannot tell them from a
    // reported 0.
    model.BillingBars = totalizer->DisplayBillingBars.value_or(0);
    model.Resolution = totalizer->ResolutionExponent.value_or(0);
    model.VolumeUnitOfMeasure = static_cast<std::int32_t>(*totalizer->Unit);
    // The cast to the base class selects the Key member of PelagonData, under which the model is
    // then stored.
    model.PelagonValues.Add(static_cast<const PelagonData&>(*totalizer).Key, totalizer);
}

// Copies one alarm into the model's separate fields. Alarms 0, 2, 3 and 5 have no duration field
// here, so a duration given for them is dropped, and a number above 9 changes nothing.
void SetFlatAlarmFields(KavloProgrammingModel& model, std::uint8_t alarm, bool enabled,
                        std::optional<std::uint32_t> duration) {
    switch (alarm) {
        case 0: model.EmptyPipeEnabled = enabled; break;
        case 1:
            model.TemperatureAlarmEnabled = enabled;
            model.TemperatureAlarmDuration = duration;
            break;
        case 2: model.LowBatteryIndicatorEnabled = enabled; break;
        case 3: model.NoUsagedIndicatorEnabled = enabled; break;
        case 4:
            model.ReverseFlowIndicatorEnabled = enabled;
            model.ReverseFlowIndicatorDuration = duration;
            break;
        case 5: model.LeakIndicatorEnabled = enabled; break;
        case 6:
            model.ProgramAlertEnabled = enabled;
            model.ProgramAlertDuration = duration;
            break;
        case 7:
            model.MovementAlarmEnabled = enabled;
            model.MovementAlarmDuration = duration;
            break;
        case 8:
            model.PressureAlarmEnabled = enabled;
            model.PressureAlarmDuration = duration;
            break;
        case 9:
            model.ExceedingMaxFlowEnabled = enabled;
            model.ExceedingMaxFlowDuration = duration;
            break;
        default: break;
    }
}

// Keeps each reported alarm twice: as an entry of the Alarms dictionary, from which the alarm
// writer works, and in the separate fields, whose temperature and pressure switches decide whether
// the limits are written. The two have to be set together.
void MapAlarmConfiguration(const ParameterPtr& parameter, KavloProgrammingModel& model) {
    if (!parameter || !parameter->HasData()) return;
    parameter->Data->SeekToBeginning();
    const auto subKeys = parameter->ExtractSubKeys();
    // Taking the sub-keys apart moves the stream, so it is put back for whoever reads the same
    // parameter next.
    parameter->Data->SeekToBeginning();
    const auto index = SubKey(subKeys, AlarmDriverConfigurationSubKey::AlarmIndex);
    // Without an index there is no telling which alarm the entry belongs to.
    if (!index) return;
    const std::uint8_t alarm = index->ReadByte();
    const auto configuration = SubKey(subKeys, AlarmDriverConfigurationSubKey::Configuration);
    // Bit 0 is the enable flag: 0x07 reads as enabled and 0x06 as disabled. A missing
    // configuration also reads as disabled.
    const bool enabled = configuration && (configuration->ReadByte() & 0x01) != 0;
    const auto clear = SubKey(subKeys, AlarmDriverConfigurationSubKey::ClearDuration);
    const std::optional<std::uint32_t> clearDuration = clear ? std::optional(clear->ReadUInt32()) : std::nullopt;

    const auto& names = KavloProgrammingModel::AlarmValueNames();
    const auto name = names.find(alarm);
    // An alarm number without a name is dropped before either copy is set, so the dictionary holds
    // named alarms only from here.
    if (name == names.end()) return;
    const auto withDuration = KavloProgrammingModel::AlarmsWithDuration();
    const bool hasDuration = std::find(withDuration.begin(), withDuration.end(), alarm) != withDuration.end();
    // The two copies treat the duration differently. The dictionary keeps it for the kinds of
    // alarm that have one, even while the alarm is disabled; the separate fields below keep it
    // only while the alarm is enabled.
    model.Alarms.Set(alarm,
                     AlarmWithDurationData(name->second, enabled, alarm, hasDuration ? clearDuration : std::nullopt));
    SetFlatAlarmFields(model, alarm, enabled, enabled ? clearDuration : std::nullopt);
}

// The table holds the ids of the screens the meter shows, so being listed is what makes a screen
// enabled. The row is not kept: a screen's Order is the one from the catalogue.
void MapScreenTable(const ParameterPtr& parameter, KavloProgrammingModel& model) {
    const PelagonTable table(*ValueOf(parameter), parameter->StreamCreator);
    const auto& catalogue = KavloProgrammingModel::ScreenLookupById();
    for (const auto& entry : table.Entries) {
        if (!entry || !entry->Data()) continue;
        entry->Data()->SeekToBeginning();
        const std::uint8_t id = entry->Data()->ReadByte();
        // Rows that hold no known screen id are skipped, padding rows among them when their value
        // is not in the catalogue.
        if (!catalogue.ContainsStoredKey(id)) continue;
        // The screen is copied because the catalogue is shared; enabling the catalogue's own
        // object would carry over into other models.
        auto screen = std::make_shared<Screen>(*catalogue[id]);
        screen->Enabled = true;
        // Setting by id means that an id listed twice still gives one screen.
        model.Screens.Set(id, std::move(screen));
    }
}

// Like the encoder channels, the pulse outputs come one per parameter and gather in one shared
// model, which the first of them creates.
void MapPulseOutput(const ParameterPtr& parameter, KavloProgrammingModel& model) {
    auto pulses = model.GetValue<PulseOutputConfigurationModel>(PulseOutputConfigurationModel::Key);
    if (!pulses) pulses = model.AddKeyValue<PulseOutputConfigurationModel>();
    pulses->AddChannel(parameter);
}

// A unit code, then the limit as a float.
template <class Limit>
void MapTemperatureLimit(const ParameterPtr& parameter, KavloProgrammingModel& model,
                         std::optional<std::uint16_t>& unit, std::optional<double>& threshold) {
    // The limit model is stored for its lock state and for later comparison, while the model's own
    // unit and threshold are filled from a second pass over the same bytes.
    model.AddKeyValue<Limit>(parameter);
    const auto value = ValueOf(parameter);
    // The unit word lies in front of the float, so the two reads must stay in this order.
    unit = value->ReadUInt16();
    threshold = static_cast<double>(value->ReadSingle());
}

// Makes the mapper for keys whose model is just stored, with no field of the programming model to
// fill besides.
template <class T>
ReadMapper Store() {
    return [](const ParameterPtr& parameter, KavloProgrammingModel& model) { model.AddKeyValue<T>(parameter); };
}

// Builds the table from key to mapper. A key without a mapper gets one that does nothing, so a
// reply may hold parameters nobody reads; the alarm driver status and the active alarm icons,
// which are asked for in the full read, end there.
Collections::LazyDictionary<std::uint16_t, ReadMapper> BuildMappers() {
    // Static because the table's fallback uses it without capturing it and outlives this function.
    static const ReadMapper ignore = [](const ParameterPtr&, KavloProgrammingModel&) {};
    Collections::LazyDictionary<std::uint16_t, ReadMapper> table([](const std::uint16_t&) { return ignore; });
    const auto add = [&table](const PelagonKey& key, ReadMapper mapper) { table.Add(key.Value(), std::move(mapper)); };

    add(PelagonCoreKey::MeterIDStringPrimary,
        [](const ParameterPtr& p, KavloProgrammingModel& m) { m.SerialNumber = ValueOf(p)->ReadString(); });
    // The version is two single bytes and a 16-bit number: 2, 5 and 17 give "2.5.17". The reads
    // are separate statements because the order in which function arguments are evaluated is not
    // fixed.
    add(PelagonCoreKey::FirmwareVersion, [](const ParameterPtr& p, KavloProgrammingModel& m) {
        const auto value = ValueOf(p);
        const int major = value->ReadByte();
        const int minor = value->ReadByte();
        const int build = value->ReadUInt16();
        m.Version = fmt::format("{}.{}.{}", major, minor, build);
    });
    add(PelagonCoreKey::ThreeWireConfiguration, MapEncoderChannel);
    // The size field keeps its earlier value when the meter reports no nominal size.
    add(PelagonCoreKey::MeterAttributes, [](const ParameterPtr& p, KavloProgrammingModel& m) {
        const auto attributes = m.AddKeyValue<MeterAttributesModel>(p);
        if (attributes->NominalSize) m.MeterSize = *attributes->NominalSize;
    });
    add(PelagonCoreKey::Pressure, [](const ParameterPtr& p, KavloProgrammingModel& m) {
        m.Pressure = std::make_shared<PressureModel>(p);
        // The model above was built from the same stream, so it is rewound before the second one
        // reads it.
        if (p && p->Data) p->Data->SeekToBeginning();
        m.AddKeyValue<PressureModel>(p);
    });
    add(PelagonCoreKey::FlowTotalizer, MapTotalizer);
    add(PelagonCoreKey::FlowRate, [](const ParameterPtr& p, KavloProgrammingModel& m) {
        const auto rate = m.AddKeyValue<FlowRateModel>(p);
        // Without a unit code the stored model stays, but the volume and time fields keep their
        // earlier values.
        if (!rate->Unit()) return;
        m.RateOfFlowVolumeUnit = static_cast<std::int32_t>(rate->VolumeUnit());
        m.RateOfFlowTimeUnit = static_cast<std::int32_t>(rate->TimeUnit());
    });
    add(PelagonCoreKey::Temperature, [](const ParameterPtr& p, KavloProgrammingModel& m) {
        // The first parameter that yields a fluid temperature unit decides; once the unit is set,
        // further temperature parameters are not even parsed.
        if (m.TemperatureUnit) return;
        const TemperatureModel temperature(p);
        if (const auto fluid = temperature.FluidTemperature()) m.TemperatureUnit = fluid->Unit;
    });
    add(PelagonExtendedKey::AlarmDriverConfiguration, MapAlarmConfiguration);
    add(PelagonExtendedKey::TableReadResponse, MapScreenTable);
    add(PelagonCoreKey::LowTemperatureAlarmLimit, [](const ParameterPtr& p, KavloProgrammingModel& m) {
        MapTemperatureLimit<LowTemperatureAlarmLimitModel>(p, m, m.TemperatureThresholdLow_unit,
                                                           m.TemperatureThresholdLow);
    });
    add(PelagonCoreKey::HighTemperatureAlarmLimit, [](const ParameterPtr& p, KavloProgrammingModel& m) {
        MapTemperatureLimit<HighTemperatureAlarmLimitModel>(p, m, m.TemperatureThresholdHigh_unit,
                                                            m.TemperatureThresholdHigh);
    });
    add(PelagonCoreKey::LowPressureAlarmLimit, Store<PressureThresholdLowModel>());
    add(PelagonCoreKey::HighPressureAlarmLimit, Store<PressureThresholdHighModel>());
    add(PelagonExtendedKey::SecurityLockedKeys, [](const ParameterPtr& p, KavloProgrammingModel& m) {
        // An empty answer is not stored, which the full read then treats as a meter without locked
        // keys.
        if (p && p->HasData()) m.AddKeyValue<SecurityLockedKeysModel>(p);
    });
    add(PelagonExtendedKey::SecurityLockedTables, Store<SecurityLockedTablesModel>());
    add(PelagonExtendedKey::AnalogOutputScalingMaximumMeasurement, Store<AnalogOutputScalingMaximumMeasurementModel>());
    add(PelagonExtendedKey::QuorinFunctionalType, [](const ParameterPtr& p, KavloProgrammingModel& m) {
        // The raw 16-bit code goes to the model itself, and the typed model is stored next to it.
        // The link comes last because it looks for the stored one.
        m.SetFunctionalType(ValueOf(p)->ReadUInt16());
        m.AddKeyValue<QuorinFunctionalTypeModel>(p);
        LinkFunctionalType(m);
    });
    add(PelagonCoreKey::NoUsageAlarmLimit, Store<NoUsageAlarmLimitModel>());
    add(PelagonCoreKey::ReverseTotalAlarmLimit, Store<ReverseTotalAlarmLimitModel>());
    add(PelagonCoreKey::LeakAlarmLimit, Store<LeakAlarmLimitModel>());
    // The flag matters when the screens are written back: on a MID meter three of them go out even
    // if they are disabled.
    add(PelagonLocalKey::QuorinProcessVariables, [](const ParameterPtr& p, KavloProgrammingModel& m) {
        m.IsMid = m.AddKeyValue<QuorinProcessVariablesModel>(p)->IsMid();
    });
    add(PelagonExtendedKey::PulseOutputConfiguration, MapPulseOutput);
    return table;
}

// Hands each parameter to the mapper of its key, in the order of the reply. Mappers that depend on
// one another must therefore cope with either order, as the encoder and functional type do.
void Dispatch(const std::shared_ptr<Varnok::Pelagon::PelagonPacket>& reply, KavloProgrammingModel& model) {
    // A null reply stands for no answer and ends the read, so it is not mistaken for a meter with
    // nothing to report.
    if (!reply) throw TimeoutException("The meter did not answer the programming read.");
    const auto& mappers = KavloProgrammingModel::readingMeterMappers();
    for (const auto& parameter : reply->Parameters) {
        if (!parameter) continue;
        mappers[parameter->KeyValue](parameter, model);
    }
}

// Each read request gets a fresh builder with its own CRC32 check.
PelagonPacketBuilder NewRequest() { return PelagonPacketBuilder(std::make_shared<CRC32IntegrityStrategy>()); }

}  // namespace

const Collections::LazyDictionary<std::uint16_t, ReadMapper>& KavloProgrammingModel::readingMeterMappers() {
    // Built on the first call and shared from then on. The language makes this initialization run
    // once even if several threads arrive together.
    static const auto mappers = BuildMappers();
    return mappers;
}

// Asks for all the keys in one packet and maps the single reply before returning, so consecutive
// calls fill the model in the order in which they are made.
void KavloProgrammingModel::PreformReadMeterRequest(IPacketSession& session, KavloProgrammingModel& model,
                                                    std::span<const PelagonKey> keys) {
    // With nothing to ask for, no packet is sent and no answer is awaited.
    if (keys.empty()) return;
    auto request = NewRequest();
    for (const auto& key : keys) request.Parameters.Add(key);
    session.Send(request);
    Dispatch(session.Receive(), model);
}

void KavloProgrammingModel::PreformTableReadRequest(IPacketSession& session, KavloProgrammingModel& model,
                                                    std::uint8_t tableId, std::uint8_t startRow, std::uint8_t startCol,
                                                    std::uint8_t endRow, std::uint8_t endCol) {
    auto request = NewRequest();
    // The five bytes are the table id and then the start row, start column, end row and end
    // column; this order is the command's layout. The lambda copies the arguments, so it does not
    // depend on this call.
    request.Parameters.Add(PelagonExtendedKey::TableReadCommand.Value(), [=](IO::StreamBase& s) {
        s.WriteByte(tableId).WriteByte(startRow).WriteByte(startCol).WriteByte(endRow).WriteByte(endCol);
    });
    session.Send(request);
    Dispatch(session.Receive(), model);
}

// Reads a meter in four exchanges, three for groups of keys and one for the screen table, and then
// marks the locked values. An exchange without an answer throws, so a returned model has had a
// reply to each of the four.
std::unique_ptr<KavloProgrammingModel> KavloProgrammingModel::FromSerial(IPacketSession& session) {
    auto model = std::make_unique<KavloProgrammingModel>();
    // The length of each key list is written out in its type, so it has to be changed together
    // with the list.
    const std::array<PelagonKey, 4> locks{
        PelagonExtendedKey::SecurityLockedKeys, PelagonExtendedKey::SecurityLockedTables,
        PelagonExtendedKey::QuorinFunctionalType, PelagonLocalKey::QuorinProcessVariables};
    const std::array<PelagonKey, 9> sensors{PelagonExtendedKey::AlarmDriverConfiguration,
                                            PelagonCoreKey::ThreeWireConfiguration,
                                            PelagonCoreKey::Temperature,
                                            PelagonCoreKey::LowTemperatureAlarmLimit,
                                            PelagonCoreKey::HighTemperatureAlarmLimit,
                                            PelagonCoreKey::Pressure,
                                            PelagonCoreKey::LowPressureAlarmLimit,
                                            PelagonCoreKey::HighPressureAlarmLimit,
                                            PelagonCoreKey::FlowRate};
    const std::array<PelagonKey, 10> meter{PelagonCoreKey::MeterIDStringPrimary,
                                           PelagonCoreKey::FlowTotalizer,
                                           PelagonCoreKey::MeterAttributes,
                                           PelagonCoreKey::NoUsageAlarmLimit,
                                           PelagonCoreKey::ReverseTotalAlarmLimit,
                                           PelagonCoreKey::LeakAlarmLimit,
                                           PelagonExtendedKey::AlarmDriverStatus,
                                           PelagonExtendedKey::AnalogOutputScalingMaximumMeasurement,
                                           PelagonExtendedKey::PulseOutputConfiguration,
                                           PelagonExtendedKey::DisplayActiveAlarmIcons};
    PreformReadMeterRequest(session, *model, locks);
    PreformReadMeterRequest(session, *model, sensors);
    PreformReadMeterRequest(session, *model, meter);
    // Rows 0 to 31 of column 0, both ends included: the same 32 rows that the screen writer fills.
    PreformTableReadRequest(session, *model, ScreenTableKey, 0, 0, 31, 0);

    // A meter that reports no locked keys has none locked.
    const auto lockedKeys = model->GetValue<SecurityLockedKeysModel>();
    // The span refers to the stored list without copying it, so lockedKeys has to stay in scope
    // until the lock state has been applied.
    const std::span<const std::uint16_t> locked =
        lockedKeys ? std::span<const std::uint16_t>(lockedKeys->LockedKeys) : std::span<const std::uint16_t>();
    // The pointers are borrowed: the model goes on owning the values, and the list is used just
    // for the call below.
    std::vector<PelagonData*> values;
    for (const auto& value : model->PelagonValues.Values()) values.push_back(value.get());
    // This has to follow the last read, as a value stored afterwards would miss its lock state.
    PelagonData::ApplyLockState(values, locked);
    return model;
}

}  // namespace Varnok::Ostrel::Domain::Model::Pelagon
