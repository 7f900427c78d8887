// The program packet's writers against the previous values and the pre-read
// reply of the simulated Kavlo G2 meter, read as the programming command reads them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/io/LittleEndianStream.hpp"
#include "core/text/StringExtensions.hpp"
#include "errors/ForwardErrorException.hpp"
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
#include "platform/protocol/SerialPacketSession.hpp"
#include "programming/AlarmDriverModels.hpp"
#include "programming/FirmwareModel.hpp"
#include "programming/OutputModels.hpp"
#include "programming/model/KavloProgrammingModel.hpp"
#include "programming/model/PulseOutputConfigurationModel.hpp"
#include "sim/platform/PelagonDevices.hpp"
#include "sim/platform/SimulatedPelagonDevice.hpp"
#include "support/core/ManualClock.hpp"
#include "support/core/RecordingLog.hpp"
#include "transport/CrossOverRawCommunications.hpp"

using namespace Varnok;
using namespace Varnok::Ostrel::Domain::Model::Pelagon;
using namespace Varnok::Ostrel::Domain::Model::Pelagon::Data;
using namespace Varnok::Pelagon;
using namespace Varnok::Pelagon::Model;
using Varnok::Ostrel::Domain::Communication::ForwardErrorException;
using Varnok::Ostrel::ViewModel::AlarmWithDurationData;
using Bytes = std::vector<uint8_t>;
using Entries = std::vector<std::pair<uint16_t, Bytes>>;
using K = KavloProgrammingModel;

namespace {

// An encoder item of the edited screen, as its setter receives it.
nlohmann::ordered_json Item() { return nlohmann::ordered_json::object(); }

// Takes bytes written as two hexadecimal digits, with spaces between them, so expected packets can
// be laid out field by field.
Bytes Hex(std::string_view text) { return StringExtensions::FromHexString(text); }

// Numbers go out low byte first: 3600 is 0x0E10 and appears in the expected bytes as 10 0E 00 00.
const IO::StreamFactory LittleEndian(&IO::LittleEndianStream::Create);

// Runs a deferred value writer into a fresh little-endian stream and returns what it wrote, so
// expected values are made of the same primitives as the packet.
Bytes Written(const ValueWriter& writer) { return WriteToArray(LittleEndian, writer); }

// The builder is captured by reference, which holds because Written runs the writer before this
// function returns.
Bytes SubKeys(const std::function<void(PelagonSubKeyValueBuilder&)>& fill) {
    PelagonSubKeyValueBuilder builder(LittleEndian);
    fill(builder);
    return Written([&builder](IO::StreamBase& s) { builder.Build(s); });
}

// The four bytes of a float, low byte first: 60 becomes 00 00 70 42, as in the temperature limit
// test.
Bytes Single(float value) {
    return Written([value](IO::StreamBase& s) { s.WriteSingle(value); });
}

Bytes Concat(std::initializer_list<Bytes> parts) {
    Bytes all;
    for (const auto& part : parts) all.insert(all.end(), part.begin(), part.end());
    return all;
}

// Used for the functional type the simulated meter reports: 0x8001 becomes 01 80.
Bytes U16(uint16_t value) {
    return Written([value](IO::StreamBase& s) { s.WriteUInt16(value); });
}

// A meter's alarm configuration as it reports it.
Bytes AlarmConfiguration(uint8_t index, uint8_t configuration) {
    using S = AlarmDriverConfigurationSubKey;
    // The debounce and clear durations are there to be left alone: the alarm writer's expected
    // bytes hold the index, the configuration and at most the alarm's own duration.
    return SubKeys([=](PelagonSubKeyValueBuilder& s) {
        s.Add(S::AlarmIndex, index);
        s.Add(S::Configuration, configuration);
        s.Add(S::DebounceDuration, uint32_t{30});
        s.Add(S::ClearDuration, uint32_t{900});
    });
}

// The size is a 16-bit field, so a test can report one that is no meter size, such as 0x63. The
// type is the same throughout, as the tests vary the size alone.
Bytes MeterAttributes(uint16_t size) {
    return SubKeys([=](PelagonSubKeyValueBuilder& s) {
        s.Add(MeterAttributesSubKey::Type, uint16_t{1});
        s.Add(MeterAttributesSubKey::NominalSize, size);
    });
}

// The keys follow one another without a count, so an empty list gives a value of no bytes. That is
// a different report from leaving the key out of the table.
Bytes LockedKeys(const std::vector<uint16_t>& keys) {
    return Written([keys](IO::StreamBase& s) {
        for (const auto key : keys) s.WriteUInt16(key);
    });
}

// Turns a packet under construction into key and value pairs. The entries hold writers, not bytes,
// so each is run here with the packet's own stream creator.
Entries WrittenBy(const PelagonPacketBuilder& builder) {
    Entries entries;
    for (const auto& entry : builder.Parameters) {
        const auto value = WriteToArray(builder.StreamCreator(), entry.Value);
        // The length is declared apart from the value's writer. A mismatch would shift everything
        // after this entry when the packet is read.
        EXPECT_EQ(value.size(), entry.Length) << entry.KeyValue;
        entries.emplace_back(entry.KeyValue, value);
    }
    return entries;
}

// For tests about which entries are written and in what order. It does not run the value writers,
// so it says nothing about their bytes.
std::vector<uint16_t> KeysOf(const PelagonPacketBuilder& builder) {
    std::vector<uint16_t> written;
    for (const auto& entry : builder.Parameters) written.push_back(entry.KeyValue);
    return written;
}

// What the programming command reads before programming.
struct PreReadValues {
    // The order of the two fields matters: tests unpack this struct by position into the values
    // and the reply.
    FirmwareModel Previous;
    std::shared_ptr<PelagonPacket> Packet;
};

// Removes all rows with the key, as a table may hold several; the alarm configurations come one
// row per alarm.
void Remove(Testing::PelagonKeyTable& table, uint16_t key) {
    std::erase_if(table, [key](const auto& row) { return row.first == key; });
}

// The writers against the simulated meter: `keys` is what it holds, `model`
// the edited screen, which carries nothing unless a test says so.
class ProgramPackets : public ::testing::Test {
protected:
    // Starts each test with just the meter id locked and product code 0x0700, the one whose screen
    // table leaves out screen 24.
    ProgramPackets() {
        // The simulated meter locks the encoder digits; most tests want them free.
        Testing::SetKey(keys, PelagonExtendedKey::SecurityLockedKeys.Value(),
                        LockedKeys({PelagonCoreKey::MeterIDStringPrimary.Value()}));
        model.ProductCode = std::make_shared<ProductCodeModel>(uint32_t{0x0700});
    }

