// The three simulated newer-platform devices against the requests of their
// read: every key of each request is answered, in request order, and each
// value decodes with the model of its key to what the device stands for.
#include <fmt/format.h>
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <variant>
#include <vector>

#include "core/io/LittleEndianStream.hpp"
#include "platform/model/CalendarTimeModels.hpp"
#include "platform/model/FlowRateModel.hpp"
#include "platform/model/FlowTotalizerModel.hpp"
#include "platform/model/MeterAttributesModel.hpp"
#include "platform/model/NetworkCarrierInformationModel.hpp"
#include "platform/model/OperatingModeModel.hpp"
#include "platform/model/PelagonHelper.hpp"
#include "platform/model/PelagonLocalKey.hpp"
#include "platform/model/QuorinFunctionalTypeModel.hpp"
#include "platform/model/QuorinProcessVariablesModel.hpp"
#include "platform/model/SecurityLockModels.hpp"
#include "platform/model/TemperaturePressureModels.hpp"
#include "platform/model/ThreeWireModels.hpp"
#include "platform/model/ThresholdModels.hpp"
#include "platform/model/ValveModels.hpp"
#include "platform/protocol/IntegrityStrategies.hpp"
#include "platform/protocol/PelagonKeys.hpp"
#include "platform/protocol/PelagonSubKeys.hpp"
#include "platform/protocol/PelagonTable.hpp"
#include "platform/protocol/SerialPacketSession.hpp"
#include "programming/AlarmDriverModels.hpp"
#include "programming/DeviceStatusModels.hpp"
#include "programming/MeterModeModel.hpp"
#include "programming/ModemModels.hpp"
#include "programming/OutputModels.hpp"
#include "programming/model/PulseInputConfigurationModel.hpp"
#include "programming/model/PulseOutputConfigurationModel.hpp"
#include "sim/platform/PelagonDevices.hpp"
#include "support/core/ManualClock.hpp"
#include "support/core/RecordingLog.hpp"
#include "transport/CrossOverRawCommunications.hpp"

namespace {

using namespace Varnok;
using namespace Varnok::Pelagon;
using namespace Varnok::Pelagon::Model;
using namespace Varnok::Ostrel::Domain::Model::Pelagon::Data;
using Testing::SimulatedPelagonDevice;
using Bytes = std::vector<uint8_t>;
using Keys = std::vector<uint16_t>;
using Core = PelagonCoreKey;
using Extended = PelagonExtendedKey;
using Local = PelagonLocalKey;
using ParameterPtr = std::shared_ptr<const PelagonParameter>;

// Selects what the simulated device is loaded with, which requests it is read with and which
// expected rows apply to it.
enum class Role { Meter, Endpoint, Valve };

// Used in the trace texts, so that a failure says which device it came from.
std::string Name(Role d) { return d == Role::Meter ? "meter" : d == Role::Endpoint ? "endpoint" : "valve"; }

// Loads the device with the answers of its role. The roles exclude each other, so one of the three
// calls runs.
void Play(SimulatedPelagonDevice& device, Role d) {
    if (d == Role::Meter) Testing::PlayKavloG2Meter(device);
    if (d == Role::Endpoint) Testing::PlayTeskarEndpoint(device);
    if (d == Role::Valve) Testing::PlayTeskarValveEndpoint(device);
}

// ---- the requests of the read ----

struct Request {
    // Serves as a label in the failure trace; nothing is sent or chosen by it.
    int Set;
    // The keys in the order they are sent. Unless Answered is filled, this is also the order the
    // reply has to keep.
    Keys Asked;
    std::function<void(PelagonPacketBuilder&)> Fill;  // in place of key-only entries
    Keys Answered;                                    // when the reply keys differ from those asked
};

// Asks for the valve's two keys among others, so a device without a valve answers just the reading
// and the time.
const Keys Set1{Extended::ValveReportedParameters.Value(), Core::CurrentMeterReading.Value(),
                Core::CalendarTime.Value(), Extended::ValveHostStatus.Value()};
// The order matters twice over: the frame test compares the built bytes, and the reply test
// expects the answers in this sequence. There are 25 keys, which the frame size below depends on.
const Keys Set2{Core::CalendarTime.Value(),
                Core::DeviceStatus.Value(),
                Core::DeviceTemperature.Value(),
                Core::DeviceUpTime.Value(),
                Core::FirmwareVersion.Value(),
                Core::FirmwareVersionString.Value(),
                Core::HardwareVersion.Value(),
                Core::HardwareVersionString.Value(),
                Extended::ModemAccessPointName.Value(),
                Extended::ModemCellNetworkMonitor.Value(),
                Extended::ModemIMEI.Value(),
                Extended::ModemManufacturer.Value(),
                Extended::ModemModel.Value(),
                Extended::ModemOperatorSelection.Value(),
                Extended::ModemSIMICCID.Value(),
                Extended::NetworkCarrierInformation.Value(),
                Extended::NetworkSignalStrength.Value(),
                Core::OperatingMode.Value(),
                Extended::ValveHostStatus.Value(),
                Extended::ValveReportedParameters.Value(),
                Extended::MeterIdTable.Value(),
                Extended::MeterMode.Value(),
                Local::PulseInputConfiguration.Value(),
                Core::DeviceID.Value(),
                Extended::MeterReadInterval.Value()};
// The meter's main request, with 23 keys. Some of them bring back several values, such as one
// alarm configuration per alarm, so the reply has more entries than the request.
const Keys Set3{Core::MeterIDStringPrimary.Value(),
                Core::ThreeWireConfiguration.Value(),
                Extended::QuorinFunctionalType.Value(),
                Local::QuorinProcessVariables.Value(),
                Core::MeterAttributes.Value(),
                Core::FlowRate.Value(),
                Extended::SecurityLockedKeys.Value(),
                Core::Pressure.Value(),
                Extended::AlarmDriverConfiguration.Value(),
                Extended::AlarmDriverStatus.Value(),
                Core::FlowTotalizer.Value(),
                Core::Temperature.Value(),
                Core::LowTemperatureAlarmLimit.Value(),
                Core::HighTemperatureAlarmLimit.Value(),
                Core::LowPressureAlarmLimit.Value(),
                Core::HighPressureAlarmLimit.Value(),
                Core::CalendarTime.Value(),
                Extended::DisplayActiveAlarmIcons.Value(),
                Core::OperatingMode.Value(),
                Extended::AnalogOutputScalingMaximumMeasurement.Value(),
                Extended::PulseOutputConfiguration.Value(),
                Core::HardwareVersion.Value(),
                Core::HardwareVersionString.Value()};

// Opens the sequence for each role, before any numbered set.
const Request Identity{0, {Core::ProductCode.Value(), Core::DeviceID.Value()}, {}, {}};
// The command key itself does not come back. The reply holds the meter reading and then a key
// acknowledgement, so the expected keys are given separately.
const Request ForceRead{
    0, {Extended::ForceMeterRead.Value()}, {}, {Core::CurrentMeterReading.Value(), Core::KeyAcknowledge.Value()}};

// The requests of sets 3 to 7 in sending order. Index and set number differ by three: element 3 is
// set 6. The list is built once, and the reference stays valid for the whole run.
const std::vector<Request>& MeterRead() {
    static const std::vector<Request> sets{
        {3, Set3, {}, {}},
        {4, {Core::FirmwareVersion.Value()}, {}, {}},
        {5, {Core::FirmwareVersionString.Value()}, {}, {}},
        {6,
         {Extended::MbusReport.Value()},
         [](PelagonPacketBuilder& b) {
             // A plain key entry is not enough here; the value names the one sub-key wanted, the
             // link type.
             b.Parameters.AddSubKey(Extended::MbusReport.Value(),
                                    [](PelagonSubKeyValueBuilder& s) { s.Add(MbusReportSubKey::LinkType); });
         },
         {}},
        {7,
         {Extended::TableReadCommand.Value()},
         [](PelagonPacketBuilder& b) {
             // The request carries a five-byte value and the reply comes under a different key.
             // The matching expected row has table 5 with 22 rows.
             b.Parameters.Add(Extended::TableReadCommand, Bytes{5, 0, 0, 21, 0});
         },
         {Extended::TableReadResponse.Value()}},
    };
    return sets;
}

// Shared by Built and Line::Exchange, so the frames checked byte by byte and the ones sent to the
// device hold the same entries.
void Fill(PelagonPacketBuilder& builder, const Request& request) {
    // An empty function tests as false, and then each asked key becomes an entry with length 0 and
    // no value bytes.
    if (request.Fill)
        request.Fill(builder);
    else
        for (const auto key : request.Asked) builder.Parameters.Add(key, ValueWriter{}, 0);
}

// Gives the finished frame without sending it. A new builder per call keeps the entries of one
// request out of the next.
Bytes Built(const Request& request) {
    PelagonPacketBuilder builder(std::make_shared<CRC32IntegrityStrategy>());
    Fill(builder, request);
    return builder.Build();
}

// A device on the in-memory pair, read through the serial session.
struct Line {
    explicit Line(Role role) {
        // The device is loaded first and then joined to the far end of the host's pair, so its
        // answers are in place before a request can arrive.
        Play(device, role);
        device.AttachTo(host->CrossCommunications());
    }
    // One send followed by one receive, so requests and replies stay paired as long as the device
    // sends a single packet for each. The result can be null, and both callers check for that.
    std::shared_ptr<PelagonPacket> Exchange(const Request& request) {
        PelagonPacketBuilder builder(std::make_shared<CRC32IntegrityStrategy>());
        Fill(builder, request);
        session.Send(builder);
        return session.Receive();
    }

