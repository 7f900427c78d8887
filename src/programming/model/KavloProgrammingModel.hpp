#pragma once
// The electronic meter's programming model: its programmable settings as read
// from the meter or sent back by the front end, and the fixed tables behind the
// programming screen (screen and alarm catalogues, the builders of the alarm
// items, the setters of the encoder settings, unit tables and choice lists).
#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/collections/LazyDictionary.hpp"
#include "core/collections/OfType.hpp"
#include "platform/model/IdentityModels.hpp"
#include "platform/model/TemperaturePressureModels.hpp"
#include "platform/model/ThresholdModels.hpp"
#include "platform/protocol/IPacketSession.hpp"
#include "programming/FirmwareModel.hpp"
#include "programming/model/PelagonDataModel.hpp"
#include "programming/model/Screen.hpp"
#include "viewmodel/items/ProgrammableItem.hpp"
#include "viewmodel/response/GetProgramDataResponse.hpp"

namespace Varnok::Ostrel::Domain::Model::Pelagon {

class KavloProgrammingModel {
public:
    using Screen = ::Varnok::Ostrel::Domain::Model::Pelagon::Screen;
    using ScreenPtr = std::shared_ptr<const Screen>;
    using PelagonDataPtr = std::shared_ptr<Varnok::Pelagon::Model::PelagonData>;
    using CodeTable = Collections::LazyDictionary<std::int32_t, std::int32_t>;
    using ScreenTable = Collections::LazyDictionary<std::uint8_t, ScreenPtr>;
    using AlarmTable = Collections::LazyDictionary<std::uint8_t, ViewModel::AlarmWithDurationData>;
    // A missing key gives null.
    using ValueStore = Collections::LazyDictionary<Varnok::Pelagon::PelagonKey, PelagonDataPtr>;
    // None where the alarm has no item on this meter.
    using AlarmItemBuilder = std::function<std::optional<ViewModel::ProgrammableItem>(
        const ViewModel::AlarmWithDurationData&, const KavloProgrammingModel&)>;
    // The selected value and the item's JSON.
    using EncoderSetter = std::function<void(std::int32_t, const nlohmann::ordered_json&, KavloProgrammingModel&)>;

    // Every screen of the catalogue, none shown; no alarms; nothing stored or queued.
    KavloProgrammingModel();
    virtual ~KavloProgrammingModel() = default;
    KavloProgrammingModel(const KavloProgrammingModel&) = delete;
    KavloProgrammingModel& operator=(const KavloProgrammingModel&) = delete;

    std::shared_ptr<Varnok::Pelagon::Model::ProductCodeModel> ProductCode;
    bool HasAnalogOutput = false;
    bool HasScaledUnscaledOutput = false;
    bool HasEncoderOutput = false;
    bool HasPressureSensor = false;
    // The meter is in its legally relevant (metrological) state.
    bool IsMid = false;
    std::string SerialNumber;
    // Major, minor and build, dot-separated.
    std::string Version;
    std::int32_t MeterSize = 0;
    std::int32_t VolumeUnitOfMeasure = 0;
    // A resolution exponent.
    std::int32_t BillingUnit = 0;
    std::int32_t BillingBars = 0;
    std::int32_t Resolution = 0;
    std::uint32_t RateOfFlow = 0;
    std::int32_t RateOfFlowVolumeUnit = 0;
    // 0 second, 1 minute, 2 hour.
    std::int32_t RateOfFlowTimeUnit = 0;
    std::shared_ptr<Varnok::Pelagon::Model::PressureModel> Pressure;
    // 0 Celsius, 1 Fahrenheit.
    std::optional<std::uint16_t> TemperatureUnit;
    Collections::LazyDictionary<std::uint8_t, bool> LockedAlarms;
    bool LeakIndicatorEnabled = false;
    bool NoUsagedIndicatorEnabled = false;
    bool ReverseFlowIndicatorEnabled = false;
    // Alarm durations in seconds.
    std::optional<std::uint32_t> ReverseFlowIndicatorDuration = 0;
    bool LowBatteryIndicatorEnabled = false;
    bool MovementAlarmEnabled = false;
    std::optional<std::uint32_t> MovementAlarmDuration = 0;
    bool TemperatureAlarmEnabled = false;
    std::optional<std::uint32_t> TemperatureAlarmDuration = 0;
    std::optional<double> TemperatureThresholdHigh;
    std::optional<std::uint16_t> TemperatureThresholdHigh_unit;
    std::optional<double> TemperatureThresholdLow;
    std::optional<std::uint16_t> TemperatureThresholdLow_unit;
    bool PressureAlarmEnabled = false;
    std::optional<std::uint32_t> PressureAlarmDuration = 0;
    double NoUsageAlarmRate = 0;
    double ReverseFlowAlarmVolume = 0;
    double LeakAlarmRate = 0;
    double NoUsageAlarmLimit = 0;
    double ReverseFlowAlarmLimit = 0;
    double LeakAlarmLimit = 0;
    bool EmptyPipeEnabled = false;
    bool ProgramAlertEnabled = false;
    std::optional<std::uint32_t> ProgramAlertDuration;
    bool ExceedingMaxFlowEnabled = false;
    std::optional<std::uint32_t> ExceedingMaxFlowDuration;