    // The previous values and the pre-read reply, read as the programming
    // command reads them from a meter playing the table.
    PreReadValues ReadMeter(const Testing::PelagonKeyTable& table) {
        // The link outlives the meter, which detaches from it on the way out.
        auto link = std::make_shared<Communication::CrossOverRawCommunications>();
        // A new simulated meter for each read. It plays the given table at the far end of the link
        // while the session below talks at the near end.
        Testing::SimulatedPelagonDevice meter;
        meter.AttachTo(link->CrossCommunications());
        Testing::PlayKavloG2Meter(meter, table);
        SerialPacketSession session{link, std::make_shared<Testing::RecordingLog>(), clock};
        PreReadValues values;
        // This gives the list of models to read. Read fills them over the session and also returns
        // the reply packet, which the screen, alarm and encoder writers need besides the values.
        values.Previous = KavloProgrammingModel::PreviousValuesModel();
        values.Packet = values.Previous.Read(session);
        // A non-fatal check, because the fatal kind returns without a value and cannot be used in
        // a function that returns one.
        EXPECT_NE(values.Packet, nullptr);
        return values;
    }

    // Call it after the last change to the key table: the values are read once, and a later change
    // to the table does not reach them.
    void PreRead() {
        auto values = ReadMeter(keys);
        previous = std::move(values.Previous);
        packet = std::move(values.Packet);
    }

    // The order of these calls is the order of the entries in the packet, which the test of the
    // eight writers together pins down. All of them append to the same builder.
    void ProgramAll() {
        model.ProgramScreens(builder, previous, packet);
        model.ProgramAlarmConfiguration(builder, previous, packet);
        model.ProgramEncoder(builder, previous, packet);
        model.ProgramTemperatureUnit(builder, previous);
        model.ProgramPressureUnit(builder, previous);
        model.ProgramMaxMeasurement(builder, previous);
        model.ProgramScaledPulseOutput(builder, previous);
        model.ProgramUnscaledPulseOutput(builder, previous);
    }

    // Runs the value writers anew at each call and leaves the builder as it is, so a test may
    // look, add more and look again.
    Entries Appended() const { return WrittenBy(builder); }
    std::vector<uint16_t> WrittenKeys() const { return KeysOf(builder); }

    // Marks settings as sent but gives them no value; the matching model field has to be set
    // separately.
    void Carry(std::initializer_list<std::string_view> settings) {
        for (const auto setting : settings) model.CarriedEncoderSettings.emplace(setting);
    }

    // Puts a changed copy in place of each screen, so the shared object the model held is not
    // altered. It also marks the screens as carried, without which the writer would skip the
    // table.
    void Enable(std::initializer_list<uint8_t> screens) {
        for (const auto id : screens) {
            auto screen = std::make_shared<Screen>(*model.Screens[id]);
            screen->Enabled = true;
            model.Screens.Set(id, screen);
        }
        model.CarriesScreens = true;
    }

    // The name is looked up from the index, and an index without a name throws, so a test cannot
    // make up an alarm.
    void Alarm(uint8_t index, bool enabled, std::optional<uint32_t> duration = std::nullopt) {
        model.Alarms.Set(index, AlarmWithDurationData(K::AlarmValueNames().at(index), enabled, index, duration));
    }

    Testing::ManualClock clock;
    // Each test has its own copy of the meter's keys and may change them freely before reading the
    // meter.
    Testing::PelagonKeyTable keys = Testing::KavloG2MeterKeys();

    K model;
    // Filled by PreRead; the writers compare the edited screen with these values and look up the
    // locks here.
    FirmwareModel previous;
    std::shared_ptr<PelagonPacket> packet;
    PelagonPacketBuilder builder;
};

// Six fixed bytes, the screen ids, then 0xFF up to 38 bytes, which leaves room for 32 ids. With
// ids 05 and 19 the value ends in 30 bytes of 0xFF.
Bytes ScreenTable(const Bytes& ids) {
    Bytes value = Hex("05 00 00 1F 00 01");
    value.insert(value.end(), ids.begin(), ids.end());
    value.resize(38, 0xFF);
    return value;
}

}  // namespace

// ---- the screen table ----

TEST_F(ProgramPackets, TheScreenTableListsTheShownScreensInCatalogueOrder) {
    struct Case {
        const char* Name;
        // Decides whether screen 24 can be shown: it is dropped for 0x0700 although enabled, and
        // kept for 0x0702 and 0x0703.
        uint32_t ProductCode;
        // Forces screens 27, 1 and 0 on whatever the request chose, so an empty choice still gives
        // 1B 01 00.
        bool IsMid;
        // Listed out of catalogue order on purpose, so that 24, 27, 8, 25, 5 has to come out as 5,
        // 25, 8, 27.
        std::vector<uint8_t> Enabled;
        Bytes Expected;
    };
    // Catalogue order: 5, 25, 7, 6, 19, 8, 9, 10, 11, 14, 12, 17, 27, 1, 21, 20, 26, 24, 0.
    const std::vector<Case> cases{
        {"plain meter", 0x0700, false, {24, 27, 8, 25, 5}, Hex("05 19 08 1B")},
        {"integral meter shows communication status", 0x0702, false, {24, 27, 8, 25, 5}, Hex("05 19 08 1B 18")},
        {"MID keeps the event counter and segment tests", 0x0700, true, {}, Hex("1B 01 00")},
        {"MID with chosen screens", 0x0703, true, {0, 24, 5}, Hex("05 1B 01 18 00")},
        {"nothing shown", 0x0700, false, {}, Bytes{}},
    };
    PreRead();
    for (const auto& c : cases) {
        K edited;
        edited.ProductCode = std::make_shared<ProductCodeModel>(c.ProductCode);
        edited.IsMid = c.IsMid;
        // Set even where no screen is enabled: a carried but empty choice is written as a table
        // without ids, which clears the meter's screens, and is not skipped.
        edited.CarriesScreens = true;
        for (const auto id : c.Enabled) {
            auto screen = std::make_shared<Screen>(*edited.Screens[id]);
            screen->Enabled = true;
            edited.Screens.Set(id, screen);
        }
        PelagonPacketBuilder table;
        edited.ProgramScreens(table, previous, packet);
        // Ends the test on a mismatch, as the next line takes the first entry.
        ASSERT_EQ(table.Parameters.size(), 1u) << c.Name;
        const auto& entry = *table.Parameters.begin();
        EXPECT_EQ(entry.KeyValue, 0x0E03) << c.Name;
        EXPECT_EQ(WriteToArray(table.StreamCreator(), entry.Value), ScreenTable(c.Expected)) << c.Name;
    }
}

