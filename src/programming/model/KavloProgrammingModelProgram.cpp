// The program packet's writers: what of the edited screen goes back to the meter.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <vector>

#include "core/EnumNames.hpp"
#include "domain/vocabulary/AlarmNames.hpp"
#include "errors/CodedErrors.hpp"
#include "errors/ForwardErrorException.hpp"
#include "platform/model/ConversionHelper.hpp"
#include "platform/model/FlowRateModel.hpp"
#include "platform/model/FlowTotalizerModel.hpp"
#include "platform/model/MeterAttributesModel.hpp"
#include "platform/model/QuorinFunctionalTypeModel.hpp"
#include "platform/model/QuorinProcessVariablesModel.hpp"
#include "platform/model/SecurityLockModels.hpp"
#include "platform/model/TemperaturePressureModels.hpp"
#include "platform/model/ThreeWireModels.hpp"
#include "platform/protocol/PelagonKeys.hpp"
#include "platform/protocol/PelagonSubKeys.hpp"
#include "platform/protocol/PelagonTable.hpp"
#include "programming/AlarmDriverModels.hpp"
#include "programming/OutputModels.hpp"
#include "programming/model/KavloProgrammingModel.hpp"
#include "programming/model/PulseOutputConfigurationModel.hpp"

namespace Varnok::Ostrel::Domain::Model::Pelagon {

using Data::AnalogOutputScalingMaximumMeasurementModel;
using Data::PulseOutputConfigurationModel;
using Varnok::Ostrel::Domain::Communication::ForwardErrorException;
using Varnok::Ostrel::Model::CodedErrors;
using Varnok::Ostrel::Programming::ScreenKeys;
using Varnok::Pelagon::AlarmDriverConfigurationSubKey;
using Varnok::Pelagon::FlowRateSubKey;
using Varnok::Pelagon::FlowTotalizerSubKey;
using Varnok::Pelagon::PelagonCoreKey;
using Varnok::Pelagon::PelagonExtendedKey;
using Varnok::Pelagon::PelagonKey;
using Varnok::Pelagon::PelagonPacketBuilder;
using Varnok::Pelagon::PelagonParameterList;
using Varnok::Pelagon::PelagonSubKeyValueBuilder;
using Varnok::Pelagon::PelagonTable;
using Varnok::Pelagon::PressureSubKey;
using Varnok::Pelagon::PulseOutputConfigurationSubKey;
using Varnok::Pelagon::TableValue;
using Varnok::Pelagon::TemperatureSubKey;
using Varnok::Pelagon::ValueWriter;
using Varnok::Pelagon::Model::ConversionHelper;
using Varnok::Pelagon::Model::FlowRateModel;
using Varnok::Pelagon::Model::FlowTotalizerModel;
using Varnok::Pelagon::Model::MeterAttributesModel;
using Varnok::Pelagon::Model::PressureModel;
using Varnok::Pelagon::Model::QuorinFunctionalTypeModel;
using Varnok::Pelagon::Model::SecurityLockedKeysModel;
using Varnok::Pelagon::Model::SecurityLockedTablesModel;
using Varnok::Pelagon::Model::TemperatureModel;
using Varnok::Pelagon::Model::ThreeWireModel;
using Varnok::Pelagon::Model::TimeUnit;
using Varnok::Pelagon::Model::VolumeUnit;

namespace {

// The screen table is one column of 32 rows and is written whole. The reading side asks for the
// same rows, 0 to 31.
constexpr std::size_t ScreenRows = 32;
// Fills the rows behind the last chosen screen, so a shorter list overwrites what the longer one
// before it left in the table.
constexpr std::uint8_t EmptyScreenRow = 0xFF;
// Written when the temperature alarm is enabled but the model holds no high threshold. The low
// limit falls back to 0.0 in the same case. Both are in Celsius.
constexpr float DefaultHighTemperatureLimit = 60.0f;
// Target unit of the limit conversion. The reading side takes the first word of a limit as its
// unit code, so the zero word written in front of the limit is this same code.
constexpr std::uint8_t CelsiusUnit = 0;

// A meter that reports no locked keys, or an empty list, has none locked.
bool LockedBy(const FirmwareModel& previous, const PelagonKey& key) {
    const auto locks = previous.Get<SecurityLockedKeysModel>();
    return locks && locks->IsLocked(key);
}

// Tells whether an earlier writer has already put an entry for the key into this packet. The unit
// writers ask it so that they do not add a second set, which makes the order in which writers run
// decide whose entry goes out. The key alone is compared, not the channel inside the entry.
bool HasEntry(const PelagonPacketBuilder& builder, const PelagonKey& key) {
    return std::any_of(builder.Parameters.begin(), builder.Parameters.end(),
                       [&](const auto& entry) { return entry.KeyValue == key.Value(); });
}

// The first entry of the sub-key, when it holds a byte.
std::optional<std::uint8_t> SubKeyByte(const PelagonParameterList& subKeys, const PelagonKey& subKey) {
    // The search ends at the first match: if that entry has no data the result is empty, even if a
    // later entry of the same sub-key holds a byte.
    for (const auto& entry : subKeys)
        if (entry && entry->KeyValue == subKey.Value())
            return entry->HasData() ? std::optional(entry->Data->ReadByte()) : std::nullopt;
    return std::nullopt;
}

// Turns a number from the request into an enum member, or into nothing when the enum has no such
// member. Callers choose what nothing means: the totalizer part throws, the rate-of-flow part
// leaves its entry out.
template <class E>
std::optional<E> Member(std::int64_t value) {
    using Underlying = std::underlying_type_t<E>;
    // The range is tested before the cast, because the cast would wrap: with a 16-bit underlying
    // type 65537 would become 1 and could pass as a defined member.
    if (value < std::numeric_limits<Underlying>::min() || value > std::numeric_limits<Underlying>::max())
        return std::nullopt;
    const auto member = static_cast<E>(value);
    return IsDefined(member) ? std::optional(member) : std::nullopt;
}

// A value from the request that its field cannot hold is refused before
// anything is sent, not cut to fit.
[[noreturn]] void RefuseRequest() {
    throw ForwardErrorException(CodedErrors::ProgrammingJsonParsingError("Error processing JSON"));
}

// Passes when the request carries both names or neither; exactly one of them refuses the whole
// request.
void RequireBoth(const KavloProgrammingModel& model, std::string_view one, std::string_view other) {
    if (model.Carries(one) != model.Carries(other)) RefuseRequest();
}

// The meter's float fields hold finite numbers only: no NaN, no infinity.
float Writable(float value) {
    if (!std::isfinite(value)) RefuseRequest();
    return value;
}

// The 6-byte limit value: a zero word, then the limit in Celsius.
void AppendTemperatureLimit(PelagonPacketBuilder& builder, const PelagonKey& key, std::optional<double> threshold,
                            std::optional<std::uint16_t> unit, float whenEmpty) {
    // The fallback is used when there is no threshold at all. A threshold that the conversion
    // gives no result for is written as 0.0 instead, and one that converts to NaN or infinity
    // refuses the request.
    float celsius = whenEmpty;
    if (threshold)
        celsius = Writable(ConversionHelper::ConvertTemperature(threshold, unit, CelsiusUnit).value_or(0.0f));
    // The limit is captured by value, so the writer does not depend on this call's locals still
    // being there when it runs.
    builder.Parameters.Add(key.Value(),
                           ValueWriter([celsius](IO::StreamBase& s) { s.WriteUInt16(0).WriteSingle(celsius); }));
}

// The first unit among the edited channels.
template <class Channels>
std::optional<std::uint16_t> FirstUnit(const Channels& channels) {
    // Null channels and channels without a unit are passed over; the result is empty when no
    // channel has one.
    for (const auto& channel : channels)
        if (channel && channel->Unit) return channel->Unit;
    return std::nullopt;
}

// Every channel of the meter's unit model whose unit differs from the new one
// gets the new one; Unit is sub-key 7 and ChannelID 1 under both keys.
template <class UnitModel, class SubKey>
void ProgramUnit(PelagonPacketBuilder& builder, const FirmwareModel& previous, const KavloProgrammingModel& model,
                 const PelagonKey& key) {
    // Nothing is written when the meter's old model is missing, is locked or has no channel with a
    // unit: there would be no old unit to compare with and no channel to address.
    const auto old = previous.Get<UnitModel>();
    if (!old || old->Locked || !FirstUnit(old->Channels())) return;
    const auto edited = model.Stored<UnitModel>(key);
    if (!edited) return;
    // One unit is taken for all channels, the first found among the edited ones; differing units
    // on later edited channels have no effect.
    const auto unit = FirstUnit(edited->Channels());
    if (!unit) return;
    for (const auto& channel : old->Channels()) {
        // The comparison is made per channel. With a new unit of 2 and old channels in units 2 and
        // 3, the first is skipped and the second alone gets an entry. A channel without an id
        // cannot be addressed and is skipped too.
        if (!channel->Unit || !channel->ChannelId || *channel->Unit == *unit) continue;
        const std::uint8_t id = *channel->ChannelId;
        // Each changed channel gets its own entry under the key, naming the channel by the id the
        // meter reported rather than by its position.
        builder.Parameters.AddSubKey(key.Value(), [id, unit](PelagonSubKeyValueBuilder& entries) {
            entries.Add(SubKey::ChannelID, id);
            entries.Add(SubKey::Unit, *unit);
        });
    }
}

// Wraps a float as a writer for the sub-keys that hold one. The value is copied into the writer,
// so the caller's variable may go away.
ValueWriter Single(float value) {
    return [value](IO::StreamBase& s) { s.WriteSingle(value); };
}

}  // namespace

// Builds the complete list of screen ids in display order and sends it as one table write. There
// is no comparison with the old table: a request that carries screens rewrites all rows.
void KavloProgrammingModel::ProgramScreens(PelagonPacketBuilder& packetBuilder, const FirmwareModel& prevFirmwareValues,
                                           const PacketPtr&) const {
    // Without this check a request that says nothing about screens would still send a table, built
    // from whatever the model happens to hold.
    if (!CarriesScreens) return;
    // A meter that reports no table locks, or does not say whether its screens are locked, is
    // treated as unlocked.
    if (const auto tables = prevFirmwareValues.Get<SecurityLockedTablesModel>();
        tables && tables->AreScreensLocked().value_or(false))
        return;

    std::vector<ScreenPtr> ordered;
    for (const auto& [id, screen] : Screens) ordered.push_back(screen);
    // The position after sorting becomes the table row. The sort is stable, so screens that share
    // an Order value stay in the sequence in which the dictionary lists them.
    std::stable_sort(ordered.begin(), ordered.end(),
                     [](const ScreenPtr& a, const ScreenPtr& b) { return a->Order < b->Order; });

    // A missing product code counts as not integral, which drops the communication status screen
    // below even if it was enabled.
    const bool integral = ProductCode && ProductCode->IsQuorinIntegral();
    const auto is = [](const ScreenPtr& screen, ScreenKeys key) {
        return screen->Id == static_cast<std::uint8_t>(key);
    };
    std::vector<TableValue> cells;
    for (const auto& screen : ordered) {
        if (!integral && is(screen, ScreenKeys::CommunicationStatus)) continue;
        // These stay on a MID meter's display whatever was chosen.
        const bool keptOnMid = is(screen, ScreenKeys::EventCounter) || is(screen, ScreenKeys::AllSegmentsOn) ||
                               is(screen, ScreenKeys::AllSegmentsOff);
        // A disabled screen leaves no gap: the next chosen one moves up, and the empty rows all
        // come after the last id.
        if (screen->Enabled || (IsMid && keptOnMid)) cells.emplace_back(screen->Id);
    }
    while (cells.size() < ScreenRows) cells.emplace_back(EmptyScreenRow);

    PelagonTable table(1, packetBuilder.StreamCreator());
    table.TableId = ScreenTableKey;
    table.StartRow = 0;
    table.StartColumn = 0;
    // The end row is inclusive, so 32 rows end at 31. It has to agree with the number of cells,
    // which is why the list was padded first.
    table.EndRow = static_cast<std::uint8_t>(ScreenRows - 1);
    table.EndColumn = 0;
    table.SetDescriptor(1);
    // Table and cells are both held by value in the writer, since they are locals here. The cells
    // are moved in, so the local list must not be used after this statement.
    packetBuilder.Parameters.Add(
        PelagonExtendedKey::TableWriteResponse.Value(),
        ValueWriter([table, cells = std::move(cells)](IO::StreamBase& s) { table.WriteTableDataToStream(s, cells); }));
}

// Writes the alarm switches first and the temperature and pressure limits after them. The switches
// are built from the meter's own reported entries in the packet, so an alarm the meter did not
// report is not written even if the model holds it. The limits come from the model alone and are
// handled even without a packet.
void KavloProgrammingModel::ProgramAlarmConfiguration(PelagonPacketBuilder& packetBuilder,
                                                      const FirmwareModel& prevFirmwareValues,
                                                      const PacketPtr& packet) const {
    using Sub = AlarmDriverConfigurationSubKey;
    const auto& configurationKey = PelagonExtendedKey::AlarmDriverConfiguration;
    if (packet && !LockedBy(prevFirmwareValues, configurationKey)) {
        const auto withDuration = AlarmsWithDuration();
        for (const auto& parameter : packet->Parameters) {
            if (!parameter || parameter->KeyValue != configurationKey.Value()) continue;
            // The packet's streams are shared with whoever read them before and may stand at their
            // end, so each is rewound before its sub-keys are taken apart.
            if (parameter->Data) parameter->Data->SeekToBeginning();
            const auto subKeys = parameter->ExtractSubKeys();
            const auto index = SubKeyByte(subKeys, Sub::AlarmIndex);
            const auto reported = SubKeyByte(subKeys, Sub::Configuration);
            // An entry is left alone when it names no alarm, reports no configuration byte to
            // start from, or belongs to an alarm the model holds nothing for.
            if (!index || !reported || !Alarms.ContainsStoredKey(*index)) continue;
            const auto alarm = Alarms.Get(*index);
            // Bit 0 is the enable flag; the other seven bits go back as the meter reported them. A
            // reported 0x06 becomes 0x07 when the alarm is enabled, and a reported 0x07 becomes
            // 0x06 when it is disabled.
            const std::uint8_t configuration = alarm.Value ? static_cast<std::uint8_t>(*reported | 0x01)
                                                           : static_cast<std::uint8_t>(*reported & ~0x01);
            // The duration stays empty for a disabled alarm, for one outside the list of alarms
            // with a duration, and for one whose duration is not set. In these cases the sub-key
            // is left out of the entry instead of being sent as zero.
            std::optional<std::uint32_t> clear;
            if (alarm.Value && std::find(withDuration.begin(), withDuration.end(), *index) != withDuration.end())
                clear = alarm.Duration;
            // The lambda refers to locals of this loop pass, so it relies on being run before
            // AddSubKey returns. Do not store it for later without changing the captures.
            packetBuilder.Parameters.AddSubKey(configurationKey.Value(), [&](PelagonSubKeyValueBuilder& entries) {
                entries.Add(Sub::AlarmIndex, *index);
                entries.Add(Sub::Configuration, configuration);
                if (clear) entries.Add(Sub::ClearDuration, *clear);
            });
        }
    }

    // The limits are rewritten whenever their alarm is enabled, changed or not.
    if (TemperatureAlarmEnabled) {
        // Each limit has its own lock check, so a locked high limit does not stop the low one from
        // being written, and the lock on the alarm switches above has no bearing on either.
        if (!LockedBy(prevFirmwareValues, PelagonCoreKey::HighTemperatureAlarmLimit))
            AppendTemperatureLimit(packetBuilder, PelagonCoreKey::HighTemperatureAlarmLimit, TemperatureThresholdHigh,
                                   TemperatureThresholdHigh_unit, DefaultHighTemperatureLimit);
        if (!LockedBy(prevFirmwareValues, PelagonCoreKey::LowTemperatureAlarmLimit))
            AppendTemperatureLimit(packetBuilder, PelagonCoreKey::LowTemperatureAlarmLimit, TemperatureThresholdLow,
                                   TemperatureThresholdLow_unit, 0.0f);
    }
    if (PressureAlarmEnabled) {
        // A limit the request did not carry is not written.
        const auto append = [&](const auto& limit, const PelagonKey& key) {
            // A missing limit and a locked one are both passed over silently; the other limit is
            // still handled.
            if (!limit || LockedBy(prevFirmwareValues, key)) return;
            // Bar is never larger than the value entered: a value that fits stays fitting.
            if (limit->Value) Writable(static_cast<float>(*limit->Value));
            // The limit model writes its own entry. The check has to come before this call,
            // because refusing afterwards would leave the entry in the packet.
            limit->AppendProgramBuilder(packetBuilder);
        };
        append(PressureThresholdHigh(), PelagonCoreKey::HighPressureAlarmLimit);
        append(PressureThresholdLow(), PelagonCoreKey::LowPressureAlarmLimit);
    }
}

// Writes three separate groups: the totalizer's unit and resolution, the encoder digits and the
// rate-of-flow unit. A lock or a missing value skips its own group and lets the others go on. A
// refused request or an unsupported size or unit throws, which ends the whole method.
void KavloProgrammingModel::ProgramEncoder(PelagonPacketBuilder& builder, const FirmwareModel& prevFirmwareValues,
                                           const PacketPtr& packet) const {
    // Each of these entries holds both settings of its pair, so neither may
    // come from the model's defaults: a request carrying one alone is refused
    // rather than answered as saved with nothing written.
    RequireBoth(*this, UnitOfMeasure_name, BillingUnit_name);
    RequireBoth(*this, RateOfFlowUnit_name, RateOfFlowTime_name);
    // Size and functional type are taken from the packet here, while the locks come from the
    // previous values.
    const MeterAttributesModel attributes(packet);
    // Both names must be carried, the key must be unlocked and not yet in the packet, and the
    // meter must report a size, since the resolution cannot be looked up without one.
    if (Carries(UnitOfMeasure_name) && Carries(BillingUnit_name) &&
        !LockedBy(prevFirmwareValues, PelagonCoreKey::FlowTotalizer) &&
        !HasEntry(builder, PelagonCoreKey::FlowTotalizer) && attributes.NominalSize) {
        const std::uint16_t sizeCode = *attributes.NominalSize;
        const auto size = Member<Varnok::Pelagon::Model::MeterSize>(sizeCode);
        if (!size) throw ForwardErrorException(CodedErrors::UnsupportedMeterSize(sizeCode));
        const auto unit = Member<VolumeUnit>(VolumeUnitOfMeasure);
        if (!unit) throw ForwardErrorException(CodedErrors::UnsupportedUnitOfMeasure(VolumeUnitOfMeasure));
        const auto& resolutions = FlowTotalizerModel::ResolutionXref();
        // The lookup takes two steps: size and unit give a resolution, and the resolution gives an
        // exponent. A miss in the first step is turned into the end of the second table, so one
        // test below covers both and no end iterator is dereferenced.
        const auto resolution = resolutions.find({*size, *unit});
        const auto& exponents = FlowTotalizerModel::ResolutionToExponent();
        const auto exponent = resolution == resolutions.end() ? exponents.end() : exponents.find(resolution->second);
        if (exponent == exponents.end())
            throw ForwardErrorException(CodedErrors::UnsupportedMeterSizeUom(sizeCode, VolumeUnitOfMeasure));
        // The billing unit comes from the request: bars that do not fit the
        // display's byte are refused, not cut.
        const std::int64_t bars = std::int64_t{exponent->second} - BillingUnit + 9;
        // With an exponent of -2 and a billing unit of 3 the sum is -2 - 3 + 9 = 4 bars. A billing
        // unit of 8 gives -1, which as a byte would turn into 255, so it is refused here. The sum
        // is kept in 64 bits for this test to see the true value.
        if (bars < 0 || bars > 0xFF) RefuseRequest();
        const auto unitCode = static_cast<std::uint16_t>(*unit);
        // The exponent can be negative and travels as a signed byte: -2 goes out as 0xFE.
        const auto integerResolution = static_cast<std::uint8_t>(static_cast<std::int8_t>(exponent->second));
        // Each programmable channel gets the same unit, resolution and bars, so the channels
        // cannot drift apart in how they count.
        for (const auto channel : FlowTotalizerModel::ProgrammableChannels) {
            builder.Parameters.AddSubKey(
                PelagonCoreKey::FlowTotalizer.Value(), [&](PelagonSubKeyValueBuilder& entries) {
                    entries.Add(FlowTotalizerSubKey::ChannelID, static_cast<std::uint8_t>(channel));
                    entries.Add(FlowTotalizerSubKey::Unit, unitCode);
                    entries.Add(FlowTotalizerSubKey::IntegerResolution, integerResolution);
                    entries.Add(FlowTotalizerSubKey::DisplayBillingBars, static_cast<std::uint8_t>(bars));
                });
        }
    }

    // Encoder digits, written whenever the meter has the channel and the
    // request carried it, changed or not; a channel without a dial count is left out.
    if (!LockedBy(prevFirmwareValues, PelagonCoreKey::ThreeWireConfiguration)) {
        const QuorinFunctionalTypeModel functionalType(packet);
        const auto edited = Stored<ThreeWireModel>(PelagonCoreKey::ThreeWireConfiguration);
        if (edited && edited->Channels) {
            // Pairs each encoder channel number with whether the meter's functional type has that
            // channel; an edited channel the meter lacks is not sent.
            for (const auto& [number, present] : {std::pair<std::uint8_t, bool>{0, functionalType.EncoderChannel0()},
                                                  {1, functionalType.EncoderChannel1()}}) {
                const auto channel = edited->Channels->find(number);
                // The iterator is tested against the end before it is dereferenced, and the
                // pointer before it is asked whether it is initialized; keep this order.
                if (present && channel != edited->Channels->end() && channel->second &&
                    channel->second->IsInitialized())
                    channel->second->AppendProgramBuilder(builder);
            }
        }
    }

    // The rate-of-flow unit, rewritten unchanged too, when the request carried
    // both its parts; a pair without a unit code is left out.
    if (Carries(RateOfFlowUnit_name) && Carries(RateOfFlowTime_name) &&
        !LockedBy(prevFirmwareValues, PelagonCoreKey::FlowRate) && !HasEntry(builder, PelagonCoreKey::FlowRate)) {
        // Unlike the totalizer part, an unknown volume or time unit throws nothing here.
        const auto volume = Member<VolumeUnit>(RateOfFlowVolumeUnit);
        const auto time = Member<TimeUnit>(RateOfFlowTimeUnit);
        const auto& codes = FlowRateModel::FlowRateCodeLookup();
        if (volume && time) {
            // Volume and time together select a single unit code, so neither half can be written
            // alone.
            if (const auto code = codes.find({*volume, *time}); code != codes.end()) {
                const auto unitCode = static_cast<std::uint16_t>(code->second);
                builder.Parameters.AddSubKey(PelagonCoreKey::FlowRate.Value(),
                                             [unitCode](PelagonSubKeyValueBuilder& e) {
                                                 // The rate-of-flow unit is written to channel 0
                                                 // alone.
                                                 e.Add(FlowRateSubKey::ChannelID, std::uint8_t{0});
                                                 e.Add(FlowRateSubKey::Unit, unitCode);
                                             });
            }
        }
    }
}

void KavloProgrammingModel::ProgramTemperatureUnit(PelagonPacketBuilder& builder,
                                                   const FirmwareModel& prevFirmwareValues, const PacketPtr&) const {
    // Temperature entries already in the packet win, and this writer then adds nothing.
    if (HasEntry(builder, PelagonCoreKey::Temperature)) return;
    ProgramUnit<TemperatureModel, TemperatureSubKey>(builder, prevFirmwareValues, *this, PelagonCoreKey::Temperature);
}

void KavloProgrammingModel::ProgramPressureUnit(PelagonPacketBuilder& builder, const FirmwareModel& prevFirmwareValues,
                                                const PacketPtr&) const {
    if (HasEntry(builder, PelagonCoreKey::Pressure)) return;
    // A meter whose functional type is unknown is treated like one without a pressure sensor, and
    // no unit is written.
    const auto functionalType = prevFirmwareValues.Get<QuorinFunctionalTypeModel>();
    if (!functionalType || !functionalType->HasPressureSensor()) return;
    ProgramUnit<PressureModel, PressureSubKey>(builder, prevFirmwareValues, *this, PelagonCoreKey::Pressure);
}

// Writes the analog output's maximum only when it differs from the meter's. The old model must be
// present, unlocked and complete, as it supplies both the value to compare with and the channel to
// write to.
void KavloProgrammingModel::ProgramMaxMeasurement(PelagonPacketBuilder& builder,
                                                  const FirmwareModel& prevFirmwareValues) const {
    const auto edited =
        Stored<AnalogOutputScalingMaximumMeasurementModel>(PelagonExtendedKey::AnalogOutputScalingMaximumMeasurement);
    if (!edited || !edited->OutputScalingMaximumMeasurement) return;
    const auto functionalType = prevFirmwareValues.Get<QuorinFunctionalTypeModel>();
    if (!functionalType || !functionalType->HasAnalogOutput()) return;
    const auto old = prevFirmwareValues.Get<AnalogOutputScalingMaximumMeasurementModel>();
    if (!old || !old->OutputScalingMaximumMeasurement || old->Locked || !old->ChannelId) return;
    // The value is checked before it is compared: NaN is unequal to everything, so it would
    // otherwise count as a change.
    const float value = Writable(*edited->OutputScalingMaximumMeasurement);
    if (value == *old->OutputScalingMaximumMeasurement) return;
    const std::uint16_t channel = *old->ChannelId;
    // The value is a plain 6-byte block, a 16-bit channel followed by the float, not a list of
    // sub-keys.
    builder.Parameters.Add(
        PelagonExtendedKey::AnalogOutputScalingMaximumMeasurement.Value(),
        ValueWriter([channel, value](IO::StreamBase& s) { s.WriteUInt16(channel).WriteSingle(value); }));
}

// Sends those of the scaled output's three settings that differ from the meter's, as one entry.
// The new values come from the edited channel, while the channel id comes from the meter's old
// one.
void KavloProgrammingModel::ProgramScaledPulseOutput(PelagonPacketBuilder& builder,
                                                     const FirmwareModel& prevFirmwareValues) const {
    using Sub = PulseOutputConfigurationSubKey;
    const auto edited = Stored<PulseOutputConfigurationModel>(PelagonExtendedKey::PulseOutputConfiguration);
    const auto channel = edited ? edited->ScaledChannel() : nullptr;
    if (!channel) return;
    const auto functionalType = prevFirmwareValues.Get<QuorinFunctionalTypeModel>();
    if (!functionalType || !functionalType->HasScaledUnscaledOutput()) return;
    const auto oldModel = prevFirmwareValues.Get<PulseOutputConfigurationModel>();
    if (!oldModel || oldModel->Locked) return;
    const auto old = oldModel->ScaledChannel();
    if (!old || !old->ChannelId) return;

    // Yields the new value if it was given and differs from the old one, else nothing. An old
    // value the meter did not report counts as different, so the new one is sent. A value that is
    // not finite refuses the request.
    const auto changed = [](std::optional<float> now, std::optional<float> before) {
        return now && now != before ? std::optional(Writable(*now)) : std::nullopt;
    };
    const auto weight = changed(channel->PulseWeight, old->PulseWeight);
    const auto onTime = changed(channel->PulseWidthOnTime, old->PulseWidthOnTime);
    const auto offTime = changed(channel->PulseWidthOffTime, old->PulseWidthOffTime);
    // Without this an entry naming just the channel would be sent.
    if (!weight && !onTime && !offTime) return;
    const std::uint8_t id = *old->ChannelId;
    builder.Parameters.AddSubKey(PulseOutputConfigurationModel::Key.Value(), [&](PelagonSubKeyValueBuilder& entries) {
        entries.Add(Sub::ChannelID, id);
        // Unchanged settings are left out: if the weight goes from 1 to 10 and both widths stay,
        // the entry holds the channel id and the weight.
        if (weight) entries.Add(Sub::PulseWeight.Value(), Single(*weight));
        if (onTime) entries.Add(Sub::PulseWidthOnTime.Value(), Single(*onTime));
        if (offTime) entries.Add(Sub::PulseWidthOffTime.Value(), Single(*offTime));
    });
}

// Derives the unscaled output's weight; the request does not supply it. The new volume unit and
// the meter's size select it from a table, and it is written when both the unit and the weight
// differ from the meter's.
void KavloProgrammingModel::ProgramUnscaledPulseOutput(PelagonPacketBuilder& builder,
                                                       const FirmwareModel& prevFirmwareValues) const {
    // The weight follows a new volume unit: without one in the request there is nothing to follow.
    if (!Carries(UnitOfMeasure_name)) return;
    const auto unit = Member<VolumeUnit>(VolumeUnitOfMeasure);
    const auto totalizer = prevFirmwareValues.Get<FlowTotalizerModel>();
    // An unknown new unit is passed over here without an error, as is a meter whose old unit is
    // not known or equals the new one.
    if (!unit || !totalizer || !totalizer->Unit || *totalizer->Unit == *unit) return;
    const auto pulses = prevFirmwareValues.Get<PulseOutputConfigurationModel>();
    if (!pulses || pulses->Locked) return;
    const auto channel = pulses->UnscaledChannel();
    if (!channel || !channel->ChannelId || !channel->PulseWeight) return;
    const auto attributes = prevFirmwareValues.Get<MeterAttributesModel>();
    if (!attributes || !attributes->NominalSize) return;
    // The result is a pointer because a size and unit may have no entry in the table; the old
    // weight is then left as it is.
    const auto* entry = PulseOutputConfigurationModel::PulseValues().Get(attributes->NominalSizeEnum(), *unit);
    // An exact float comparison: a reported weight that is off by the smallest step is rewritten
    // with the table's value.
    if (!entry || entry->UnscaledPulseWeight == *channel->PulseWeight) return;
    const float weight = entry->UnscaledPulseWeight;
    const std::uint8_t id = *channel->ChannelId;
    builder.Parameters.AddSubKey(PulseOutputConfigurationModel::Key.Value(), [&](PelagonSubKeyValueBuilder& entries) {
        entries.Add(PulseOutputConfigurationSubKey::ChannelID, id);
        entries.Add(PulseOutputConfigurationSubKey::PulseWeight.Value(), Single(weight));
    });
}

// Sets up the collection of models that the writers query for the meter's old state. Most writers
// skip their work when a model they ask for is missing, while missing locks count as unlocked. A
// writer that needs a further old value therefore needs its model in this chain, and the two lock
// models have to stay.
FirmwareModel KavloProgrammingModel::PreviousValuesModel() {
    FirmwareModel previous;
    previous.Add<Data::AlarmDriverConfigurationModel>()
        .Add<Varnok::Pelagon::Model::FlowTotalizerModel>()
        .Add<Varnok::Pelagon::Model::ThreeWireModel>()
        .Add<Varnok::Pelagon::Model::QuorinProcessVariablesModel>()
        .Add<Varnok::Pelagon::Model::QuorinFunctionalTypeModel>()
        .Add<Varnok::Pelagon::Model::MeterAttributesModel>()
        .Add<Data::LowTemperatureAlarmLimitModel>()
        .Add<Data::HighTemperatureAlarmLimitModel>()
        .Add<Varnok::Pelagon::Model::TemperatureModel>()
        .Add<Varnok::Pelagon::Model::PressureModel>()
        .Add<Varnok::Pelagon::Model::FlowRateModel>()
        .Add<Varnok::Pelagon::Model::SecurityLockedKeysModel>()
        .Add<Varnok::Pelagon::Model::SecurityLockedTablesModel>()
        .Add<AnalogOutputScalingMaximumMeasurementModel>()
        .Add<PulseOutputConfigurationModel>();
    return previous;
}

}  // namespace Varnok::Ostrel::Domain::Model::Pelagon