    // Whether the model was built whole.
    bool IsValid() const { return isValid_; }

    // By alarm id, in the order added.
    AlarmTable Alarms;
    // By screen id, in catalogue order. The catalogue's screens are shared:
    // a change replaces the entry with a new Screen.
    ScreenTable Screens;
    std::vector<PelagonDataPtr> ToBeProgrammed;
    ValueStore PelagonValues;

    // The meter's functional type word: bit 14 analog output, bit 15 pressure
    // sensor; its low byte 4 or 5 scaled and unscaled pulses, 1, 2, 3 or 5 an encoder.
    void SetFunctionalType(std::uint16_t functionalType);
    // The stored pressure alarm limits; null when none is stored.
    std::shared_ptr<Varnok::Pelagon::Model::PressureThresholdLowModel> PressureThresholdLow() const;
    std::shared_ptr<Varnok::Pelagon::Model::PressureThresholdHighModel> PressureThresholdHigh() const;
    // The stored model of the key as T; null when none or another kind is stored.
    template <class T>
    std::shared_ptr<T> Stored(const Varnok::Pelagon::PelagonKey& key) const {
        return std::dynamic_pointer_cast<T>(PelagonValues[key]);
    }

    // ---- encoder settings ----
    // The names of the encoder settings, as the front end sends them back.
    static constexpr std::string_view UnitOfMeasure_name = "Unit Of Measure";
    static constexpr std::string_view BillingUnit_name = "Billing Units";
    static constexpr std::string_view DigitsFromEncoder_name = "Digits From Encoder";
    static constexpr std::string_view DigitsFromEncoderDual_name = "Digits From Encoder - Dual";
    static constexpr std::string_view RateOfFlowUnit_name = "Rate Of Flow Unit";
    static constexpr std::string_view RateOfFlowTime_name = "Rate Of Flow Time";
    static constexpr std::string_view PressureUnit_name = "Pressure Unit";
    static constexpr std::string_view TemperatureUnit_name = "Temperature Unit";

    // Setting name to the setter of its value on the model.
    static const Collections::LazyDictionary<std::string, EncoderSetter>& EncoderJsonToModel();
    // Alarm id to the builder of its programming-screen item.
    static const Collections::LazyDictionary<std::uint8_t, AlarmItemBuilder>& AlarmsToJsonSerializableObject();

    // ---- catalogues ----
    // The device table that holds the display screens.
    static constexpr std::uint8_t ScreenTableKey = 5;
    // The 19 screens in catalogue order, each with Order its position.
    static const std::vector<ScreenPtr>& ScreensInOrder();
    // The same screens.
    static const std::vector<ScreenPtr>& ScreenDefinitions();
    static const ScreenTable& ScreenLookupById();
    static const Collections::LazyDictionary<std::string, ScreenPtr>& ScreenLookupByName();
    // Screen id to the parameter id of its item; 255 marks an empty row.
    static const Collections::LazyDictionary<std::uint8_t, std::string>& ScreenIds();
    // Alarm id to name and back.
    static const std::map<std::uint8_t, std::string>& AlarmValueNames();
    static const std::map<std::string, std::uint8_t>& AlarmNamesValue();
    // Alarm id to the parameter id of its item.
    static const Collections::LazyDictionary<std::uint8_t, std::string>& AlarmIds();
    // The alarms that carry a clear duration.
    static std::span<const std::uint8_t> AlarmsWithDuration();