TEST_F(ProgramPackets, TheScreenTableIsLeftOutWhenLockedOrNotCarried) {
    // The list holds 5 among the locked tables. Replacing it with 3 alone further down frees the
    // screens, so the lock is by table number and not by the list being there.
    Testing::SetKey(keys, PelagonExtendedKey::SecurityLockedTables.Value(), Hex("03 05 FF"));
    PreRead();
    Enable({5, 25});
    model.ProgramScreens(builder, previous, packet);
    EXPECT_TRUE(Appended().empty());

    // Another table locked: the screens are free, but only a request that carried them writes them.
    previous.Get<SecurityLockedTablesModel>()->LockedTables = std::vector<uint8_t>{3};
    // A fresh model that never marked its screens as carried. It must add nothing even though the
    // table is now free.
    K notCarried;
    notCarried.ProgramScreens(builder, previous, packet);
    EXPECT_TRUE(Appended().empty());
    model.ProgramScreens(builder, previous, packet);
    EXPECT_EQ(Appended(), (Entries{{0x0E03, ScreenTable(Hex("05 19"))}}));
}

// ---- alarms and their limits ----

TEST_F(ProgramPackets, AnAlarmTheMeterReportedIsWrittenWithItsOtherConfigurationBitsKept) {
    // The default rows are cleared first, so the five alarms below are all that the meter reports.
    Remove(keys, PelagonExtendedKey::AlarmDriverConfiguration.Value());
    for (const auto& [index, configuration] :
         {std::pair<uint8_t, uint8_t>{4, 0x06}, {2, 0x00}, {6, 0x00}, {9, 0x03}, {7, 0x01}})
        keys.emplace_back(PelagonExtendedKey::AlarmDriverConfiguration.Value(),
                          AlarmConfiguration(index, configuration));
    // Bit 0 is the enabled flag and the other bits must survive: 0x06 turned on becomes 0x07, and
    // 0x03 turned off becomes 0x02. Alarm 7 is reported but not in the request, and 5 the other
    // way round; neither is written.
    PreRead();
    Alarm(4, true, 3600);  // a duration alarm
    Alarm(2, true, 3600);  // no duration of its own
    Alarm(6, true);        // a duration alarm without a duration
    Alarm(9, false, 300);  // disabled: no duration
    Alarm(5, true, 60);    // the meter did not report it
    model.ProgramAlarmConfiguration(builder, previous, packet);
    // Each value is index, configuration and, for alarm 4 alone, the duration 3600 as 10 0E 00 00.
    // Alarm 6 has no duration to send, so that field is left out and not sent as 0.
    EXPECT_EQ(Appended(), (Entries{
                              {0x1A05, Hex("01 01 04 02 01 07 04 04 10 0E 00 00")},
                              {0x1A05, Hex("01 01 02 02 01 01")},
                              {0x1A05, Hex("01 01 06 02 01 01")},
                              {0x1A05, Hex("01 01 09 02 01 02")},
                          }));
}

TEST_F(ProgramPackets, LockedAlarmConfigurationsAreNotWritten) {
    // Replaces the fixture's lock list, and has to come before the read for the writer to see it.
    Testing::SetKey(keys, PelagonExtendedKey::SecurityLockedKeys.Value(),
                    LockedKeys({PelagonExtendedKey::AlarmDriverConfiguration.Value()}));
    PreRead();
    Alarm(4, true, 3600);
    model.ProgramAlarmConfiguration(builder, previous, packet);
    EXPECT_TRUE(Appended().empty());
}

TEST_F(ProgramPackets, TheTemperatureLimitsAreWrittenInCelsiusWhenTheAlarmIsEnabled) {
    PreRead();
    model.TemperatureAlarmEnabled = true;
    // Fahrenheit, as unit 1 says: (41 - 32) * 5 / 9 gives the 5 degrees Celsius checked below.
    model.TemperatureThresholdLow = 41.0;
    model.TemperatureThresholdLow_unit = 1;
    model.ProgramAlarmConfiguration(builder, previous, packet);
    const auto written = Appended();
    // No alarm entry was added to the model, so the two limits are all there is. They depend on
    // the alarm's flag, not on an entry for it, and the high one comes first.
    ASSERT_EQ(written.size(), 2u);
    // No high threshold: 60 degrees.
    EXPECT_EQ(written[0], (std::pair<uint16_t, Bytes>{0x00A1, Hex("00 00 00 00 70 42")}));
    const auto& entry = *builder.Parameters.begin();
    // The whole entry as it travels: key A1 00, length 06 00, then two bytes of unit, 0 for
    // Celsius, and the float 60.
    EXPECT_EQ(Concat({U16(entry.KeyValue), U16(entry.Length), written[0].second}),
              Hex("A1 00 06 00 00 00 00 00 70 42"));
    EXPECT_EQ(written[1].first, 0x00A0);
    // Read back as numbers instead of compared byte for byte, since a converted limit may differ
    // in its last bit.
    auto low = IO::LittleEndianStream::Create(std::make_shared<IO::MemoryStream>(written[1].second));
    EXPECT_EQ(low->ReadUInt16(), 0);
    EXPECT_FLOAT_EQ(low->ReadSingle(), 5.0f);
}