    // Members are initialised in the order they stand. The session is built from host, log and
    // clock and therefore has to come after them; moving it up would hand it members that do not
    // exist yet.
    Testing::ManualClock clock;
    std::shared_ptr<Testing::RecordingLog> log = std::make_shared<Testing::RecordingLog>();
    // Must be constructed before the constructor body runs, which asks it for the other end of the
    // line.
    std::shared_ptr<Communication::CrossOverRawCommunications> host =
        std::make_shared<Communication::CrossOverRawCommunications>();
    SimulatedPelagonDevice device;
    SerialPacketSession session{host, log, clock};
};

// The reply's keys in the order they first come, but for the acknowledgement of the packet.
Keys ReplyKeys(const PelagonPacket& packet) {
    // A key can come many times, as the alarm configuration does with one value per alarm.
    // Counting its first place alone lets the reply be compared with the request, where each key
    // stands once. The key acknowledgement is kept, since the forced read expects it.
    Keys keys;
    for (const auto& parameter : packet.Parameters)
        if (parameter->KeyValue != Core::PacketAcknowledge.Value() &&
            std::find(keys.begin(), keys.end(), parameter->KeyValue) == keys.end())
            keys.push_back(parameter->KeyValue);
    return keys;
}

// Works on its own copy and keeps the order of what remains, so the caller's list is unchanged and
// the result can still be compared in sequence.
Keys Without(Keys keys, const Keys& left) {
    std::erase_if(keys, [&](uint16_t k) { return std::find(left.begin(), left.end(), k) != left.end(); });
    return keys;
}

TEST(PelagonDevices, TheSetsAreTheReadsOwnRequests) {
    // The ends of the set-2 and set-3 frames the read sends: their keys, counts and order.
    const auto set2 = Built({2, Set2, {}, {}});
    // Each key-only entry takes four bytes, two for the key and two for the length. With eight
    // more for header and checksum, 25 keys make 25 * 4 + 8 = 108. The assertion also makes sure
    // that the slices below stay inside the frame.
    ASSERT_EQ(set2.size(), 108u);
    // The header comes first, then the first entry: the key with its low byte first, followed by a
    // length of 0.
    EXPECT_EQ(Bytes(set2.begin(), set2.begin() + 8), (Bytes{0xA5, 0x0F, 0x68, 0xA0, 0x1C, 0x00, 0x00, 0x00}));
    // The last entry and the four checksum bytes. The keys in the middle are not compared one by
    // one, but a change among them would alter the checksum.
    EXPECT_EQ(Bytes(set2.end() - 8, set2.end()), (Bytes{0x03, 0x02, 0x00, 0x00, 0xF6, 0x24, 0x88, 0x90}));
    const auto set3 = Built({3, Set3, {}, {}});
    // Two keys fewer than set 2, so eight bytes fewer: 23 * 4 + 8 = 100.
    ASSERT_EQ(set3.size(), 100u);
    EXPECT_EQ(Bytes(set3.begin(), set3.begin() + 8), (Bytes{0xA5, 0x0F, 0x60, 0xA0, 0x3E, 0x00, 0x00, 0x00}));
    EXPECT_EQ(Bytes(set3.end() - 8, set3.end()), (Bytes{0x0B, 0x00, 0x00, 0x00, 0xD1, 0x34, 0x5C, 0xFA}));
    // Element 3 is set 6. Its entry has a length of 2 and the sub-key as its value, which makes 4
    // + 4 + 2 + 4 = 14 bytes.
    EXPECT_EQ(Built(MeterRead()[3]),
              (Bytes{0xA5, 0x0F, 0x0A, 0xA0, 0x12, 0x03, 0x02, 0x00, 0x01, 0x00, 0x1E, 0x89, 0x85, 0x1F}));
    // Element 4 is set 7. The five bytes given in the request, with 21 written as 0x15, follow the
    // length of 5.
    EXPECT_EQ(Built(MeterRead()[4]), (Bytes{0xA5, 0x0F, 0x0D, 0xA0, 0x01, 0x0E, 0x05, 0x00, 0x05, 0x00, 0x00, 0x15,
                                            0x00, 0x66, 0x03, 0x8B, 0xBE}));
}

TEST(PelagonDevices, EveryKeyOfEachRequestIsAnsweredInRequestOrder) {
    // What the endpoint without a valve leaves out of its replies. It skips these keys without
    // failing the request, and the other keys keep their order.
    const Keys valveKeys{Extended::ValveReportedParameters.Value(), Extended::ValveHostStatus.Value()};
    struct Case {
        Role Device;
        std::vector<Request> Requests;
        Keys Unanswered;  // what the device has not got
    };
    // The meter gets the identity request and then its own sets; it is never asked for sets 1 and
    // 2.
    std::vector<Request> meter{Identity};
    meter.insert(meter.end(), MeterRead().begin(), MeterRead().end());
    // Both endpoints get set 2 before set 1, after the forced read.
    const Request set2{2, Set2, {}, {}};
    const Request set1{1, Set1, {}, {}};
    const std::vector<Case> cases{
        {Role::Meter, meter, {}},
        {Role::Endpoint, {Identity, ForceRead, set2, set1}, valveKeys},
        {Role::Valve, {Identity, ForceRead, set2, set1}, {}},
    };
    for (const auto& c : cases) {
        // One line serves all the requests of a case, so they reach the same device one after the
        // other, as in a real read. The next case starts with a new one.
        Line line(c.Device);
        for (const auto& request : c.Requests) {
            // Every check in this round of the loop reports the device and the set number with it.
            SCOPED_TRACE(fmt::format("{}, set {}", Name(c.Device), request.Set));
            const auto reply = line.Exchange(request);
            // Without a reply there is nothing to dereference, so the test ends here rather than
            // going on to the next request.
            ASSERT_TRUE(reply);
            // Most requests are answered under the keys they ask for; the forced read and the
            // table read are not.
            const auto expected = request.Answered.empty() ? request.Asked : request.Answered;
            // Compares order as well as content. For set 1 the endpoint has to return two of the
            // four keys, the meter reading and then the calendar time.
            EXPECT_EQ(ReplyKeys(*reply), Without(expected, c.Unanswered));
        }
    }
}

// ---- the values, decoded ----

using Properties = std::map<std::string, std::string>;

std::string Text(const PropertyValue& value) {
    return std::visit(
        [](const auto& v) -> std::string {
            using T = std::decay_t<decltype(v)>;
            // An unset property becomes "none" rather than being left out, so a row can demand
            // that a value is absent, as the clear debounce of alarm 6 does.
            if constexpr (std::is_same_v<T, std::monostate>)
                return "none";
            else if constexpr (std::is_same_v<T, bool>)
                return v ? "true" : "false";
            else
                return fmt::format("{}", v);
        },
        value);
}

// Builds the model from the parameter, lets it report its properties and collects them by name.
// Further arguments would go on to the model's constructor. The names arrive as views and are
// copied into the map, so the result does not depend on the model, which is gone after that
// statement.
template <class M, class... Args>
Properties Visited(const ParameterPtr& parameter, Args&&... args) {
    Properties out;
    M(parameter, std::forward<Args>(args)...).VisitProperties([&](std::string_view name, const PropertyValue& value) {
        out[std::string(name)] = Text(value);
    });
    return out;
}

// For the models whose fields are listed by hand below; "none" has the same meaning as in the
// visited properties.
std::string Text(const std::optional<std::string>& text) { return text ? *text : "none"; }
// The same for optional numbers, with no need for a default that could pass for a real value.
template <class T>
std::string Number(const std::optional<T>& value) {
    return value ? fmt::format("{}", *value) : "none";
}

// What the key's model decodes.
Properties Decoded(const ParameterPtr& p) {
    // Each branch ties one key to the model that reads it. The branches test different keys, so
    // their order has no effect on the result. A row with a new key needs a branch here first.
    const uint16_t key = p->KeyValue;
    if (key == Core::ProductCode.Value()) return Visited<ProductCodeModel>(p);
    if (key == Core::DeviceID.Value()) return Visited<DeviceIdModel>(p);
    if (key == Core::CurrentMeterReading.Value()) return Visited<CurrentMeterReadingModel>(p);
    if (key == Core::CalendarTime.Value()) return Visited<CalendarTimeModel>(p);
    if (key == Core::DeviceStatus.Value()) return Visited<DeviceStatusModel>(p);
    if (key == Core::DeviceTemperature.Value()) return Visited<DeviceTemperature>(p);
    if (key == Core::DeviceUpTime.Value()) return Visited<DeviceUptimeModel>(p);
    if (key == Core::FirmwareVersion.Value()) return Visited<FirmwareVersionModel>(p);
    if (key == Core::FirmwareVersionString.Value()) return Visited<FirmwareVersionStringModel>(p);
    if (key == Core::HardwareVersion.Value()) return Visited<HardwareVersionModel>(p);
    if (key == Core::HardwareVersionString.Value()) return Visited<HardwareVersionStringModel>(p);
    if (key == Extended::ModemIMEI.Value()) return Visited<ModemImeiModel>(p);
    if (key == Extended::NetworkCarrierInformation.Value()) return Visited<NetworkCarrierInformationModel>(p);
    if (key == Core::OperatingMode.Value()) return Visited<OperatingModeModel>(p);
    if (key == Extended::ValveHostStatus.Value()) return Visited<ValveHostStatusModel>(p);
    if (key == Extended::ValveReportedParameters.Value()) return Visited<ValveReportedParametersModel>(p);
    if (key == Extended::MeterIdTable.Value()) return Visited<MeterIdTableModel>(p);
    if (key == Extended::MeterMode.Value()) return Visited<MeterModeModel>(p);
    if (key == Extended::MeterReadInterval.Value()) return Visited<MeterReadIntervalModel>(p);
    if (key == Core::MeterIDStringPrimary.Value()) return Visited<MeterIDStringPrimaryModel>(p);
    if (key == Core::ThreeWireConfiguration.Value()) return Visited<ThreeWireChannelModel>(p);
    if (key == Extended::QuorinFunctionalType.Value()) return Visited<QuorinFunctionalTypeModel>(p);
    if (key == Local::QuorinProcessVariables.Value()) return Visited<QuorinProcessVariablesModel>(p);
    if (key == Core::MeterAttributes.Value()) return Visited<MeterAttributesModel>(p);
    if (key == Core::FlowRate.Value()) return Visited<FlowRateModel>(p);
    if (key == Core::Pressure.Value()) return Visited<PressureChannelModel>(p);
    if (key == Core::FlowTotalizer.Value()) return Visited<FlowTotalizerModel>(p);
    if (key == Core::Temperature.Value()) return Visited<TemperatureChannelModel>(p);
    if (key == Extended::MbusReport.Value()) return Visited<MbusReportModel>(p);
    if (key == Extended::AnalogOutputScalingMaximumMeasurement.Value())
        return Visited<AnalogOutputScalingMaximumMeasurementModel>(p);
    if (key == Core::LowTemperatureAlarmLimit.Value()) return Visited<LowTemperatureAlarmLimitModel>(p);
    if (key == Core::HighTemperatureAlarmLimit.Value()) return Visited<HighTemperatureAlarmLimitModel>(p);
    if (key == Core::LowPressureAlarmLimit.Value()) return Visited<PressureThresholdLowModel>(p);
    if (key == Core::HighPressureAlarmLimit.Value()) return Visited<PressureThresholdHighModel>(p);
    // The lock question takes a key as its argument and so is no plain property. Its answer is
    // added under a made-up name, which the expected row has to spell in exactly the same way.
    if (key == Extended::SecurityLockedKeys.Value()) {
        auto out = Visited<SecurityLockedKeysModel>(p);
        out["IsLocked(QuorinActionCommand)"] =
            Text(ToProperty(SecurityLockedKeysModel(p).IsLocked(Extended::QuorinActionCommand.Value())));
        return out;
    }
    if (key == Extended::ModemAccessPointName.Value()) return Visited<ModemAccessPointName>(p);
    // Fields and derived values are put together by hand here, because the rows also check what
    // the model works out from the modem's text, such as carrier and generation.
    if (key == Extended::ModemOperatorSelection.Value()) {
        const ModemOperatorSelection m(p);
        return {{"CacheTime", Number(m.CacheTime)},
                {"ModemValue", Text(m.ModemValue)},
                {"Carrier", Text(m.Carrier())},
                {"Generation", Text(m.Generation())}};
    }
    if (key == Extended::ModemCellNetworkMonitor.Value()) {
        // Keeps the raw text next to what is parsed out of it. For the endpoint the text has -71
        // in its first line and -95.00 in its second, which have to come out as RfstsRssi \"-71\"
        // and RsrpFloat \"-95\".
        const ModemCellNetworkMonitor m(p);
        return {{"CacheTime", Number(m.CacheTime)},
                {"ModemValue", Text(m.ModemValue)},
                {"RfstsRssi", Number(m.RfstsRssi())},
                {"RfstsCarrier", Text(m.RfstsCarrier())},
                {"RsrpFloat", Number(m.RsrpFloat())}};
    }
    // Each of these models has one text that matters, so a map with a single entry is enough.
    if (key == Extended::ModemModel.Value()) return {{"ModelName", Text(ModemModelModel(p).ModelName)}};
    if (key == Extended::ModemManufacturer.Value())
        return {{"ManufacturerName", Text(ModemManufacturerModel(p).ManufacturerName)}};
    if (key == Extended::ModemSIMICCID.Value()) return {{"SimIccid", Text(ModemSimIccid(p).SimIccid)}};
    if (key == Extended::NetworkSignalStrength.Value()) return Visited<NetworkSignalStrengthModel>(p);
    if (key == Extended::DisplayActiveAlarmIcons.Value()) {
        // The same word is put into words twice. The model's own text says \"Device Alarm, Leak\"
        // and the meter status says \"Device Alarm,Meter Leak\", so the two are not
        // interchangeable.
        auto out = Visited<DisplayActiveAlarmIconsModel>(p);
        // The read shows the word as a meter status.
        out["MeterStatus"] = PelagonHelper::HumanizeStatus(*DisplayActiveAlarmIconsModel(p).ActiveAlarmsRaw);
        return out;
    }
    if (key == Extended::AlarmDriverConfiguration.Value()) return Visited<AlarmDriverConfigurationModel>(p);
    if (key == Extended::AlarmDriverStatus.Value()) {
        // The model holds a list of alarms, but one parameter is expected to carry exactly one.
        // With any other number the map stays empty, and the row then fails at its first property
        // name.
        const AlarmDriverStatusModel m(p);
        if (m.Alarms.size() != 1) return {};
        const auto& a = m.Alarms.front();
        // All but the last entry come from the single alarm; HasActiveAlarms is asked of the model
        // around it. The rows expect it to be true for states 2 and 3 and false for state 1.
        return {{"AlarmIndex", Number(a.AlarmIndex)},
                {"AlarmName", Text(a.AlarmName())},
                {"Configuration", Number(a.Configuration)},
                {"State", Number(a.State)},
                {"DebounceCounter", Number(a.DebounceCounter)},
                {"ActiveCounter", Number(a.ActiveCounter)},
                {"ClearCounter", Number(a.ClearCounter)},
                {"DisplayState", Number(a.DisplayState)},
                {"HasActiveAlarms", m.HasActiveAlarms() ? "true" : "false"}};
    }
    if (key == Local::PulseInputConfiguration.Value()) return Visited<PulseInputConfigurationModel>(p);
    if (key == Extended::PulseOutputConfiguration.Value()) {
        // This model gathers channels from several parameters. Adding just one keeps each row to
        // its own channel, and another count gives an empty map, as with the alarms.
        PulseOutputConfigurationModel m;
        m.AddChannel(p);
        if (m.Channels.size() != 1) return {};
        const auto& c = *m.Channels.front();
        // NumberOfPulses is derived from the weight: a weight of 0.02 has to give 1 / 0.02 = 50
        // pulses, and a weight of 1 gives 1. ScaledChannel belongs to the whole model but here
        // reflects the one channel added.
        return {{"ChannelId", Number(c.ChannelId)},
                {"OutputFunctionalType", Number(c.OutputFunctionalType)},
                {"PulseWidthOnTime", Number(c.PulseWidthOnTime)},
                {"PulseWidthOffTime", Number(c.PulseWidthOffTime)},
                {"PulseWeight", Number(c.PulseWeight)},
                {"FullScaleFrequency", Number(c.FullScaleFrequency)},
                {"NumberOfPulsesTransmitted", Number(c.NumberOfPulsesTransmitted)},
                {"NumberOfPulsesRemaining", Number(c.NumberOfPulsesRemaining)},
                {"PulseTotalizer", Number(c.PulseTotalizer)},
                {"NumberOfPulses", Number(c.NumberOfPulses())},
                {"ScaledChannel", m.ScaledChannel() ? "true" : "false"}};
    }
    if (key == Extended::TableReadResponse.Value()) {
        // The parameter's stream keeps its position between readers, and the table is read from
        // wherever it stands. Going back to the start makes the result independent of earlier
        // reads.
        p->Data->SeekToBeginning();
        const PelagonTable table(*p->Data, p->StreamCreator);
        std::string ids;
        // Takes the first byte of each table entry and joins them with commas, which puts the
        // order of all 22 rows into a single expected text.
        for (const auto& entry : table.Entries)
            ids += fmt::format("{}{}", ids.empty() ? "" : ",", entry->Data()->ReadByte());
        return {{"TableId", fmt::format("{}", table.TableId)},
                {"Rows", fmt::format("{}", table.Entries.size())},
                {"ScreenIds", ids}};
    }
    // Reported as a failure of its own, so that a key without a model is not mistaken for a wrong
    // value. The empty map then stops the row at its first name.
    ADD_FAILURE() << fmt::format("no decoder for key {:04X}", key);
    return {};
}

// One decoded value to check. Rows are matched by device, key and index, so their place in the
// table has no influence on the outcome.
struct Row {
    Role Device;
    uint16_t Key;
    std::size_t Index;  // which value of the key, in reply order
    // Lists just the properties to compare; what else the model reports is ignored. A name the
    // model does not report fails the row.
    Properties Expected;
};

// Every value the read of each device gets, decoded.
const std::vector<Row>& Rows() {
    using D = Role;
    // Where a key has several values, each row picks one by its index. For the meter's totalizers
    // index 0 is channel 1 and index 1 is channel 2, so index and channel number are not the same
    // thing, while for the alarms both count from 0. Valve rows often name fewer properties than
    // the endpoint's, since the same models are already checked there in more detail.
    static const std::vector<Row> rows{
        // ---- the Kavlo G2 meter: identity, then sets 3 to 7 ----
        {D::Meter, Core::ProductCode.Value(), 0, {{"ProductCode", "1792"}, {"IsKavloG2", "true"}}},
        {D::Meter, Core::DeviceID.Value(), 0, {{"SerialNumber", "23051877"}}},
        {D::Meter, Core::MeterIDStringPrimary.Value(), 0, {{"SerialNumber", "K23051877"}, {"IsValid", "true"}}},
        {D::Meter,
         Core::ThreeWireConfiguration.Value(),
         0,
         {{"ChannelId", "0"},
          {"Protocol", "1"},
          {"SensusFieldMask", "21"},
          {"DigitsFromEncoder", "6"},
          {"Resolution", "-2"},
          {"Unit", "4"},
          {"SendEncoderTemperatureToEndpoint", "true"},
          {"SendEncoderPressureToEndpoint", "true"}}},
        {D::Meter,
         Core::ThreeWireConfiguration.Value(),
         1,
         {{"ChannelId", "1"}, {"Protocol", "2"}, {"DigitsFromEncoder", "8"}, {"Resolution", "-3"}, {"Unit", "2"}}},
        {D::Meter,
         Extended::QuorinFunctionalType.Value(),
         0,
         {{"LowerValue", "1"},
          {"HasPressureSensor", "true"},
          {"HasAnalogOutput", "false"},
          {"HasEncoderOutput", "true"},
          {"EncoderChannel0", "true"}}},
        {D::Meter,
         Local::QuorinProcessVariables.Value(),
         0,
         {{"IsMid", "true"},
          {"LegallyRelevantLockState", "1"},
          {"LegallyRelevantRuntimeEventCounter", "7"},
          {"LegallyRelevantNominal32bitCrcApplication", "1513920225"},
          {"LegallyRelevantRuntime32bitCrcStatic", "523124044"}}},
        {D::Meter, Core::MeterAttributes.Value(), 0, {{"Type", "1"}, {"NominalSize", "4"}}},
        {D::Meter,
         Core::FlowRate.Value(),
         0,
         {{"ChannelId", "0"}, {"Unit", "10"}, {"VolumeUnitName", "Gallons"}, {"TimeUnit", "1"}}},
        {D::Meter,
         Extended::SecurityLockedKeys.Value(),
         0,
         {{"IsLocked(QuorinActionCommand)", "false"}, {"AreAlarmsLocked", "false"}}},
        {D::Meter, Core::Pressure.Value(), 0, {{"ChannelId", "0"}, {"ValueFloat32", "4.25"}, {"UnitName", "Bar"}}},
        {D::Meter,
         Extended::AlarmDriverConfiguration.Value(),
         0,
         {{"AlarmIndex", "0"}, {"Configuration", "1"}, {"DebounceDuration", "60"}}},
        {D::Meter,
         Extended::AlarmDriverConfiguration.Value(),
         1,
         {{"AlarmIndex", "1"}, {"Enabled", "true"}, {"ClearDebounce", "900"}}},
        {D::Meter,
         Extended::AlarmDriverConfiguration.Value(),
         4,
         {{"AlarmIndex", "4"}, {"Enabled", "true"}, {"ClearDebounce", "3600"}}},
        {D::Meter,
         Extended::AlarmDriverConfiguration.Value(),
         6,
         {{"AlarmIndex", "6"}, {"Enabled", "false"}, {"ClearDebounce", "none"}}},
        {D::Meter,
         Extended::AlarmDriverConfiguration.Value(),
         8,
         {{"AlarmIndex", "8"}, {"Enabled", "true"}, {"ClearDebounce", "1800"}}},
        {D::Meter,
         Extended::AlarmDriverConfiguration.Value(),
         9,
         {{"AlarmIndex", "9"}, {"Enabled", "false"}, {"ClearDebounce", "none"}}},
        {D::Meter,
         Extended::AlarmDriverStatus.Value(),
         3,
         {{"AlarmName", "No Usage"},
          {"State", "1"},
          {"DebounceCounter", "5400"},
          {"DisplayState", "0"},
          {"HasActiveAlarms", "false"}}},
        {D::Meter,
         Extended::AlarmDriverStatus.Value(),
         4,
         {{"AlarmName", "Reverse Flow"},
          {"Configuration", "1"},
          {"State", "3"},
          {"ActiveCounter", "4"},
          {"ClearCounter", "1"},
          {"HasActiveAlarms", "true"}}},
        {D::Meter,
         Extended::AlarmDriverStatus.Value(),
         5,
         {{"AlarmName", "Suspected Leak"},
          {"State", "2"},
          {"ActiveCounter", "11"},
          {"DisplayState", "1"},
          {"HasActiveAlarms", "true"}}},
        {D::Meter,
         Extended::AlarmDriverStatus.Value(),
         9,
         {{"AlarmName", "Exceeding Max Flow"}, {"Configuration", "0"}, {"HasActiveAlarms", "false"}}},
        {D::Meter,
         Core::FlowTotalizer.Value(),
         0,
         {{"ChannelID", "1"}, {"StringValue", "0000048.27"}, {"Value", "48.27"}, {"UnitName", "Gallons"}}},
        {D::Meter,
         Core::FlowTotalizer.Value(),
         1,
         {{"ChannelID", "2"},
          {"Value", "12345.67"},
          {"StringValue", "0012345.67"},
          {"Unit", "4"},
          {"ResolutionExponent", "-2"},
          {"DisplayDecimals", "2"},
          {"DisplayBillingBars", "4"},
          {"BillingUnit", "3"},
          {"DisplayBillingUnit", "1,000"}}},
        {D::Meter, Core::Temperature.Value(), 0, {{"ChannelId", "0"}, {"ValueFloat", "14.5"}, {"Unit", "0"}}},
        {D::Meter, Core::Temperature.Value(), 1, {{"ChannelId", "1"}, {"ValueFloat", "21.25"}, {"Unit", "0"}}},
        {D::Meter, Core::LowTemperatureAlarmLimit.Value(), 0, {{"Unit", "0"}, {"LowTemperatureLimit", "2"}}},
        {D::Meter, Core::HighTemperatureAlarmLimit.Value(), 0, {{"Unit", "0"}, {"HighTemperatureLimit", "45.5"}}},
        {D::Meter, Core::LowPressureAlarmLimit.Value(), 0, {{"Unit", "0"}, {"Value", "1.5"}}},
        {D::Meter, Core::HighPressureAlarmLimit.Value(), 0, {{"Unit", "0"}, {"Value", "10"}}},
        {D::Meter, Core::CalendarTime.Value(), 0, {{"DateTimeUtc", "2024-05-13T16:20:05.0000000Z"}}},
        {D::Meter,
         Extended::DisplayActiveAlarmIcons.Value(),
         0,
         {{"ActiveAlarmsString", "Device Alarm, Leak"}, {"MeterStatus", "Device Alarm,Meter Leak"}}},
        {D::Meter, Core::OperatingMode.Value(), 0, {{"OperatingMode", "9"}, {"MeterOperatingModeString", "Active"}}},
        {D::Meter,
         Extended::AnalogOutputScalingMaximumMeasurement.Value(),
         0,
         {{"ChannelId", "0"}, {"OutputScalingMaximumMeasurement", "25"}}},
        {D::Meter,
         Extended::PulseOutputConfiguration.Value(),
         0,
         {{"ChannelId", "0"},
          {"OutputFunctionalType", "2"},
          {"PulseWidthOnTime", "0.035"},
          {"PulseWidthOffTime", "0.965"},
          {"PulseWeight", "1"},
          {"NumberOfPulsesTransmitted", "1234567"},
          {"PulseTotalizer", "12345"},
          {"NumberOfPulses", "1"},
          {"ScaledChannel", "true"}}},
        {D::Meter,
         Extended::PulseOutputConfiguration.Value(),
         1,
         {{"ChannelId", "1"},
          {"OutputFunctionalType", "5"},
          {"PulseWeight", "0.02"},
          {"NumberOfPulses", "50"},
          {"PulseTotalizer", "12345.67"},
          {"ScaledChannel", "false"}}},
        {D::Meter, Core::HardwareVersion.Value(), 0, {{"Version", "40512-003.2"}}},
        {D::Meter, Core::HardwareVersionString.Value(), 0, {{"MajorMinorRevision", "40512-003.2"}}},
        {D::Meter, Core::FirmwareVersion.Value(), 0, {{"ArmVersion", "3.4.210"}, {"AsicVersion", "1.2.7"}}},
        {D::Meter, Core::FirmwareVersionString.Value(), 0, {{"FullVersionString", "3.4.210"}}},
        {D::Meter, Extended::MbusReport.Value(), 0, {{"LinkType", "1"}, {"LinkTypeName", "868.95 MHz Radio"}}},
        {D::Meter,
         Extended::TableReadResponse.Value(),
         0,
         {{"TableId", "5"},
          {"Rows", "22"},
          {"ScreenIds", "5,25,8,9,10,11,14,27,255,255,255,255,255,255,255,255,255,255,255,255,255,255"}}},

        // ---- the Teskar endpoint: identity, force read, then set 2 ----
        {D::Endpoint, Core::ProductCode.Value(), 0, {{"ProductCode", "1536"}, {"IsTeskar", "true"}}},
        {D::Endpoint, Core::DeviceID.Value(), 0, {{"SerialNumber", "41000123"}, {"IsRandel", "false"}}},
        {D::Endpoint, Core::CurrentMeterReading.Value(), 0, {{"Value", "452301"}}},
        {D::Endpoint, Core::CalendarTime.Value(), 0, {{"DateTimeUtc", "2024-05-14T09:30:00.0000000Z"}}},
        {D::Endpoint, Core::DeviceStatus.Value(), 0, {{"StatusRaw", "16"}, {"StatusString", "Low Battery"}}},
        {D::Endpoint, Core::DeviceTemperature.Value(), 0, {{"RawTemperature", "215"}, {"TemperatureC", "21"}}},
        {D::Endpoint, Core::DeviceUpTime.Value(), 0, {{"UpTime", "1234567"}}},
        {D::Endpoint, Core::FirmwareVersion.Value(), 0, {{"ArmVersion", "1.12.1305"}, {"AsicVersion", "2.3.16"}}},
        {D::Endpoint, Core::FirmwareVersionString.Value(), 0, {{"FirmwareVersion", "1.12.1305"}}},
        {D::Endpoint, Core::HardwareVersion.Value(), 0, {{"MajorMinor", "34068-001"}, {"Version", "34068-001.3"}}},
        {D::Endpoint, Core::HardwareVersionString.Value(), 0, {{"MajorMinorRevision", "34068-001.3"}}},
        {D::Endpoint,
         Extended::ModemAccessPointName.Value(),
         0,
         {{"ApnRaw", "m2m.teskar.us"}, {"Apn", "m2m.teskar.us"}, {"ApnRegion", "US"}}},
        {D::Endpoint,
         Extended::ModemCellNetworkMonitor.Value(),
         0,
         {{"CacheTime", "1234327"},
          {"ModemValue",
           "#RFSTS: \"310 410\",5110,-95,-11,2B0D,-71,FF,,64,19,0,0A2B3C4,310410123456789,,3,12,\"AT&T\"\r\n"
           "+RSRP: 215,5110,0,-95.00"},
          {"RfstsRssi", "-71"},
          {"RfstsCarrier", "AT&T"},
          {"RsrpFloat", "-95"}}},
        {D::Endpoint, Extended::ModemIMEI.Value(), 0, {{"Imei", "354616090123456"}, {"CacheTime", "1230967"}}},
        {D::Endpoint, Extended::ModemManufacturer.Value(), 0, {{"ManufacturerName", "Telit"}}},
        {D::Endpoint, Extended::ModemModel.Value(), 0, {{"ModelName", "ME910C1-NA"}}},
        {D::Endpoint, Extended::ModemOperatorSelection.Value(), 0, {{"Carrier", "AT&T"}, {"Generation", "8"}}},
        {D::Endpoint, Extended::ModemSIMICCID.Value(), 0, {{"SimIccid", "89014103211118510720"}}},
        {D::Endpoint,
         Extended::NetworkCarrierInformation.Value(),
         0,
         {{"CacheTime", "1234327"},
          {"Name", "AT&T"},
          {"Technology", "LTE-M"},
          {"Rssi", "-71"},
          {"LteRsrp", "-95"},
          {"LteRsrq", "-11"},
          {"ChannelNumber", "5110"},
          {"PhysicalCellId", "301"},
          {"CeMode", "A"}}},
        {D::Endpoint, Extended::NetworkSignalStrength.Value(), 0, {{"SignalStrength", "-71"}}},
        {D::Endpoint,
         Core::OperatingMode.Value(),
         0,
         {{"OperatingMode", "2"}, {"EndpointOperatingModeString", "Paused"}}},
        {D::Endpoint,
         Extended::MeterIdTable.Value(),
         0,
         {{"ActiveIndex", "0"}, {"DialCount", "6"}, {"SerialNumber", "0000000087654321"}}},
        {D::Endpoint, Extended::MeterMode.Value(), 0, {{"Mode", "1"}, {"IsQxn", "true"}}},
        {D::Endpoint,
         Local::PulseInputConfiguration.Value(),
         0,
         {{"ChannelID", "0"},
          {"MeterReading", "452301"},
          {"DialCount", "6"},
          {"MinimumWidth", "10"},
          {"MaximumWidth", "100"},
          {"LastWidthCaptured", "32"},
          {"CutCableTamperDetect", "0"}}},
        {D::Endpoint, Extended::MeterReadInterval.Value(), 0, {{"Formatted", "3600 sec"}}},

        // ---- the Teskar endpoint with a valve ----
        {D::Valve, Core::ProductCode.Value(), 0, {{"ProductCode", "1538"}, {"IsTeskar", "true"}}},
        {D::Valve, Core::DeviceID.Value(), 0, {{"SerialNumber", "41000456"}}},
        {D::Valve, Core::CurrentMeterReading.Value(), 0, {{"Value", "128764"}}},
        {D::Valve, Core::CalendarTime.Value(), 0, {{"DateTimeUtc", "2024-05-14T09:45:12.0000000Z"}}},
        {D::Valve, Core::DeviceStatus.Value(), 0, {{"StatusRaw", "0"}, {"StatusString", ""}}},
        {D::Valve, Core::DeviceTemperature.Value(), 0, {{"RawTemperature", "187"}}},
        {D::Valve, Core::DeviceUpTime.Value(), 0, {{"UpTime", "98765"}}},
        {D::Valve, Core::FirmwareVersion.Value(), 0, {{"ArmVersion", "1.11.1200"}}},
        {D::Valve, Core::FirmwareVersionString.Value(), 0, {{"FullVersionString", "1.11.1200"}}},
        {D::Valve, Core::HardwareVersion.Value(), 0, {{"Version", "48110-001.2"}}},
        {D::Valve, Core::HardwareVersionString.Value(), 0, {{"MajorMinor", "48110-001"}}},
        {D::Valve,
         Extended::ModemAccessPointName.Value(),
         0,
         {{"ApnRaw", ""}, {"Apn", "Automatic"}, {"ApnRegion", "Automatic"}}},
        {D::Valve,
         Extended::ModemCellNetworkMonitor.Value(),
         0,
         {{"CacheTime", "98525"}, {"RfstsRssi", "-65"}, {"RfstsCarrier", "Verizon"}, {"RsrpFloat", "-88"}}},
        {D::Valve, Extended::ModemIMEI.Value(), 0, {{"Imei", "354616090654321"}}},
        {D::Valve, Extended::ModemManufacturer.Value(), 0, {{"ManufacturerName", "Telit"}}},
        {D::Valve, Extended::ModemModel.Value(), 0, {{"ModelName", "ME910C1-WW"}}},
        {D::Valve,
         Extended::ModemOperatorSelection.Value(),
         0,
         {{"ModemValue", "+COPS: 0,0,\"Verizon Wireless\",7"}, {"Carrier", "Verizon Wireless"}, {"Generation", "7"}}},
        {D::Valve, Extended::ModemSIMICCID.Value(), 0, {{"SimIccid", "89148000004455667788"}}},
        {D::Valve,
         Extended::NetworkCarrierInformation.Value(),
         0,
         {{"Name", "Verizon"}, {"Rssi", "-65"}, {"LteRsrp", "-88"}, {"CeModeLevel", "2"}}},
        {D::Valve, Extended::NetworkSignalStrength.Value(), 0, {{"SignalStrength", "-65"}}},
        {D::Valve, Core::OperatingMode.Value(), 0, {{"OperatingMode", "9"}, {"EndpointCanActivate", "false"}}},
        {D::Valve,
         Extended::ValveHostStatus.Value(),
         0,
         {{"ValveHostStatusRaw", "5"}, {"ValveHostStatusString", "Movement Delay, Post Open Flow"}}},
        {D::Valve,
         Extended::ValveReportedParameters.Value(),
         0,
         {{"DeviceId.SerialNumber", "48110789"},
          {"FirmwareVersion.ArmVersion", "1.4.22"},
          {"ValvePositionPercentage.HumanizedPosition", "Open"},
          {"OperatingMode.OperatingMode", "9"},
          {"CustomStatus.ValveStatusRaw", "18"},
          {"CustomStatus.ValveStatusString", "Movement Error"},
          {"CustomStatus.RehomeRequired", "false"},
          {"ValveDiagnostics.LastMovement", "-1"},
          {"ValveDiagnostics.BatteryLife", "GOOD"}}},
        {D::Valve, Extended::MeterIdTable.Value(), 0, {{"DialCount", "8"}, {"SerialNumber", "0000000011223344"}}},
        {D::Valve, Extended::MeterMode.Value(), 0, {{"Mode", "0"}, {"EndpointType", "Encoder 3-Wire"}}},
        {D::Valve, Local::PulseInputConfiguration.Value(), 0, {{"MeterReading", "128764"}, {"DialCount", "8"}}},
        {D::Valve, Extended::MeterReadInterval.Value(), 0, {{"Formatted", "900 sec"}}},
    };
    return rows;
}

// Every reply of the device's read, in order.
std::vector<std::shared_ptr<PelagonPacket>> ReadOf(Role d) {
    // The line lives only for this call. The replies are shared pointers and are handed on after
    // it is gone.
    Line line(d);
    std::vector<Request> requests{Identity};
    // Set 1 is left out for the endpoints: its meter reading comes with the forced read, and its
    // other three keys are also in set 2.
    if (d == Role::Meter)
        requests.insert(requests.end(), MeterRead().begin(), MeterRead().end());
    else
        requests.insert(requests.end(), {ForceRead, Request{2, Set2, {}, {}}});
    std::vector<std::shared_ptr<PelagonPacket>> replies;
    // A missing reply is stored as a null entry, so the reader of this list has to skip it.
    for (const auto& request : requests) replies.push_back(line.Exchange(request));
    return replies;
}

TEST(PelagonDevices, EachValueDecodesWithTheModelOfItsKey) {
    std::map<Role, std::vector<std::shared_ptr<PelagonPacket>>> reads;
    // Each device is read once, before the rows are checked, and all its rows share those replies.
    // This is why decoding must not depend on who read a value before.
    for (const auto d : {Role::Meter, Role::Endpoint, Role::Valve}) reads[d] = ReadOf(d);
    for (const auto& row : Rows()) {
        // Gives device, key in hex and index, which together identify the failing row.
        SCOPED_TRACE(fmt::format("{} {:04X} #{}", Name(row.Device), row.Key, row.Index));
        // The key's values in the first reply that has it.
        std::vector<ParameterPtr> values;
        // Replies are searched in the order they were received.
        for (const auto& reply : reads.at(row.Device)) {
            if (!reply) continue;
            for (const auto& parameter : reply->Parameters)
                if (parameter->KeyValue == row.Key) values.push_back(parameter);
            // Stopping here keeps the index within one reply. The endpoints return their device ID
            // both to the identity request and in set 2; without the break the second one would
            // count as index 1.
            if (!values.empty()) break;
        }
        // Covers a key that was never answered, where 0 < 0 fails, as well as too few values under
        // it. It has to stop the test, since the next line indexes the list.
        ASSERT_LT(row.Index, values.size());
        const auto decoded = Decoded(values[row.Index]);
        for (const auto& [name, expected] : row.Expected) {
            const auto found = decoded.find(name);
            // Guards the use of the iterator below and catches a property name that is misspelt or
            // no longer reported.
            ASSERT_NE(found, decoded.end()) << name;
            // A wrong value does not end the test, so the remaining properties and rows are still
            // compared.
            EXPECT_EQ(found->second, expected) << name;
        }
    }
}

}  // namespace