    // ---- tables and choice lists ----
    // Volume unit to the billing unit offered first; acre feet has none.
    static const CodeTable& BillingUnitDefaultsByUnit();
    // Volume unit to the totalizer's resolution exponent.
    static const CodeTable& UnitOfMeasureToResolution();
    static const Collections::LazyDictionary<std::string, std::uint16_t>& TemperatureUnitNameToUint();

    // Each call builds a new list.
    // Clear durations in seconds.
    static DataSource<std::uint32_t> AlarmDurationDataSource();
    static DataSource<std::int32_t> SizeDataSource();
    static DataSource<std::int32_t> UnitOfVolumeDataSource();
    static DataSource<std::int32_t> DigitsFromEncoderDataSource();
    static DataSource<std::int32_t> RateOfFlowTimeDataSource();
    static DataSource<std::uint16_t> TemperatureUnitDataSource();

    // ---- Reading the meter for programming ----
    using ParameterPtr = Varnok::Pelagon::Model::PelagonData::ParameterPtr;
    // Takes one parameter the meter sent into the model.
    using ReadMapper = std::function<void(const ParameterPtr&, KavloProgrammingModel&)>;

    // The whole read: three key packets and the screen table, then the key locks.
    // A meter that does not answer fails it with TimeoutException.
    static std::unique_ptr<KavloProgrammingModel> FromSerial(Varnok::Pelagon::IPacketSession& session);
    // One read packet for the keys, the reply handed to the mappers in reply
    // order; no keys, no packet.
    static void PreformReadMeterRequest(Varnok::Pelagon::IPacketSession& session, KavloProgrammingModel& model,
                                        std::span<const Varnok::Pelagon::PelagonKey> keys);
    static void PreformTableReadRequest(Varnok::Pelagon::IPacketSession& session, KavloProgrammingModel& model,
                                        std::uint8_t tableId, std::uint8_t startRow, std::uint8_t startCol,
                                        std::uint8_t endRow, std::uint8_t endCol);
    // Key value to its mapper; a key without a row gets one shared mapper that does nothing.
    static const Collections::LazyDictionary<std::uint16_t, ReadMapper>& readingMeterMappers();

    // Builds a T from the arguments and stores it under the key it decoded;
    // a key already stored fails with ArgumentException.
    template <class T, class... Args>
    std::shared_ptr<T> AddKeyValue(Args&&... objects) {
        auto value = std::make_shared<T>(std::forward<Args>(objects)...);
        const Varnok::Pelagon::PelagonKey key = static_cast<const Varnok::Pelagon::Model::PelagonData&>(*value).Key;
        PelagonValues.Add(key, value);
        return value;
    }
    // Null when nothing or another kind is stored under the key.
    template <class T>
    std::shared_ptr<T> GetValue(const Varnok::Pelagon::PelagonKey& key) const {
        return Stored<T>(key);
    }
    // The first stored T, in the order stored; null without one.
    template <class T>
    std::shared_ptr<T> GetValue() const {
        return Varnok::Collections::FirstOfType<T>(PelagonValues.Values());
    }
    // Every stored T, in the order stored.
    template <class T>
    std::vector<std::shared_ptr<T>> GetValues() const {
        return Varnok::Collections::AllOfType<T>(PelagonValues.Values());
    }

    // ---- Programming JSON intake ----
    using JsonElement = nlohmann::ordered_json;
    using ExtraDataDictionary = std::map<std::string, JsonElement>;