TEST_F(ProgramPackets, TheLimitsFollowTheirAlarmAndTheirLocks) {
    struct Case {
        const char* Name;
        // An empty list and no list at all are separate cases with the same result: nothing is
        // locked.
        std::optional<Bytes> Locks;  // none: the meter reports no locked keys
        bool TemperatureEnabled;
        bool PressureEnabled;
        bool HighPressure;
        // High comes before low and temperature before pressure, whatever order the locks are
        // listed in. The low temperature limit is never set here and still gets an entry, while a
        // pressure limit that was not sent gets none.
        std::vector<uint16_t> Expected;
    };
    const std::vector<Case> cases{
        {"both enabled", LockedKeys({}), true, true, true, {0x00A1, 0x00A0, 0x00A5, 0x00A4}},
        {"no locked keys reported", std::nullopt, true, true, true, {0x00A1, 0x00A0, 0x00A5, 0x00A4}},
        {"disabled alarms", LockedKeys({}), false, false, true, {}},
        {"locked high limits", LockedKeys({0x00A1, 0x00A5}), true, true, true, {0x00A0, 0x00A4}},
        {"locked low limits", LockedKeys({0x00A4, 0x00A0}), true, true, true, {0x00A1, 0x00A5}},
        {"a pressure limit the request left out", LockedKeys({}), false, true, false, {0x00A4}},
    };
    for (const auto& c : cases) {
        Testing::PelagonKeyTable table = Testing::KavloG2MeterKeys();
        Remove(table, PelagonExtendedKey::SecurityLockedKeys.Value());
        if (c.Locks) table.emplace_back(PelagonExtendedKey::SecurityLockedKeys.Value(), *c.Locks);
        // Each case reads the meter again because its locks are part of the table the meter plays.
        auto [values, reply] = ReadMeter(table);

        K edited;
        edited.TemperatureAlarmEnabled = c.TemperatureEnabled;
        edited.PressureAlarmEnabled = c.PressureEnabled;
        edited.TemperatureThresholdHigh = 50.0;
        edited.TemperatureThresholdHigh_unit = 0;
        if (c.HighPressure)
            edited.PelagonValues.Set(PelagonCoreKey::HighPressureAlarmLimit,
                                     std::make_shared<PressureThresholdHighModel>(uint16_t{1}, 145.03773773f));
        edited.PelagonValues.Set(PelagonCoreKey::LowPressureAlarmLimit,
                                 std::make_shared<PressureThresholdLowModel>(uint16_t{0}, 1.5f));
        PelagonPacketBuilder limits;
        edited.ProgramAlarmConfiguration(limits, values, reply);
        EXPECT_EQ(KeysOf(limits), c.Expected) << c.Name;
        // The name is a character pointer, so one side is made a string to compare the text and
        // not the addresses.
        if (c.Name == std::string("both enabled")) {
            const auto high = std::find_if(limits.Parameters.begin(), limits.Parameters.end(),
                                           [](const auto& e) { return e.KeyValue == 0x00A5; });
            auto value = IO::LittleEndianStream::Create(
                std::make_shared<IO::MemoryStream>(WriteToArray(limits.StreamCreator(), high->Value)));
            EXPECT_EQ(value->ReadUInt16(), 0);
            // 145.0377 PSI at about 14.5038 PSI to the bar is 10 bar. The unit field is 0 to
            // match, although the request said 1.
            EXPECT_NEAR(value->ReadSingle(), 10.0f, 1e-5);  // PSI written in bar
        }
    }
}

// ---- totalizer, encoder digits, rate of flow ----

TEST_F(ProgramPackets, TheTotalizerFollowsTheMeterSizeTheUnitAndTheBillingUnit) {
    struct Case {
        const char* Name;
        uint16_t Size;
        // Wider than the 16 bits sent to the meter, so that 0x10004 can be tried: cut to 16 bits
        // it would pass as 4, a good unit, and must be refused instead.
        int32_t Unit;
        // Sets the number of bars in the last byte. With the exponent of -2 (FE) that all the
        // written rows have, the bars are 7 minus this value: 3 gives 4, -2 gives 9 and -248 gives
        // 255. Then -249 would need 256 and 12 would need -5, and both are refused.
        int32_t BillingUnit;
        // Empty where the writer has to throw.
        std::optional<Bytes> Expected;
        const char* Code;
        const char* Text;  // the message, or the reason of a refused request
    };
    const std::vector<Case> cases{
        {"5/8 inch in US gallons", 4, 4, 3, Hex("01 01 00 07 02 04 00 08 01 FE 0C 01 04"), "", ""},
        {"billing unit equal to the exponent", 4, 4, -2, Hex("01 01 00 07 02 04 00 08 01 FE 0C 01 09"), "", ""},
        {"the most bars a byte holds", 4, 4, -248, Hex("01 01 00 07 02 04 00 08 01 FE 0C 01 FF"), "", ""},
        {"4 inch in cubic feet", 12, 3, 0, Hex("01 01 00 07 02 03 00 08 01 FE 0C 01 07"), "", ""},
        {"a size that is no meter size", 0x63, 4, 3, std::nullopt, "DI-129", "Unsupported meter size: 0x63"},
        {"a unit that is no volume unit", 4, 7, 3, std::nullopt, "DI-130", "Unsupported volume Unit-of-Measure: 0x07"},
        {"a unit past 16 bits", 4, 0x10004, 3, std::nullopt, "DI-130", "Unsupported volume Unit-of-Measure: 0x10004"},
        {"no resolution for the pair", 9, 4, 3, std::nullopt, "DI-131",
         "Unsupported meter size/volume unit combination: Meter-Size=0x09, Unit-of-Measure=0x04"},
        {"bars past a byte", 4, 4, -249, std::nullopt, "DI-118", "Error processing JSON"},
        {"bars below zero", 4, 4, 12, std::nullopt, "DI-118", "Error processing JSON"},
    };
    for (const auto& c : cases) {
        // The size comes from the meter and not from the request, so each case changes the meter's
        // table and reads it again.
        Testing::SetKey(keys, PelagonCoreKey::MeterAttributes.Value(), MeterAttributes(c.Size));
        auto [values, reply] = ReadMeter(keys);

        K edited;
        // Both names are needed, or the request is refused before the size and units are looked
        // at.
        edited.CarriedEncoderSettings = {std::string(K::UnitOfMeasure_name), std::string(K::BillingUnit_name)};
        edited.VolumeUnitOfMeasure = c.Unit;
        edited.BillingUnit = c.BillingUnit;
        PelagonPacketBuilder totalizer;
        if (c.Expected) {
            edited.ProgramEncoder(totalizer, values, reply);
            ASSERT_EQ(totalizer.Parameters.size(), 1u) << c.Name;
            const auto& entry = *totalizer.Parameters.begin();
            EXPECT_EQ(entry.KeyValue, 0x0030) << c.Name;
            EXPECT_EQ(WriteToArray(totalizer.StreamCreator(), entry.Value), *c.Expected) << c.Name;
            continue;
        }
        try {
            edited.ProgramEncoder(totalizer, values, reply);
            ADD_FAILURE() << c.Name << ": no failure";
        } catch (const ForwardErrorException& e) {
            EXPECT_EQ(e.Error.Code, c.Code) << c.Name;
            // This code has one general message, and the detail is in the reason. The other codes
            // put the detail in the message itself.
            if (std::string(c.Code) == "DI-118") {
                EXPECT_EQ(e.Error.Reason, c.Text) << c.Name;
                EXPECT_EQ(e.Error.Message, "Programming failed.  Please contact technical support.");
            } else {
                EXPECT_EQ(e.Error.Message, c.Text) << c.Name;
            }
        }
        // A refusal must come before anything is appended, so that no half-built totalizer is left
        // in the packet.
        EXPECT_EQ(totalizer.Parameters.size(), 0u) << c.Name;
    }
}

TEST_F(ProgramPackets, TheTotalizerNeedsBothItsSettingsFromTheRequest) {
    struct Case {
        std::vector<std::string_view> Carried;
        // The lock row sends both settings, so the lock is what stops the write.
        std::vector<uint16_t> Locked;
        bool Expected;
    };
    const std::vector<Case> cases{
        {{K::UnitOfMeasure_name, K::BillingUnit_name}, {}, true},
        {{}, {}, false},
        {{K::UnitOfMeasure_name, K::BillingUnit_name}, {0x0030}, false},
    };
    PreRead();
    for (const auto& c : cases) {
        K edited;
        edited.CarriedEncoderSettings.insert(c.Carried.begin(), c.Carried.end());
        edited.VolumeUnitOfMeasure = 4;
        edited.BillingUnit = 3;
        // Get gives access to the model that the previous values hold, so the change is seen by
        // the writer without reading the meter again.
        previous.Get<SecurityLockedKeysModel>()->LockedKeys = c.Locked;
        PelagonPacketBuilder totalizer;
        edited.ProgramEncoder(totalizer, previous, packet);
        EXPECT_EQ(totalizer.Parameters.size(), c.Expected ? 1u : 0u) << c.Carried.size() << " " << c.Locked.size();
    }
    // A setting of a pair without the other cannot be written whole: refused, not left out.
    for (const auto alone :
         {K::UnitOfMeasure_name, K::BillingUnit_name, K::RateOfFlowUnit_name, K::RateOfFlowTime_name}) {
        // The lock on 0x0030 from the last case above is still set here, yet the totalizer
        // settings are refused: half a pair is an error even when the key could not have been
        // written.
        K edited;
        edited.CarriedEncoderSettings.emplace(alone);
        edited.VolumeUnitOfMeasure = 4;
        edited.BillingUnit = 3;
        PelagonPacketBuilder totalizer;
        try {
            edited.ProgramEncoder(totalizer, previous, packet);
            ADD_FAILURE() << alone << " alone was not refused";
        } catch (const ForwardErrorException& e) {
            EXPECT_EQ(e.Error.Code, "DI-118") << alone;
            EXPECT_EQ(e.Error.Reason, "Error processing JSON") << alone;
        }
        EXPECT_EQ(totalizer.Parameters.size(), 0u) << alone;
    }
    // One already in the packet is not written twice.
    K edited;
    edited.CarriedEncoderSettings = {std::string(K::UnitOfMeasure_name), std::string(K::BillingUnit_name)};
    // Cleared so that the entry already in the packet is the one reason left for not adding
    // another.
    previous.Get<SecurityLockedKeysModel>()->LockedKeys.clear();
    // An entry with just a channel id, added by hand. The writer goes by the key being present and
    // does not look at what the entry holds.
    builder.Parameters.AddSubKey(
        0x0030, [](PelagonSubKeyValueBuilder& s) { s.Add(FlowTotalizerSubKey::ChannelID, uint8_t{0}); });
    edited.ProgramEncoder(builder, previous, packet);
    EXPECT_EQ(WrittenKeys(), (std::vector<uint16_t>{0x0030}));
}

TEST_F(ProgramPackets, TheEncoderDigitsAreWrittenForTheChannelsTheMeterHas) {
    struct Case {
        const char* Name;
        // What the meter can do decides the channels: 0x8001 has both, 0x0002 has channel 0,
        // 0x0003 has channel 1 and 0 has none. The request holds digits for both channels in all
        // the cases.
        uint16_t FunctionalType;
        std::vector<uint16_t> Locked;
        Entries Expected;
    };
    const std::vector<Case> cases{
        {"dual encoder", 0x8001, {}, {{0x0043, Hex("01 01 00 04 01 06")}, {0x0043, Hex("01 01 01 04 01 08")}}},
        {"channel 0 only", 0x0002, {}, {{0x0043, Hex("01 01 00 04 01 06")}}},
        {"channel 1 only", 0x0003, {}, {{0x0043, Hex("01 01 01 04 01 08")}}},
        {"no encoder", 0x0000, {}, {}},
        {"digits locked", 0x8001, {0x0043}, {}},
    };
    for (const auto& c : cases) {
        Testing::SetKey(keys, PelagonExtendedKey::QuorinFunctionalType.Value(), U16(c.FunctionalType));
        auto [values, reply] = ReadMeter(keys);
        values.Get<SecurityLockedKeysModel>()->LockedKeys = c.Locked;

        K edited;
        auto encoder = std::make_shared<ThreeWireModel>();
        // Digits 6 for channel 0 and 8 for channel 1 are the last bytes of the expected values.
        for (const auto& [id, dials] : {std::pair<uint8_t, uint8_t>{0, 6}, {1, 8}}) {
            auto channel = std::make_shared<ThreeWireChannelModel>();
            channel->ChannelId = id;
            channel->DialCount = dials;
            encoder->Add(channel);
        }
        // A channel without its dial count is left out.
        auto noDials = std::make_shared<ThreeWireChannelModel>();
        noDials->ChannelId = 2;
        encoder->Add(noDials);
        // The digits are taken from this model value. No setting name is marked as carried here,
        // unlike for the totalizer and the rate of flow.
        edited.PelagonValues.Set(PelagonCoreKey::ThreeWireConfiguration, encoder);
        PelagonPacketBuilder digits;
        edited.ProgramEncoder(digits, values, reply);
        EXPECT_EQ(WrittenBy(digits), c.Expected) << c.Name;
    }
}

TEST_F(ProgramPackets, TheRateOfFlowUnitIsRewrittenWhenTheRequestCarriedIt) {
    struct Case {
        const char* Name;
        std::vector<std::string_view> Carried;
        // A 32-bit number like the totalizer's unit, but here 0x10004 or a pair without a code
        // just gives no entry, where the totalizer throws.
        int32_t Volume;
        int32_t Time;
        std::vector<uint16_t> Locked;
        // Volume and time together select one code, sent low byte first: volume 4 with time 1
        // gives 0A 00, and 2 with 2 gives 05 00.
        Entries Expected;
    };
    const std::vector<Case> cases{
        // The meter already shows gallons per minute: written all the same.
        {"unchanged",
         {K::RateOfFlowUnit_name, K::RateOfFlowTime_name},
         4,
         1,
         {},
         {{0x0031, Hex("01 01 00 07 02 0A 00")}}},
        {"cubic meters per hour",
         {K::RateOfFlowUnit_name, K::RateOfFlowTime_name},
         2,
         2,
         {},
         {{0x0031, Hex("01 01 00 07 02 05 00")}}},
        {"not carried", {}, 4, 1, {}, {}},
        {"a pair without a code", {K::RateOfFlowUnit_name, K::RateOfFlowTime_name}, 9, 0, {}, {}},
        {"no such units", {K::RateOfFlowUnit_name, K::RateOfFlowTime_name}, 0x10004, 1, {}, {}},
        {"locked", {K::RateOfFlowUnit_name, K::RateOfFlowTime_name}, 4, 1, {0x0031}, {}},
    };
    PreRead();
    for (const auto& c : cases) {
        K edited;
        edited.CarriedEncoderSettings.insert(c.Carried.begin(), c.Carried.end());
        edited.RateOfFlowVolumeUnit = c.Volume;
        edited.RateOfFlowTimeUnit = c.Time;
        // Set anew in each case, so the lock of one does not carry over to the next.
        previous.Get<SecurityLockedKeysModel>()->LockedKeys = c.Locked;
        PelagonPacketBuilder rate;
        edited.ProgramEncoder(rate, previous, packet);
        EXPECT_EQ(WrittenBy(rate), c.Expected) << c.Name;
    }
}