    // The edited programming screen as a new valid model; any failure is a
    // ProgrammingJsonParseException and no model.
    static std::unique_ptr<KavloProgrammingModel> FromJsonString(std::string_view json);
    static void ParseAlarms(const JsonElement& data, KavloProgrammingModel& model);
    static void ParseEncoder(const JsonElement& data, KavloProgrammingModel& model);
    static void ParseScreens(const JsonElement& data, KavloProgrammingModel& model);
    static void ParseOthers(const JsonElement& data, const ExtraDataDictionary& extra, KavloProgrammingModel& model);

    // ---- Programming response ----
    // Appends the screen's items, the save action, the configuration warning
    // and the meter size.
    void ToResponse(Varnok::Ostrel::ViewModel::GetProgramDataResponse& response) const;
    // ---- Program packets ----
    // What the edited screen carried, as the intake marks it: the names of the
    // encoder settings it applied (UnitOfMeasure_name, BillingUnit_name, ...)
    // and whether it held a "Screen" item. A writer writes no setting the
    // request left out, rather than the model's defaults; a model not built by
    // the intake carries nothing.
    std::set<std::string, std::less<>> CarriedEncoderSettings;
    bool CarriesScreens = false;
    bool Carries(std::string_view encoderSetting) const { return CarriedEncoderSettings.contains(encoderSetting); }

    // The meter's previous values the writers compare with, as read before
    // programming: an unread list of their key models.
    static FirmwareModel PreviousValuesModel();

    // The writers of the program packet, called in this order on one builder.
    // Each compares this model with the meter's previous values and locks, and
    // appends only what it may write; a writer with nothing to write leaves the
    // builder as it was. An absent or empty locked-key list locks nothing.
    // `packet` is the reply of the previous values' read (null when none came).
    using PacketPtr = Varnok::Pelagon::Model::PelagonData::PacketPtr;
    // The display-screen table, whole, when the request carried screens.
    void ProgramScreens(Varnok::Pelagon::PelagonPacketBuilder& packetBuilder, const FirmwareModel& prevFirmwareValues,
                        const PacketPtr& packet = nullptr) const;
    // The configuration of each alarm the meter reported and this model holds,
    // then the temperature and pressure limits of the enabled alarms.
    void ProgramAlarmConfiguration(Varnok::Pelagon::PelagonPacketBuilder& packetBuilder,
                                   const FirmwareModel& prevFirmwareValues, const PacketPtr& packet) const;
    // The totalizer (ForwardErrorException DI-129, DI-130 or DI-131 for a size
    // and unit it has no resolution for; DI-118 for billing bars outside a
    // byte), the encoder digits and the rate-of-flow unit.
    void ProgramEncoder(Varnok::Pelagon::PelagonPacketBuilder& builder, const FirmwareModel& prevFirmwareValues,
                        const PacketPtr& packet) const;
    // A changed unit, on every channel of the meter.
    void ProgramTemperatureUnit(Varnok::Pelagon::PelagonPacketBuilder& builder, const FirmwareModel& prevFirmwareValues,
                                const PacketPtr& packet = nullptr) const;
    void ProgramPressureUnit(Varnok::Pelagon::PelagonPacketBuilder& builder, const FirmwareModel& prevFirmwareValues,
                             const PacketPtr& packet = nullptr) const;
    // A changed 4-20 mA full-scale value.
    void ProgramMaxMeasurement(Varnok::Pelagon::PelagonPacketBuilder& builder,
                               const FirmwareModel& prevFirmwareValues) const;
    // The changed values of the scaled pulse channel.
    void ProgramScaledPulseOutput(Varnok::Pelagon::PelagonPacketBuilder& builder,
                                  const FirmwareModel& prevFirmwareValues) const;
    // The unscaled pulse weight the table gives for the meter's size in a
    // changed volume unit.
    void ProgramUnscaledPulseOutput(Varnok::Pelagon::PelagonPacketBuilder& builder,
                                    const FirmwareModel& prevFirmwareValues) const;

protected:
    void SetIsValid(bool value) { isValid_ = value; }

private:
    bool isValid_ = false;
};

}  // namespace Varnok::Ostrel::Domain::Model::Pelagon