// ---- units, 4-20 mA maximum, pulse outputs ----

TEST_F(ProgramPackets, ANewTemperatureOrPressureUnitIsWrittenOnEveryChannelOfTheMeter) {
    struct Case {
        const char* Name;
        // Also tells whether there is a pressure sensor: with 0x0001 a new pressure unit is not
        // written, though nothing is locked.
        uint16_t FunctionalType;
        std::vector<uint16_t> Locked;
        // Empty means the setter is not called at all. That must differ from 0, which is the unit
        // the meter already has.
        std::optional<uint16_t> Temperature;
        std::optional<uint16_t> Pressure;
        // A temperature unit goes out twice, for channels 0 and 1, and a pressure unit once, for
        // channel 0.
        Entries Expected;
    };
    const std::vector<Case> cases{
        {"both changed",
         0x8001,
         {},
         1,
         1,
         {{0x0038, Hex("01 01 00 07 02 01 00")},
          {0x0038, Hex("01 01 01 07 02 01 00")},
          {0x0039, Hex("01 01 00 07 02 01 00")}}},
        {"the meter's units", 0x8001, {}, 0, 0, {}},
        {"not carried", 0x8001, {}, std::nullopt, std::nullopt, {}},
        {"no pressure sensor", 0x0001, {}, std::nullopt, 1, {}},
        {"locked", 0x8001, {0x0038, 0x0039}, 1, 1, {}},
    };
    for (const auto& c : cases) {
        Testing::SetKey(keys, PelagonExtendedKey::QuorinFunctionalType.Value(), U16(c.FunctionalType));
        Testing::SetKey(keys, PelagonExtendedKey::SecurityLockedKeys.Value(), LockedKeys(c.Locked));
        auto [values, reply] = ReadMeter(keys);

        K edited;
        // Goes through the intake's own table of setters, found by setting name, so the test
        // covers the place where the setter leaves the unit for the writer.
        if (c.Temperature)
            K::EncoderJsonToModel()[std::string(K::TemperatureUnit_name)](*c.Temperature, Item(), edited);
        if (c.Pressure) K::EncoderJsonToModel()[std::string(K::PressureUnit_name)](*c.Pressure, Item(), edited);
        PelagonPacketBuilder units;
        edited.ProgramTemperatureUnit(units, values);
        edited.ProgramPressureUnit(units, values);
        EXPECT_EQ(WrittenBy(units), c.Expected) << c.Name;
    }
}

TEST_F(ProgramPackets, TheMaximumMeasurementIsWrittenWhenItChanged) {
    struct Case {
        const char* Name;
        uint16_t FunctionalType;
        // The meter holds 25, so 25 counts as unchanged and 30 as new.
        std::optional<float> Value;
        bool Locked;
        Entries Expected;
    };
    const std::vector<Case> cases{
        {"changed", 0xC001, 30.0f, false, {{0x0C88, Concat({Hex("00 00"), Single(30.0f)})}}},
        {"unchanged", 0xC001, 25.0f, false, {}},
        {"no analog output", 0x8001, 30.0f, false, {}},
        {"not carried", 0xC001, std::nullopt, false, {}},
        {"locked", 0xC001, 30.0f, true, {}},
    };
    for (const auto& c : cases) {
        Testing::SetKey(keys, PelagonExtendedKey::QuorinFunctionalType.Value(), U16(c.FunctionalType));
        auto [values, reply] = ReadMeter(keys);
        // This lock is a flag on the value's own model, so it is set there and not in the list of
        // locked keys.
        values.Get<AnalogOutputScalingMaximumMeasurementModel>()->Locked = c.Locked;

        K edited;
        if (c.Value) {
            auto maximum = std::make_shared<AnalogOutputScalingMaximumMeasurementModel>();
            // The value is given without a unit. The expected bytes start with two zero bytes,
            // followed by the float.
            maximum->OutputScalingMaximumMeasurement = c.Value;
            edited.PelagonValues.Set(PelagonExtendedKey::AnalogOutputScalingMaximumMeasurement, maximum);
        }
        PelagonPacketBuilder output;
        edited.ProgramMaxMeasurement(output, values);
        EXPECT_EQ(WrittenBy(output), c.Expected) << c.Name;
    }
}

TEST_F(ProgramPackets, TheScaledPulseChannelCarriesOnlyWhatChanged) {
    using Channel = PulseOutputConfigurationModel::Channel;
    struct Case {
        const char* Name;
        std::optional<float> Weight;
        std::optional<float> OnTime;
        std::optional<float> OffTime;
        // Empty where the writer must add no entry, which covers both a channel without changes
        // and one without values.
        std::optional<Bytes> Expected;
    };
    // The meter's scaled channel 0: weight 1, on 0.035 s, off 0.965 s.
    const std::vector<Case> cases{
        {"only the on-time", 1.0f, 0.05f, 0.965f, Concat({Hex("01 01 00 03 04"), Single(0.05f)})},
        {"all three, in weight, on, off order", 0.1f, 0.05f, 0.95f,
         Concat({Hex("01 01 00 05 04"), Single(0.1f), Hex("03 04"), Single(0.05f), Hex("04 04"), Single(0.95f)})},
        {"all as the meter has them", 1.0f, 0.035f, 0.965f, std::nullopt},
        {"none given", std::nullopt, std::nullopt, std::nullopt, std::nullopt},
    };
    Testing::SetKey(keys, PelagonExtendedKey::QuorinFunctionalType.Value(), U16(0x0004));
    PreRead();
    for (const auto& c : cases) {
        K edited;
        auto pulses = std::make_shared<PulseOutputConfigurationModel>();
        auto channel = std::make_shared<Channel>();
        channel->OutputFunctionalType = 2;  // scaled, no channel id: the meter's is written
        // Each field is compared by itself: with weight 1 and off-time 0.965 as the meter has
        // them, a new on-time of 0.05 is sent alone under sub-key 03.
        channel->PulseWeight = c.Weight;
        channel->PulseWidthOnTime = c.OnTime;
        channel->PulseWidthOffTime = c.OffTime;
        pulses->AddChannel(channel);
        edited.PelagonValues.Set(PelagonExtendedKey::PulseOutputConfiguration, pulses);
        PelagonPacketBuilder output;
        edited.ProgramScaledPulseOutput(output, previous);
        EXPECT_EQ(WrittenBy(output), (c.Expected ? Entries{{0x0045, *c.Expected}} : Entries{})) << c.Name;
    }
    // A meter without scaled and unscaled outputs gets nothing.
    K edited;
    auto pulses = std::make_shared<PulseOutputConfigurationModel>();
    auto channel = std::make_shared<Channel>();
    channel->OutputFunctionalType = 2;
    channel->PulseWeight = 0.5f;
    pulses->AddChannel(channel);
    edited.PelagonValues.Set(PelagonExtendedKey::PulseOutputConfiguration, pulses);
    // Put together by hand with the same pulse configuration as the meter's, so the functional
    // type is what differs.
    FirmwareModel withoutOutputs;
    withoutOutputs.push_back(std::make_shared<QuorinFunctionalTypeModel>(uint16_t{0x0001}));
    withoutOutputs.push_back(previous.Get<PulseOutputConfigurationModel>());
    edited.ProgramScaledPulseOutput(builder, withoutOutputs);
    EXPECT_TRUE(Appended().empty());
    // The same request against the real meter's values does write, which shows that the empty
    // result above came from the functional type.
    edited.ProgramScaledPulseOutput(builder, previous);
    EXPECT_EQ(Appended().size(), 1u);
}

// The meter's float fields hold finite numbers: NaN and infinities are refused, not written.
TEST_F(ProgramPackets, AnOutputValueItsFieldCannotHoldIsRefused) {
    using Channel = PulseOutputConfigurationModel::Channel;
    // Runs one writer on a packet of its own and expects both the refusal and an empty packet, so
    // a bad number cannot leave part of an entry behind.
    const auto refused = [](const std::function<void(PelagonPacketBuilder&)>& write) {
        PelagonPacketBuilder packet;
        try {
            write(packet);
            ADD_FAILURE() << "no failure";
        } catch (const ForwardErrorException& e) {
            EXPECT_EQ(e.Error.Code, "DI-118");
            EXPECT_EQ(e.Error.Reason, "Error processing JSON");
        }
        EXPECT_EQ(packet.Parameters.size(), 0u);
    };
    // NaN is unequal to any number, itself included, so a check for a changed value would let it
    // through as new. The refusal has to be a check of its own.
    for (const float bad : {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                            -std::numeric_limits<float>::infinity()}) {
        SCOPED_TRACE(bad);
        Testing::SetKey(keys, PelagonExtendedKey::QuorinFunctionalType.Value(), U16(0xC001));
        const auto analog = ReadMeter(keys);
        K maximum;
        auto output = std::make_shared<AnalogOutputScalingMaximumMeasurementModel>();
        output->OutputScalingMaximumMeasurement = bad;
        maximum.PelagonValues.Set(PelagonExtendedKey::AnalogOutputScalingMaximumMeasurement, output);
        refused([&](PelagonPacketBuilder& packet) { maximum.ProgramMaxMeasurement(packet, analog.Previous); });

        Testing::SetKey(keys, PelagonExtendedKey::QuorinFunctionalType.Value(), U16(0x0004));
        const auto scaled = ReadMeter(keys);
        // Pointers to the three fields, so each is spoiled in turn while the others keep the
        // values the meter has. The refusal can then come from that field alone.
        for (const auto field : {&Channel::PulseWeight, &Channel::PulseWidthOnTime, &Channel::PulseWidthOffTime}) {
            K pulses;
            auto configuration = std::make_shared<PulseOutputConfigurationModel>();
            auto channel = std::make_shared<Channel>();
            channel->OutputFunctionalType = 2;
            channel->PulseWeight = 1.0f;
            channel->PulseWidthOnTime = 0.035f;
            channel->PulseWidthOffTime = 0.965f;
            (*channel).*field = bad;
            configuration->AddChannel(channel);
            pulses.PelagonValues.Set(PelagonExtendedKey::PulseOutputConfiguration, configuration);
            refused([&](PelagonPacketBuilder& packet) { pulses.ProgramScaledPulseOutput(packet, scaled.Previous); });
        }
    }
}

TEST_F(ProgramPackets, TheUnscaledPulseWeightFollowsANewVolumeUnit) {
    // The expected weight is looked up in the same table the writer uses, for the simulated
    // meter's size, and is not written out as a number.
    const auto* cubicMeters =
        PulseOutputConfigurationModel::PulseValues().Get(MeterSize::s5_8_or_5_8x3_4_or_15mm, VolumeUnit::CubicMeters);
    // The cases below read from this pointer while they are being built.
    ASSERT_NE(cubicMeters, nullptr);
    struct Case {
        const char* Name;
        bool Carried;
        int32_t Unit;
        // A flag on the pulse configuration itself, as with the maximum measurement.
        bool Locked;
        std::optional<float> MeterWeight;  // none: the meter's 0.02
        std::optional<Bytes> Expected;
    };
    const std::vector<Case> cases{
        {"gallons to cubic meters", true, 2, false, std::nullopt,
         Concat({Hex("01 01 01 05 04"), Single(cubicMeters->UnscaledPulseWeight)})},
        {"the meter's unit", true, 4, false, std::nullopt, std::nullopt},
        {"the unit not carried", false, 2, false, std::nullopt, std::nullopt},
        {"the table's weight already set", true, 2, false, cubicMeters->UnscaledPulseWeight, std::nullopt},
        {"pulse outputs locked", true, 2, true, std::nullopt, std::nullopt},
        {"a unit the table lacks", true, 12, false, std::nullopt, std::nullopt},
    };
    PreRead();
    // Shared with the previous values, so the lock and weight set in the loop are what the writer
    // sees.
    const auto pulses = previous.Get<PulseOutputConfigurationModel>();
    for (const auto& c : cases) {
        pulses->Locked = c.Locked;
        // Put back to 0.02 unless the case gives a weight, or the case that uses the table's
        // weight would affect the ones after it.
        pulses->UnscaledChannel()->PulseWeight = c.MeterWeight.value_or(0.02f);
        K edited;
        if (c.Carried) edited.CarriedEncoderSettings.emplace(K::UnitOfMeasure_name);
        // Unit 2 differs from the meter's 4 and calls for a new weight. Unit 12 has no row in the
        // table, and then nothing is written and nothing is thrown.
        edited.VolumeUnitOfMeasure = c.Unit;
        PelagonPacketBuilder output;
        edited.ProgramUnscaledPulseOutput(output, previous);
        EXPECT_EQ(WrittenBy(output), (c.Expected ? Entries{{0x0045, *c.Expected}} : Entries{})) << c.Name;
    }
}

// ---- the eight writers together ----

TEST_F(ProgramPackets, ARequestCarryingNothingAppendsNothing) {
    PreRead();
    // Each of the eight writers has to stay silent here; the product code set by the fixture does
    // not count as something the request sent.
    ProgramAll();
    EXPECT_TRUE(Appended().empty());
}

TEST_F(ProgramPackets, TheWritersFillOnePacketInTheirFixedOrder) {
    // A type with both encoder channels, a pressure sensor, an analog output and scaled and
    // unscaled pulse outputs, so that no writer is held back by what the meter lacks.
    Testing::SetKey(keys, PelagonExtendedKey::QuorinFunctionalType.Value(), U16(0xC005));
    PreRead();
    Enable({5});
    Alarm(4, true, 3600);
    model.TemperatureAlarmEnabled = true;
    model.PressureAlarmEnabled = true;
    model.PelagonValues.Set(PelagonCoreKey::HighPressureAlarmLimit,
                            std::make_shared<PressureThresholdHighModel>(uint16_t{0}, 9.0f));
    model.PelagonValues.Set(PelagonCoreKey::LowPressureAlarmLimit,
                            std::make_shared<PressureThresholdLowModel>(uint16_t{0}, 1.0f));
    for (const auto& [name, value] :
         std::vector<std::pair<std::string_view, int32_t>>{{K::UnitOfMeasure_name, 2},
                                                           {K::BillingUnit_name, -3},
                                                           {K::DigitsFromEncoder_name, 6},
                                                           {K::DigitsFromEncoderDual_name, 8},
                                                           {K::RateOfFlowUnit_name, 2},
                                                           {K::RateOfFlowTime_name, 2},
                                                           {K::TemperatureUnit_name, 1},
                                                           {K::PressureUnit_name, 1}}) {
        // The setter stores the value and Carry records the name. The totalizer and rate of flow
        // need the two together, so doing one without the other would drop entries or be refused.
        K::EncoderJsonToModel()[std::string(name)](value, Item(), model);
        Carry({name});
    }
    auto maximum = std::make_shared<AnalogOutputScalingMaximumMeasurementModel>();
    // Differs from the meter's 25, as the scaled weight below differs from its 1; equal values
    // would be left out and shorten the list.
    maximum->OutputScalingMaximumMeasurement = 0.01f;
    model.PelagonValues.Set(PelagonExtendedKey::AnalogOutputScalingMaximumMeasurement, maximum);
    auto pulses = std::make_shared<PulseOutputConfigurationModel>();
    auto scaled = std::make_shared<PulseOutputConfigurationModel::Channel>();
    scaled->OutputFunctionalType = 2;
    scaled->PulseWeight = 0.01f;
    pulses->AddChannel(scaled);
    model.PelagonValues.Set(PelagonExtendedKey::PulseOutputConfiguration, pulses);

    ProgramAll();
    // Repeated keys are separate channels: two for the encoder digits and two for the temperature
    // unit. The last 0x0045 is the unscaled pulse weight, which no one set directly: it follows
    // from changing the volume unit from 4 to 2.
    EXPECT_EQ(WrittenKeys(), (std::vector<uint16_t>{0x0E03, 0x1A05, 0x00A1, 0x00A0, 0x00A5, 0x00A4, 0x0030, 0x0043,
                                                    0x0043, 0x0031, 0x0038, 0x0038, 0x0039, 0x0C88, 0x0045, 0x0045}));
}

TEST_F(ProgramPackets, AMeterWithoutLockedKeysHasNothingLocked) {
    for (const auto& locks : std::vector<std::optional<Bytes>>{std::nullopt, Bytes{}}) {
        // The table lives across both rounds, so the key is removed each time; the second round
        // then adds it back with an empty value.
        Remove(keys, PelagonExtendedKey::SecurityLockedKeys.Value());
        if (locks) keys.emplace_back(PelagonExtendedKey::SecurityLockedKeys.Value(), *locks);
        auto [values, reply] = ReadMeter(keys);
        // The model has to be there even when the meter sent no such key, since the writers ask it
        // for the locks.
        EXPECT_EQ(values.Get<SecurityLockedKeysModel>()->LockedKeys.empty(), true);

        K edited;
        edited.CarriesScreens = true;
        edited.CarriedEncoderSettings = {std::string(K::UnitOfMeasure_name), std::string(K::BillingUnit_name),
                                         std::string(K::RateOfFlowUnit_name), std::string(K::RateOfFlowTime_name)};
        edited.VolumeUnitOfMeasure = 4;
        edited.BillingUnit = 3;
        edited.RateOfFlowVolumeUnit = 4;
        edited.RateOfFlowTimeUnit = 1;
        edited.Alarms.Set(1, AlarmWithDurationData("Temperature", true, 1, 900));
        edited.TemperatureAlarmEnabled = true;
        // Sets the digits of one channel, so a single 0x0043 is expected, while the temperature
        // unit is written for both channels.
        K::EncoderJsonToModel()[std::string(K::DigitsFromEncoder_name)](7, Item(), edited);
        K::EncoderJsonToModel()[std::string(K::TemperatureUnit_name)](1, Item(), edited);
        PelagonPacketBuilder all;
        edited.ProgramScreens(all, values, reply);
        edited.ProgramAlarmConfiguration(all, values, reply);
        edited.ProgramEncoder(all, values, reply);
        edited.ProgramTemperatureUnit(all, values);
        // A lock wrongly assumed for a meter that reports none would drop one of these keys. The
        // pressure limits are absent because that alarm was not enabled.
        EXPECT_EQ(KeysOf(all),
                  (std::vector<uint16_t>{0x0E03, 0x1A05, 0x00A1, 0x00A0, 0x0030, 0x0043, 0x0031, 0x0038, 0x0038}))
            << (locks ? "empty list" : "no list");
    }
}
