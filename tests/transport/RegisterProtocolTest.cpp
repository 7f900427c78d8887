/*
 * Checks the messages exchanged with an LCD register, from packed-decimal numbers up to whole
 * exchanges over the infrared channel. Wire bytes held in shared constants are decoded into
 * records, compared with golden JSON and encoded again. The same constants are then loaded as
 * blocks into a simulated register, and the facade's reads and writes have to carry them
 * unchanged. The record tests need no channel, the protocol tests attach the simulated register to
 * a fake one, and the wake-up tests run the sender alone or behind the configured channel. Time
 * comes from a manual clock, so pauses and time-outs can be compared exactly.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "FakeSerialPort.hpp"
#include "core/Exceptions.hpp"
#include "core/io/LittleEndianStream.hpp"
#include "core/io/MemoryStream.hpp"
#include "core/services/NoLog.hpp"
#include "sim/transport/FakeChannel.hpp"
#include "sim/transport/SimulatedRegister.hpp"
#include "support/core/ManualClock.hpp"
#include "transport/ConfiguredRawIRSerialCommunications.hpp"
#include "transport/register/AlarmConfigurationCommand.hpp"
#include "transport/register/ConfigurationByteCommand.hpp"
#include "transport/register/LCDRegisterCommunications.hpp"
#include "transport/register/LCDWakeUpSender.hpp"
#include "transport/register/LittleEndianBCD.hpp"
#include "transport/register/MagneticTamperSetCommand.hpp"
#include "transport/register/ManufacturingInformationCommand.hpp"
#include "transport/register/MeterConfigurationCommand.hpp"
#include "transport/register/MeterReadingCommand.hpp"
#include "transport/register/OutputDefinitionCommand.hpp"
#include "transport/register/SensorLevelCommand.hpp"

namespace {

using namespace Varnok;
using namespace Varnok::Communication::LCDRegister;
using namespace Varnok::Communication::LCDRegister::Model;
using Varnok::Communication::LCDRegister::IR::LCDRegisterCommunications;
using Varnok::Communication::LCDRegister::IR::LCDWakeUpSender;
using Varnok::Testing::FakeChannel;
using Varnok::Testing::ManualClock;
using Varnok::Testing::SimulatedRegister;
using Bytes = std::vector<uint8_t>;
using Fault = SimulatedRegister::Fault;

// Runs any writer against a fresh memory stream and returns what it wrote. The memory is held by a
// second pointer here, so its bytes can still be fetched after the writer is done.
template <class F>
Bytes Written(F write) {
    auto memory = std::make_shared<IO::MemoryStream>();
    IO::LittleEndianStream stream(memory);
    write(stream);
    return memory->ToArray();
}

template <class Record>
Bytes Encode(const Record& record) {
    return Written([&](IO::StreamBase& s) { record.WriteTo(s); });
}

// Relies on each record having a constructor that reads itself from a stream. Bytes left over
// after the record are not noticed here, so a record that reads too little has to show up in its
// values or when it is encoded again.
template <class Record>
Record Decode(const Bytes& bytes) {
    auto memory = std::make_shared<IO::MemoryStream>(bytes, false);
    IO::LittleEndianStream stream(memory);
    return Record(stream);
}

std::shared_ptr<IO::StreamBase> Reader(const Bytes& bytes) {
    return std::make_shared<IO::LittleEndianStream>(std::make_shared<IO::MemoryStream>(bytes, false));
}

// A short request frame as the register expects it.
Bytes RequestFrame(uint8_t type, const Bytes& body) {
    // The length byte counts the type and the checksum besides the body, hence the 2. An empty
    // body of type 0x11 gives 82 02 11 and then the checksum.
    Bytes frame{0x82, static_cast<uint8_t>(body.size() + 2), type};
    frame.insert(frame.end(), body.begin(), body.end());
    // The checksum is the low byte of the sum over the start byte, the length, the type and the
    // body: 0x82 + 0x02 + 0x11 = 0x95.
    unsigned sum = 0;
    for (uint8_t b : frame) sum += b;
    frame.push_back(static_cast<uint8_t>(sum));
    return frame;
}

// ---------------------------------------------------------------- packed decimal

TEST(LittleEndianBCDTest, WritesAndReadsBackTheDocumentedVectors) {
    // Two digits go into a byte, the lowest pair first. With an odd count the first byte holds the
    // lowest digit in its high nibble and a zero below it: 123456789 in nine digits is 90 78 56 34
    // 12. The value 0 reads back as empty text, not as "0".
    struct Case {
        uint64_t value;
        int32_t digits;
        Bytes wire;
        std::string text;
    };
    const Case cases[] = {
        {123456789, 9, {0x90, 0x78, 0x56, 0x34, 0x12}, "123456789"},
        {5, 9, {0x50, 0x00, 0x00, 0x00, 0x00}, "5"},
        {1234, 4, {0x34, 0x12}, "1234"},
        {12345678, 8, {0x78, 0x56, 0x34, 0x12}, "12345678"},
        {0, 9, {0x00, 0x00, 0x00, 0x00, 0x00}, ""},
        {7, 1, {0x70}, "7"},
        {9999999999999999ULL, 16, Bytes(8, 0x99), "9999999999999999"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.value) + " in " + std::to_string(c.digits) + " digits");
        EXPECT_EQ(Written([&](IO::StreamBase& s) { WriteLittleEndianBCD(s, c.value, c.digits); }), c.wire);
        // Reading moves a stream forward, so each of the readers gets a stream of its own over the
        // same bytes.
        EXPECT_EQ(ReadLittleEndianBCDUInt64(*Reader(c.wire), c.digits), c.value);
        EXPECT_EQ(ReadLittleEndianBCDSerialNumber(*Reader(c.wire), c.digits), c.text);
        // The 32-bit reader takes at most nine digits and throws for more, so the wider cases are
        // left to the 64-bit one.
        if (c.digits <= 9) {
            EXPECT_EQ(ReadLittleEndianBCDUInt32(*Reader(c.wire), c.digits), c.value);
        }
    }
}

TEST(LittleEndianBCDTest, DropsDigitsBeyondTheCountAndWritesNothingForNoDigits) {
    // The highest digits are the ones lost. Four digits of 12345 are 2345, written 45 23; three
    // are 345, and the odd count puts the 5 alone in the first byte, giving 50 34.
    EXPECT_EQ(Written([](IO::StreamBase& s) { WriteLittleEndianBCD(s, 12345, 4); }), (Bytes{0x45, 0x23}));
    EXPECT_EQ(Written([](IO::StreamBase& s) { WriteLittleEndianBCD(s, 12345, 3); }), (Bytes{0x50, 0x34}));
    // A count of zero or below is accepted and writes nothing; it is not an error.
    EXPECT_TRUE(Written([](IO::StreamBase& s) { WriteLittleEndianBCD(s, 12345, 0); }).empty());
    EXPECT_TRUE(Written([](IO::StreamBase& s) { WriteLittleEndianBCD(s, 12345, -2); }).empty());
}

TEST(LittleEndianBCDTest, NibblesAboveNineCountTheirValueAndShowAsLetters) {
    const Bytes wire{0xFF, 0xA1};
    // Each nibble is weighted by its decimal place even when it is above nine. FF gives 15 and
    // 150, and A1 gives 1 times 100 and 10 times 1000, together 10265.
    EXPECT_EQ(ReadLittleEndianBCDUInt32(*Reader(wire), 4), 15u + 150u + 100u + 10000u);
    EXPECT_EQ(ReadLittleEndianBCDSerialNumber(*Reader(wire), 4), "A1FF");
    // The odd count's first byte gives only its high nibble.
    EXPECT_EQ(ReadLittleEndianBCDSerialNumber(*Reader({0x3C, 0x21}), 3), "213");
}

TEST(LittleEndianBCDTest, TheWidestCountsCannotOverflowAndWiderOnesAreRefused) {
    // Nineteen nibbles of F make 16666666666666666665, which still fits 64 bits, whose limit is
    // 18446744073709551615. A twentieth would not fit. For 32 bits nine nibbles of F make
    // 1666666665, and a tenth would pass the limit of 4294967295.
    EXPECT_EQ(ReadLittleEndianBCDUInt64(*Reader(Bytes(10, 0xFF)), 19), 15ULL * 1111111111111111111ULL);
    EXPECT_EQ(ReadLittleEndianBCDUInt32(*Reader(Bytes(5, 0xFF)), 9), 15u * 111111111u);
    EXPECT_THROW(ReadLittleEndianBCDUInt64(*Reader(Bytes(10, 0x99)), 20), ArgumentOutOfRangeException);
    EXPECT_THROW(ReadLittleEndianBCDUInt32(*Reader(Bytes(5, 0x99)), 10), ArgumentOutOfRangeException);
}

// ---------------------------------------------------------------- records

const Bytes kManufacturingWire{0x41,                                            // locked, with 4-20 mA
                               0x90, 0x78, 0x56, 0x34, 0x12,                    // serial 123456789
                               0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77, 0x88,  // manufacturing number
                               0x17, 0x18,                                      // week 23, year 24
                               0x34, 0x12,                                      // life timer
                               0x05, 0x1E};

// The bytes 01 to 06 at offsets 10 to 15 are six separate fields: RateInformation, RateDecimal,
// TotalDecimal, Brackets, ProgramWeek and ProgramYear, in wire order. They differ from one another
// so that two swapped fields would show. The JSON lists them in another order.
const Bytes kMeterConfigurationWire{0x78, 0x56, 0x34, 0x12,  // total increment 12345678
                                    0x21, 0x43, 0x65, 0x87,  // rate increment 87654321
                                    0x50, 0x02,              // rate percent 250
                                    0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x01,
                                    0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08,  // display model
                                    0xAA, 0xBB, 0xCC,                          // status bytes
                                    0x9C};

// Four 16-bit numbers, low byte first, then four single bytes. 01 02 reads as 0x0201, which is
// 513, and the last byte 0C as 12.
const Bytes kAlarmWire{0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08, 0x09, 0x0A, 0x0B, 0x0C};
// The quantity is packed decimal, while the fields after it are binary with the low byte first: 0A
// 00 is 10 and E8 03 is 1000. The set point starts at offset 8, which the editing test below
// relies on.
const Bytes kOutputWire{0x00, 0x50, 0x00, 0x00,  // quantity 5000
                        0x0A, 0x00, 0x64, 0x00, 0xE8, 0x03, 0x78, 0x56, 0x34, 0x12, 0x02, 0x00, 0x03, 0x00, 0x04, 0x00};
// Two 16-bit numbers and one byte: 0x1234 is 4660, 0x5678 is 22136 and 0x9A is 154.
const Bytes kTamperWire{0x34, 0x12, 0x78, 0x56, 0x9A};
// Two packed-decimal numbers of sixteen digits each, eight bytes apiece. The count is even, so no
// nibble is left unused, and the second number reads as 42.
const Bytes kMeterReadingWire{0x56, 0x34, 0x12, 0x90, 0x78, 0x56, 0x34, 0x12,  // 1234567890123456
                              0x42, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00};
const Bytes kSensorWire{0x01, 0x00, 0x02, 0x00, 0x03, 0x00, 0x04, 0x00, 0x05, 0x00, 0xFF, 0xFF};

// The dumped text is what gets compared, so a change in the order of the members fails as well as
// a changed value.
template <class Record>
std::string JsonOf(const Bytes& wire) {
    return Decode<Record>(wire).ToJson().dump();
}

// Each record read from its wire layout, as the JSON text it answers with:
// every field's value, and the members in their declared order.
TEST(RegisterRecordsTest, EachRecordReadsAsItsGoldenJson) {
    struct Case {
        const char* name;
        std::string json;
        const char* golden;
    };
    const std::vector<Case> cases{
        {"MeterReading", JsonOf<MeterReading>(kMeterReadingWire),
         R"({"DeviceReading":345678901,"Reading":1234567890123456,"ReverseReading":42})"},
        // Only bits 24 to 47 of the manufacturing number: 0x665544000000.
        {"ManufacturingInformation", JsonOf<ManufacturingInformation>(kManufacturingWire),
         R"({"EncoderType":"LCDEncoderWith420","SerialNumber":"123456789","Locked":true,)"
         R"("ManufacturingNumber":112516399104000,"ManufacturingWeek":23,"ManufacturingYear":24,)"
         R"("LifeTimer":4660,"Version":0,"ProductVersion":5,"AlarmDays":30})"},
        // DisplayModel 0x0807060504030201, StatusBytes 0xCCBBAA.
        {"MeterConfiguration", JsonOf<MeterConfiguration>(kMeterConfigurationWire),
         R"({"Brackets":4,"Configuration":156,"DisplayModel":578437695752307201,"ProgramWeek":5,)"
         R"("ProgramYear":6,"RateDecimal":2,"RateIncrement":87654321,"RateInformation":1,)"
         R"("RatePercentIncrement":250,"TotalDecimal":3,"TotalIncrement":12345678,"StatusBytes":13417386})"},
        {"AlarmConfiguration", JsonOf<AlarmConfiguration>(kAlarmWire),
         R"({"ReverseFlowThreshold":513,"LeakThreshold":1027,"NoUsageThreshold":1541,"NoUsageTime":2055,)"
         R"("TemperatureControl":9,"LowTemperatureSetPoint":10,"HighTemperatureSetPoint":11,"Alarms":12})"},
        // FlowRate 0x12345678.
        {"OutputDefinition", JsonOf<OutputDefinition>(kOutputWire),
         R"({"ScaledOutputQuantity":5000,"ScaledOutputPulse":10,"ScaledOutputPulseTime":100,"SetPoint":1000,)"
         R"("FlowRate":305419896,"Dampening":2,"Hysteresis":3,"SlowestMagnetTime":4})"},
        {"MagneticTamperSet", JsonOf<MagneticTamperSet>(kTamperWire),
         R"({"BiasLimit":4660,"RemovalLimit":22136,"TemperatureOffset":154})"},
        // Its readings are plain fields, which the response JSON leaves out.
        {"SensorLevels", JsonOf<SensorLevels>(kSensorWire), "{}"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.json, c.golden);
    }
}

TEST(RegisterRecordsTest, SensorLevelsReadTheirSixFieldsInOrder) {
    // The golden JSON of this record is an empty object, so the fields are checked one by one
    // here. The last one, FFFF, shows that they are read as unsigned.
    const auto sensors = Decode<SensorLevels>(kSensorWire);
    EXPECT_EQ(sensors.Sensor1PositiveRead, 1);
    EXPECT_EQ(sensors.Sensor1NegativeRead, 2);
    EXPECT_EQ(sensors.Sensor2PositiveRead, 3);
    EXPECT_EQ(sensors.Sensor2NegativeRead, 4);
    EXPECT_EQ(sensors.Sensor3PositiveRead, 5);
    EXPECT_EQ(sensors.Sensor3NegativeRead, 0xFFFF);
}

TEST(RegisterRecordsTest, WritingBackWhatWasReadGivesTheSameBytes) {
    // The sensor levels take no part in this round trip. The protocol tests write their fields out
    // by hand instead.
    EXPECT_EQ(Encode(Decode<MeterReading>(kMeterReadingWire)), kMeterReadingWire);
    EXPECT_EQ(Encode(Decode<MeterConfiguration>(kMeterConfigurationWire)), kMeterConfigurationWire);
    EXPECT_EQ(Encode(Decode<AlarmConfiguration>(kAlarmWire)), kAlarmWire);
    EXPECT_EQ(Encode(Decode<OutputDefinition>(kOutputWire)), kOutputWire);
    EXPECT_EQ(Encode(Decode<MagneticTamperSet>(kTamperWire)), kTamperWire);
    // The manufacturing number keeps only three of its eight bytes, yet the
    // other five must reach the register again as they were.
    EXPECT_EQ(Encode(Decode<ManufacturingInformation>(kManufacturingWire)), kManufacturingWire);
}

// An unset packed-decimal field reads as FF bytes: a number too wide for its
// digits, which must still go back unchanged when another field is edited.
TEST(RegisterRecordsTest, UnsetDecimalFieldsGoBackAsReadWhenAnotherFieldIsEdited) {
    // Fills the bytes from one offset up to, but not including, the other. The wire comes in by
    // value, so the shared constant stays as it is for the other tests.
    const auto unset = [](Bytes wire, std::size_t from, std::size_t to) {
        std::fill(wire.begin() + static_cast<std::ptrdiff_t>(from), wire.begin() + static_cast<std::ptrdiff_t>(to),
                  0xFF);
        return wire;
    };
    // Builds the expected block by overwriting bytes from an offset on, again in a copy. Whatever
    // lies outside them has to come back from the record unchanged.
    const auto with = [](Bytes wire, std::size_t at, const Bytes& bytes) {
        std::copy(bytes.begin(), bytes.end(), wire.begin() + static_cast<std::ptrdiff_t>(at));
        return wire;
    };
    // One case holds the block as the register would send it, the edit made to the decoded record,
    // and the block that should go back.
    struct Case {
        const char* name;
        Bytes read;
        std::function<Bytes(const Bytes&)> editAndEncode;
        Bytes written;
    };
    const Bytes reading = unset(kMeterReadingWire, 8, 16);
    // The first ten bytes are the three packed-decimal fields: total increment, rate increment and
    // rate percent. In the other blocks the cleared ranges are the reverse reading, the output
    // quantity and the serial number.
    const Bytes config = unset(kMeterConfigurationWire, 0, 10);
    const Bytes output = unset(kOutputWire, 0, 4);
    const Bytes info = unset(kManufacturingWire, 1, 6);
    const std::vector<Case> cases{
        {"meter reading", reading,
         [](const Bytes& b) {
             auto r = Decode<MeterReading>(b);
             // Editing one of the two totals must not disturb the other, so the eight FF bytes of
             // the reverse reading are expected to stay.
             r.Reading = 42;
             return Encode(r);
         },
         with(reading, 0, {0x42, 0, 0, 0, 0, 0, 0, 0})},
        {"meter configuration", config,
         [](const Bytes& b) {
             auto c = Decode<MeterConfiguration>(b);
             c.Brackets = 0x44;
             return Encode(c);
         },
         with(config, 13, {0x44})},
        {"meter configuration, one decimal field", config,
         [](const Bytes& b) {
             auto c = Decode<MeterConfiguration>(b);
             // The neighbours of the edited field are unset as well. Only bytes 4 to 7 may change,
             // so the record has to track for each field whether it still has the value that was
             // read.
             c.RateIncrement = 12345678;
             return Encode(c);
         },
         with(config, 4, {0x78, 0x56, 0x34, 0x12})},
        {"output definition", output,
         [](const Bytes& b) {
             auto o = Decode<OutputDefinition>(b);
             o.SetPoint = 0x0102;
             return Encode(o);
         },
         with(output, 8, {0x02, 0x01})},
        {"manufacturing information", info,
         [](const Bytes& b) {
             auto m = Decode<ManufacturingInformation>(b);
             // The week lies at offset 14, behind the first byte, the five serial number bytes and
             // the eight of the manufacturing number. It is a plain byte, so 0x30 is written as
             // 0x30.
             m.ManufacturingWeek = 0x30;
             return Encode(m);
         },
         with(info, 14, {0x30})},
        {"manufacturing information, new serial number", info,
         [](const Bytes& b) {
             auto m = Decode<ManufacturingInformation>(b);
             // A new serial number replaces all five FF bytes, leading zeros included, so no digit
             // of the unset field survives.
             m.SerialNumber = "5";
             return Encode(m);
         },
         with(info, 1, {0x50, 0, 0, 0, 0})},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.editAndEncode(c.read), c.written);
    }
    // An unset field that is edited is written, and checked, as any other.
    auto r = Decode<MeterReading>(reading);
    // Sixteen nibbles of F read as 16666666666666665, which has seventeen digits. After adding
    // one, the value is no longer the one read, so the exemption for unset fields ends and the
    // width check refuses it.
    r.ReverseReading += 1;
    EXPECT_THROW(Encode(r), ArgumentOutOfRangeException);
    // A value that fits is then accepted by the same record, and the FF bytes are replaced
    // completely.
    r.ReverseReading = 7;
    EXPECT_EQ(Encode(r), with(kMeterReadingWire, 8, {0x07, 0, 0, 0, 0, 0, 0, 0}));
}

TEST(RegisterRecordsTest, EmptyRecordsWriteZeros) {
    // Default-constructed records must have their full wire length with no field left undefined:
    // 16, 20, 12, 20 and 5 bytes.
    EXPECT_EQ(Encode(MeterReading()), Bytes(16, 0));
    EXPECT_EQ(Encode(ManufacturingInformation()), Bytes(20, 0));
    EXPECT_EQ(Encode(AlarmConfiguration()), Bytes(12, 0));
    EXPECT_EQ(Encode(OutputDefinition()), Bytes(20, 0));
    EXPECT_EQ(Encode(MagneticTamperSet()), Bytes(5, 0));
}

TEST(ManufacturingInformationTest, TheLockBitAndTheEncoderTypeShareTheFirstByte) {
    struct Case {
        uint8_t first;
        bool locked;
        LCD420EncoderTypes type;
    };
    // The lock is bit 0 and the encoder type sits in the bits above it: 0x41 is type 0x40 with the
    // lock set, 0x81 is type 0x80 with the lock set, and 0xC0 is a type with the lock open.
    const Case cases[] = {{0x41, true, LCD420EncoderTypes::LCDEncoderWith420},
                          {0x00, false, LCD420EncoderTypes::LCDEncoder},
                          {0x81, true, LCD420EncoderTypes::LCDEncoderWith420Scaled},
                          {0xC0, false, LCD420EncoderTypes::LCDEncoderWith420Unscaled}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.first);
        Bytes wire = kManufacturingWire;
        wire[0] = c.first;
        const auto info = Decode<ManufacturingInformation>(wire);
        EXPECT_EQ(info.Locked, c.locked);
        EXPECT_EQ(info.EncoderType, c.type);
        // Both parts have to be joined again when written, giving the byte that was read.
        EXPECT_EQ(Encode(info)[0], c.first);
    }
    // Bit 0 is the lock's alone: an encoder type carrying it does not lock the register.
    ManufacturingInformation info;
    // The cast makes a type value that has the lock's bit in it. Locked is still false in a fresh
    // record, so the bit is masked out and 0x40 is written.
    info.EncoderType = static_cast<LCD420EncoderTypes>(0x41);
    EXPECT_EQ(Encode(info)[0], 0x40);
}

TEST(ManufacturingInformationTest, SettingTheNumberReplacesOnlyItsOwnBits) {
    auto info = Decode<ManufacturingInformation>(kManufacturingWire);
    // The number covers bits 24 to 47, with zeros on both sides. On the wire, low byte first,
    // those are the fourth to sixth of its eight bytes, so they become EF CD AB.
    info.SetManufacturingNumber(0x0000'ABCD'EF00'0000ULL);
    EXPECT_EQ(info.ManufacturingNumber(), 0x0000'ABCD'EF00'0000ULL);
    const auto wire = Encode(info);
    // The number occupies offsets 6 to 13 of the block. The five bytes around the changed three
    // still have the values that were read.
    EXPECT_EQ(Bytes(wire.begin() + 6, wire.begin() + 14), (Bytes{0x11, 0x22, 0x33, 0xEF, 0xCD, 0xAB, 0x77, 0x88}));

    // A bit below 24 or above 47 has no place in the number and is refused instead of being
    // dropped. The last check shows that a refused call leaves the earlier value standing.
    EXPECT_THROW(info.SetManufacturingNumber(0x0000'0000'0000'0001ULL), ArgumentOutOfRangeException);
    EXPECT_THROW(info.SetManufacturingNumber(0x0001'0000'0000'0000ULL), ArgumentOutOfRangeException);
    EXPECT_EQ(info.ManufacturingNumber(), 0x0000'ABCD'EF00'0000ULL);
}

TEST(ManufacturingInformationTest, SerialNumberTextIsWrittenAsNineDigits) {
    struct Good {
        std::optional<std::string> text;
        Bytes wire;
    };
    // Shorter text is taken as a number and filled up with leading zeros, so "5" and "000000005"
    // would give the same bytes. Empty text and no text at all both write zeros.
    const Good good[] = {{"123456789", {0x90, 0x78, 0x56, 0x34, 0x12}},
                         {"5", {0x50, 0x00, 0x00, 0x00, 0x00}},
                         {"000000042", {0x20, 0x04, 0x00, 0x00, 0x00}},
                         // what a register with serial number 0 reads as, and the empty record
                         {"", Bytes(5, 0x00)},
                         {std::nullopt, Bytes(5, 0x00)}};
    for (const auto& c : good) {
        SCOPED_TRACE(c.text.value_or("(none)"));
        ManufacturingInformation info;
        info.SerialNumber = c.text;
        const auto wire = Encode(info);
        EXPECT_EQ(Bytes(wire.begin() + 1, wire.begin() + 6), c.wire);
    }

    // Digits alone are accepted: no sign, blank, point or letter. "A1FF" is included because the
    // reader itself can produce such text from nibbles above nine.
    for (const char* text : {"12A", "-5", " 5", "1.0", "A1FF"}) {
        SCOPED_TRACE(text);
        ManufacturingInformation info;
        info.SerialNumber = text;
        EXPECT_THROW(Encode(info), FormatException);
    }
    // Ten digits would lose the leading one on the wire.
    ManufacturingInformation info;
    // The text is well formed but too long, so the error is one of range, not of format.
    info.SerialNumber = "1234567890";
    EXPECT_THROW(Encode(info), ArgumentOutOfRangeException);
}

TEST(MeterReadingTest, DeviceReadingIsNineDigitsOfTheTotalWithoutItsFiveLowest) {
    struct Case {
        uint64_t reading;
        uint64_t device;
    };
    // For a total of up to sixteen digits the five lowest are cut off and nine of the rest are
    // kept: 1234567890123456 becomes 12345678901 and then 345678901. 4200000 leaves 42, and 99999
    // leaves nothing, which is 0.
    const Case cases[] = {{4'200'000, 42},
                          {100'000'000'000'000ULL, 0},  // 10^9 loses its leading digit
                          {99'999, 0},
                          {1'234'567'890'123'456ULL, 345'678'901},
                          {9'999'999'999'999'999ULL, 999'999'999},
                          {18'446'744'073'709'551'615ULL, 446'744'073}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.reading);
        MeterReading reading;
        reading.Reading = c.reading;
        EXPECT_EQ(reading.DeviceReading(), c.device);
    }
}

TEST(RegisterRecordsTest, ValuesTooWideForTheirWireFieldAreRefusedRatherThanCut) {
    MeterReading reading;
    // Ten to the sixteenth is the smallest number with seventeen digits, one more than the field
    // has.
    reading.Reading = 10'000'000'000'000'000ULL;
    EXPECT_THROW(Encode(reading), ArgumentOutOfRangeException);

    auto config = Decode<MeterConfiguration>(kMeterConfigurationWire);
    // The rate percent has two bytes and so four digits, which makes 9999 its largest value.
    config.RatePercentIncrement = 10000;
    EXPECT_THROW(Encode(config), ArgumentOutOfRangeException);
    // The record is decoded afresh before each edit. Otherwise the field made too wide above would
    // raise the error, and the new one would go untested.
    config = Decode<MeterConfiguration>(kMeterConfigurationWire);
    config.TotalIncrement = 100'000'000;
    EXPECT_THROW(Encode(config), ArgumentOutOfRangeException);
    config = Decode<MeterConfiguration>(kMeterConfigurationWire);
    // The status has three bytes on the wire, so 0xFFFFFF is the largest value and this is one
    // more.
    config.StatusBytes = 0x0100'0000;
    EXPECT_THROW(Encode(config), ArgumentOutOfRangeException);

    OutputDefinition output;
    output.ScaledOutputQuantity = 100'000'000;
    EXPECT_THROW(Encode(output), ArgumentOutOfRangeException);
}

// ---------------------------------------------------------------- JSON

TEST(RegisterRecordsJsonTest, AnEmptyRecordHasNoSerialNumberAndAnUnnamedTypeIsANumber) {
    ManufacturingInformation info;
    // A record that was not read has no serial number at all, which is null in the JSON, whereas a
    // register with serial number 0 gives empty text.
    EXPECT_TRUE(info.ToJson()["SerialNumber"].is_null());
    // 0x20 has no name among the encoder types. It is then shown as its decimal value, 32, a
    // number in the JSON and text from ToString; in the same way outcome 0x33 becomes "51".
    info.EncoderType = static_cast<LCD420EncoderTypes>(0x20);
    EXPECT_EQ(info.ToJson()["EncoderType"], 32);
    EXPECT_EQ(ToString(info.EncoderType), "32");
    EXPECT_EQ(ToString(ProgramResponse::CommandLocked), "CommandLocked");
    EXPECT_EQ(ToString(static_cast<ProgramResponse>(0x33)), "51");
}

// ---------------------------------------------------------------- the protocol

class RegisterProtocolTest : public ::testing::Test {
protected:
    // The register answers through the channel, so it is attached and its blocks are filled before
    // a test can send a request. Tests that need another content replace a single block.
    void SetUp() override {
        device.AttachTo(*channel);
        device.SetBlock(SimulatedRegister::MeterReadingBlock, kMeterReadingWire);
        device.SetBlock(SimulatedRegister::ManufacturingInformationBlock, kManufacturingWire);
        device.SetBlock(SimulatedRegister::MeterConfigurationBlock, kMeterConfigurationWire);
        device.SetBlock(SimulatedRegister::ConfigurationByteBlock, {0x5A});
        device.SetBlock(SimulatedRegister::AlarmConfigurationBlock, kAlarmWire);
        device.SetBlock(SimulatedRegister::OutputDefinitionBlock, kOutputWire);
        device.SetBlock(SimulatedRegister::MagneticTamperSetBlock, kTamperWire);
        device.SetBlock(SimulatedRegister::SensorLevelsBlock, kSensorWire);
        lcd = std::make_unique<LCDRegisterCommunications>(channel, clock);
    }

    // Every read the facade offers, with the frame it must send.
    struct ReadCase {
        const char* name;
        uint8_t block;
        // The record is encoded again after reading, so that reads with different result types can
        // be compared as plain bytes.
        std::function<Bytes(LCDRegisterCommunications&)> get;
    };
    static std::vector<ReadCase> Reads() {
        return {
            {"MeterReading", 0x01, [](auto& r) { return Encode(r.GetMeterReading()); }},
            {"ManufacturingInformation", 0x02, [](auto& r) { return Encode(r.GetManufacturingInformation()); }},
            {"MeterConfiguration", 0x03, [](auto& r) { return Encode(r.GetMeterConfiguration()); }},
            {"AlarmConfiguration", 0x05, [](auto& r) { return Encode(r.GetAlarmConfiguration()); }},
            {"OutputDefinition", 0x06, [](auto& r) { return Encode(r.GetOutputDefinition()); }},
            {"MagneticTamperSet", 0x07, [](auto& r) { return Encode(r.GetMagneticTamperSet()); }},
            {"SensorLevels", 0x08,
             [](auto& r) {
                 // The six fields are written in wire order by hand, which gives the same twelve
                 // bytes as the block when each was read from its own place.
                 const auto s = r.GetSensorLevel();
                 return Written([&](IO::StreamBase& w) {
                     for (uint16_t v : {s.Sensor1PositiveRead, s.Sensor1NegativeRead, s.Sensor2PositiveRead,
                                        s.Sensor2NegativeRead, s.Sensor3PositiveRead, s.Sensor3NegativeRead})
                         w.WriteUInt16(v);
                 });
             }},
        };
    }

    struct WriteCase {
        const char* name;
        uint8_t block;
        Bytes wire;
        // The bytes are decoded into the record inside the call, so one list can drive setters
        // with different parameter types and the expected frame is known from the start.
        std::function<ProgramResponse(LCDRegisterCommunications&, const Bytes&)> set;
    };
    static std::vector<WriteCase> Writes() {
        return {
            {"MeterReading", 0x01, kMeterReadingWire,
             [](auto& r, const Bytes& b) { return r.SetMeterReading(Decode<MeterReading>(b)); }},
            {"ManufacturingInformation", 0x02, kManufacturingWire,
             [](auto& r, const Bytes& b) {
                 return r.SetManufacturingInformation(Decode<ManufacturingInformation>(b));
             }},
            {"MeterConfiguration", 0x03, kMeterConfigurationWire,
             [](auto& r, const Bytes& b) { return r.SetMeterConfiguration(Decode<MeterConfiguration>(b)); }},
            {"AlarmConfiguration", 0x05, kAlarmWire,
             [](auto& r, const Bytes& b) { return r.SetAlarmConfiguration(Decode<AlarmConfiguration>(b)); }},
            {"OutputDefinition", 0x06, kOutputWire,
             [](auto& r, const Bytes& b) { return r.SetOutputDefinition(Decode<OutputDefinition>(b)); }},
            {"MagneticTamperSet", 0x07, kTamperWire,
             [](auto& r, const Bytes& b) { return r.SetMagneticTamperSet(Decode<MagneticTamperSet>(b)); }},
        };
    }

    ManualClock clock;
    std::shared_ptr<FakeChannel> channel = std::make_shared<FakeChannel>();
    SimulatedRegister device;
    // Declared last and so destroyed first: the facade disposes its channel on destruction, and
    // the clock it was built with must still be there.
    std::unique_ptr<LCDRegisterCommunications> lcd;
};

TEST_F(RegisterProtocolTest, ReadRequestsAreEmptyFramesOfTheBlocksReadType) {
    for (const auto& c : Reads()) {
        SCOPED_TRACE(c.name);
        channel->ClearWrites();
        c.get(*lcd);
        ASSERT_EQ(channel->Writes().size(), 1u);
        // A read request has the block number plus 0x10 as its type and no body: block 0x08 is
        // asked for with type 0x18.
        EXPECT_EQ(channel->Writes()[0], RequestFrame(static_cast<uint8_t>(0x10 + c.block), {}));
    }
    // The two frames given as examples, spelled out.
    channel->ClearWrites();
    lcd->GetMeterReading();
    lcd->GetSensorLevel();
    EXPECT_EQ(channel->Writes()[0], (Bytes{0x82, 0x02, 0x11, 0x95}));
    EXPECT_EQ(channel->Writes()[1], (Bytes{0x82, 0x02, 0x18, 0x9C}));
}

TEST_F(RegisterProtocolTest, EveryGetReturnsTheRegistersBlock) {
    for (const auto& c : Reads()) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.get(*lcd), device.Block(c.block));
    }
    EXPECT_EQ(lcd->GetMeterReading().DeviceReading(), 345678901u);
    EXPECT_EQ(lcd->GetManufacturingInformation().SerialNumber, "123456789");
}

TEST_F(RegisterProtocolTest, EverySetSendsTheRecordUnderItsWriteTypeAndReportsSuccess) {
    for (const auto& c : Writes()) {
        SCOPED_TRACE(c.name);
        // The block is cleared first, so a match afterwards can come from the write alone and not
        // from what SetUp stored.
        device.SetBlock(c.block, Bytes(c.wire.size(), 0x00));
        channel->ClearWrites();
        EXPECT_EQ(c.set(*lcd, c.wire), ProgramResponse::Success);
        ASSERT_EQ(channel->Writes().size(), 1u);
        // A write uses the block number itself as the type, without the 0x10 of a read, and the
        // record's wire bytes as the body.
        EXPECT_EQ(channel->Writes()[0], RequestFrame(c.block, c.wire));
        EXPECT_EQ(device.Block(c.block), c.wire);
    }
    // One write frame spelled out: type 07, then bias, removal and offset.
    channel->ClearWrites();
    MagneticTamperSet tamper;
    tamper.BiasLimit = 0x1234;
    tamper.RemovalLimit = 0x5678;
    tamper.TemperatureOffset = 0x9A;
    lcd->SetMagneticTamperSet(tamper);
    // The length 07 is five body bytes plus type and checksum. The bytes before the checksum add
    // up to 0x23E, of which 3E is sent.
    EXPECT_EQ(channel->Writes()[0], (Bytes{0x82, 0x07, 0x07, 0x34, 0x12, 0x78, 0x56, 0x9A, 0x3E}));
}

TEST_F(RegisterProtocolTest, TheOutcomeOfAWriteIsReturnedAsTheRegisterSentIt) {
    // The register's answer is passed on as a value, not turned into an exception. That holds for
    // 0x33 too, which has no name among the outcomes.
    const std::pair<uint8_t, ProgramResponse> outcomes[] = {
        {6, ProgramResponse::Success},
        {0x62, ProgramResponse::ChecksumFailure},
        {0x0A, ProgramResponse::CommandLocked},
        {0x33, static_cast<ProgramResponse>(0x33)},
    };
    for (const auto& [outcome, expected] : outcomes) {
        SCOPED_TRACE(static_cast<int>(outcome));
        device.SetProgramOutcome(outcome);
        for (const auto& c : Writes()) {
            SCOPED_TRACE(c.name);
            EXPECT_EQ(c.set(*lcd, c.wire), expected);
        }
    }
}

TEST_F(RegisterProtocolTest, ManufacturingInformationRoundTripsThroughTheRegisterByteForByte) {
    const auto info = lcd->GetManufacturingInformation();
    // With the block cleared, all twenty bytes must come from the record. This includes the five
    // bytes of the manufacturing number that its public value does not show.
    device.SetBlock(SimulatedRegister::ManufacturingInformationBlock, Bytes(20, 0x00));
    EXPECT_EQ(lcd->SetManufacturingInformation(info), ProgramResponse::Success);
    EXPECT_EQ(device.Block(SimulatedRegister::ManufacturingInformationBlock), kManufacturingWire);
}

TEST_F(RegisterProtocolTest, ARecordWithUnsetFieldsIsReadEditedAndWrittenBack) {
    Bytes unset = kMeterConfigurationWire;
    std::fill(unset.begin(), unset.begin() + 10, 0xFF);
    device.SetBlock(SimulatedRegister::MeterConfigurationBlock, unset);
    auto config = lcd->GetMeterConfiguration();
    config.ProgramWeek = 0x21;
    EXPECT_EQ(lcd->SetMeterConfiguration(config), ProgramResponse::Success);
    // Offset 14 is the program week. The ten FF bytes before it have to arrive at the register
    // just as they were read.
    unset[14] = 0x21;
    EXPECT_EQ(device.Block(SimulatedRegister::MeterConfigurationBlock), unset);
}

TEST_F(RegisterProtocolTest, AReplyOfAnotherTypeFailsWithTheExpectedType) {
    struct Case {
        const char* name;
        std::function<void()> run;
        const char* message;
    };
    // A reply to a read is expected to have the bare block number as its type, 0x01 for a request
    // of type 0x11. A reply to a write is expected to have type 0x00, whichever block was written.
    const Case cases[] = {
        {"MeterReading", [&] { lcd->GetMeterReading(); }, "Response message type missmatch expected 0x01"},
        {"ManufacturingInformation", [&] { lcd->GetManufacturingInformation(); },
         "Response message type missmatch expected 0x02"},
        {"MeterConfiguration", [&] { lcd->GetMeterConfiguration(); }, "Response message type missmatch expected 0x03"},
        {"ConfigurationByte", [&] { IR::ConfigurationByteCommand(*channel, clock).Get(); },
         "Response message type missmatch expected 0x04"},
        {"AlarmConfiguration", [&] { lcd->GetAlarmConfiguration(); }, "Response message type missmatch expected 0x05"},
        {"OutputDefinition", [&] { lcd->GetOutputDefinition(); }, "Response message type missmatch expected 0x06"},
        {"MagneticTamperSet", [&] { lcd->GetMagneticTamperSet(); }, "Response message type missmatch expected 0x07"},
        {"SensorLevels", [&] { lcd->GetSensorLevel(); }, "Response message type missmatch expected 0x08"},
        {"a write", [&] { lcd->SetAlarmConfiguration(AlarmConfiguration()); },
         "Response message type missmatch expected 0x00"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The fault applies to the next exchange, so it is set again for each case.
        device.FailNext(Fault::WrongType);
        try {
            c.run();
            ADD_FAILURE() << "no error";
        } catch (const TimeoutException&) {
            // The time-out has its own handler ahead of the general one. Without it a reply that
            // was waited for in vain would show up merely as a wrong message.
            ADD_FAILURE() << "a time-out";
        } catch (const Exception& e) {
            EXPECT_EQ(e.Message(), c.message);
        }
    }
}

TEST_F(RegisterProtocolTest, ASilentRegisterEndsTheOperationWithATimeOutAfterOneFrame) {
    device.FailNext(Fault::Silent);
    EXPECT_THROW(lcd->GetMeterReading(), TimeoutException);
    // Silence is not answered by sending again: there is one frame for the read, and the failed
    // write below adds one more.
    EXPECT_EQ(channel->Writes().size(), 1u);

    device.FailNext(Fault::Silent);
    EXPECT_THROW(lcd->SetMeterReading(MeterReading()), TimeoutException);
    EXPECT_EQ(channel->Writes().size(), 2u);
}

TEST_F(RegisterProtocolTest, AGarbledReplyFailsAtOnceWithItsOwnError) {
    device.FailNext(Fault::BadChecksum);
    try {
        lcd->GetAlarmConfiguration();
        ADD_FAILURE() << "no error";
    } catch (const TimeoutException&) {
        ADD_FAILURE() << "a time-out";
    } catch (const Exception& e) {
        // The calculated and received values follow in the message, so the comparison stops at its
        // fixed beginning.
        EXPECT_EQ(std::string(e.Message()).rfind("Checksum Mismatch (Calculated = ", 0), 0u) << e.Message();
    }
    EXPECT_EQ(channel->Writes().size(), 1u);
    // The next exchange is not disturbed.
    EXPECT_EQ(Encode(lcd->GetAlarmConfiguration()), kAlarmWire);
}

TEST_F(RegisterProtocolTest, ABreakIsAnsweredByOneResendThreeSecondsLater) {
    device.FailNext(Fault::Break);
    // The list then holds the pauses of this exchange alone: 10 ms before the first write and 3000
    // ms before the second.
    clock.ClearSleeps();
    EXPECT_EQ(Encode(lcd->GetMagneticTamperSet()), kTamperWire);
    ASSERT_EQ(channel->Writes().size(), 2u);
    // The resend repeats the frame byte for byte.
    EXPECT_EQ(channel->Writes()[0], channel->Writes()[1]);
    EXPECT_EQ(clock.Sleeps(), (std::vector<int64_t>{10, 3000}));

    // Two breaks use up the one resend, so the exchange gives up with an error of its own instead
    // of waiting for a third try.
    device.FailNext(Fault::Break, 2);
    try {
        lcd->SetMagneticTamperSet(MagneticTamperSet());
        ADD_FAILURE() << "no error";
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), "Backing off IR communication because device has sent two breaks in a row.");
    }
}

TEST_F(RegisterProtocolTest, AShortBodyFailsRatherThanBeingReadPastItsEnd) {
    for (const auto& c : Reads()) {
        SCOPED_TRACE(c.name);
        device.FailNext(Fault::ShortBody);
        EXPECT_THROW(c.get(*lcd), Exception);
    }
    // The frame itself is intact here and has a matching checksum; just its body is 3 bytes long
    // where the record needs 16. The length therefore has to be checked before the record is read.
    device.SetBlock(SimulatedRegister::MeterReadingBlock, {0x01, 0x02, 0x03});
    try {
        lcd->GetMeterReading();
        ADD_FAILURE() << "no error";
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), "Response message too short: expected 16 bytes, received 3");
    }
    // A write answered without its outcome byte.
    device.FailNext(Fault::ShortBody);
    EXPECT_THROW(lcd->SetMeterReading(MeterReading()), Exception);
}

TEST_F(RegisterProtocolTest, ABadSerialNumberFailsBeforeAnythingIsSent) {
    auto info = lcd->GetManufacturingInformation();
    // The read above has already sent a frame. Clearing it leaves an empty list if the write fails
    // while encoding, before it reaches the channel.
    channel->ClearWrites();
    info.SerialNumber = "12345678X";
    EXPECT_THROW(lcd->SetManufacturingInformation(info), FormatException);
    EXPECT_TRUE(channel->Writes().empty());
}

TEST_F(RegisterProtocolTest, TheConfigurationByteIsReadAndWritten) {
    // The configuration byte is not among the facade's reads and writes tested above, so its
    // command is run on the channel directly.
    IR::ConfigurationByteCommand command(*channel, clock);
    EXPECT_EQ(command.Get(), 0x5A);
    EXPECT_EQ(command.Set(0xA5), ProgramResponse::Success);
    // One body byte makes the length 3. 0x82 + 0x03 + 0x04 + 0xA5 is 0x12E, so the checksum is 2E.
    EXPECT_EQ(channel->Writes().back(), (Bytes{0x82, 0x03, 0x04, 0xA5, 0x2E}));
    EXPECT_EQ(device.Block(SimulatedRegister::ConfigurationByteBlock), (Bytes{0xA5}));
}

TEST_F(RegisterProtocolTest, BlockCommandsWorkDirectlyOnTheRegistersChannel) {
    // The commands work on the channel that the facade holds, so they can be mixed with its own
    // calls while it has not been disposed.
    auto& coms = *lcd->Coms();
    EXPECT_EQ(Encode(IR::AlarmConfigurationCommand(coms, clock).Get()), kAlarmWire);
    EXPECT_EQ(Encode(IR::MagneticTamperSetCommand(coms, clock).Get()), kTamperWire);
    EXPECT_EQ(Encode(IR::ManufacturingInformationCommand(coms, clock).Get()), kManufacturingWire);
    EXPECT_EQ(Encode(IR::MeterConfigurationCommand(coms, clock).Get()), kMeterConfigurationWire);
    EXPECT_EQ(Encode(IR::MeterReadingCommand(coms, clock).Get()), kMeterReadingWire);
    EXPECT_EQ(Encode(IR::OutputDefinitionCommand(coms, clock).Get()), kOutputWire);
    EXPECT_EQ(IR::SensorLevelCommand(coms, clock).Get().Sensor3NegativeRead, 0xFFFF);
    EXPECT_EQ(IR::AlarmConfigurationCommand(coms, clock).Set(AlarmConfiguration()), ProgramResponse::Success);
    // Twelve zero bytes replace the alarm block, which shows that the last Set reached the
    // register and was not just acknowledged.
    EXPECT_EQ(device.Block(SimulatedRegister::AlarmConfigurationBlock), Bytes(12, 0x00));
}

TEST_F(RegisterProtocolTest, TheFacadeInstallsTheRegistersWakeUpAndOwnsItsChannel) {
    // Constructing the facade is enough to install the sender and its delay of 1000 ms; no call on
    // the facade has been made yet.
    EXPECT_NE(std::dynamic_pointer_cast<LCDWakeUpSender>(channel->WakeupSender()), nullptr);
    EXPECT_EQ(channel->WakeupDelay(), 1000);

    lcd->Dispose();
    // A second Dispose must do nothing, so the channel counts one disposal. Afterwards the facade
    // has let go of the channel, and its reads and writes throw instead of using it.
    lcd->Dispose();
    EXPECT_EQ(channel->DisposeCount(), 1);
    EXPECT_EQ(lcd->Coms(), nullptr);
    EXPECT_THROW(lcd->GetMeterReading(), ObjectDisposedException);
    EXPECT_THROW(lcd->SetMeterReading(MeterReading()), ObjectDisposedException);
    EXPECT_THROW(LCDRegisterCommunications(nullptr, clock), ArgumentNullException);
}

TEST(RegisterFacadeLifetimeTest, DestroyingTheFacadeDisposesItsChannelOnce) {
    ManualClock clock;
    auto channel = std::make_shared<FakeChannel>();
    // The facade is destroyed in the same statement, without a call to Dispose, so the one
    // disposal counted comes from its destructor.
    std::make_unique<LCDRegisterCommunications>(channel, clock).reset();
    EXPECT_EQ(channel->DisposeCount(), 1);

    auto other = std::make_shared<FakeChannel>();
    auto lcd = std::make_unique<LCDRegisterCommunications>(other, clock);
    lcd->Dispose();
    // The destructor runs after an explicit Dispose and must not dispose the channel a second
    // time.
    lcd.reset();
    EXPECT_EQ(other->DisposeCount(), 1);
}

// The register behind the configured infrared channel, which runs the wake-up
// sender the facade installs.
class RegisterOverInfraredChannelTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The register is attached to the inner channel, below the configured one, so it sees the
        // wake-up bursts as well as the request frames.
        device.AttachTo(*inner);
        device.SetBlock(SimulatedRegister::MeterReadingBlock, kMeterReadingWire);
        auto coms = std::make_shared<Ostrel::Communication::ConfiguredRawIRSerialCommunications>(
            inner, std::make_shared<Services::NoLog>(), clock);
        lcd = std::make_unique<LCDRegisterCommunications>(coms, clock);
    }

    ManualClock clock;
    std::shared_ptr<FakeChannel> inner = std::make_shared<FakeChannel>();
    SimulatedRegister device;
    std::unique_ptr<LCDRegisterCommunications> lcd;
};

TEST_F(RegisterOverInfraredChannelTest, TheRegisterIsWokenOnceAndAgainAfterASecondOfSilence) {
    EXPECT_EQ(lcd->GetMeterReading().Reading, 1234567890123456ULL);
    EXPECT_EQ(device.WakeupCount(), 1);
    // The two writes are the burst and the request. Both go to the inner channel, but the register
    // counts them apart.
    EXPECT_EQ(inner->Writes().size(), 2u);

    // Each exchange pauses 10 ms before it writes: 990 + 10 is still within the second.
    clock.Advance(990);
    lcd->GetMeterReading();
    EXPECT_EQ(device.WakeupCount(), 1);

    // With the 10 ms pause before the write this makes 1001 ms since the last traffic, just over
    // the delay of 1000, so a second burst is due.
    clock.Advance(991);
    lcd->GetMeterReading();
    EXPECT_EQ(device.WakeupCount(), 2);
    // Three reads gave three requests, though only two of them were preceded by a burst.
    EXPECT_EQ(device.Requests().size(), 3u);
}

TEST_F(RegisterOverInfraredChannelTest, ARegisterThatDoesNotWakeFailsAfterTwoBurstsWithoutAFrame) {
    // No value stands for a register that does not answer, and 0x15 for one that answers with
    // something other than 6. Both have to end in the same error.
    for (std::optional<uint8_t> answer : {std::optional<uint8_t>(), std::optional<uint8_t>(0x15)}) {
        SCOPED_TRACE(answer ? "not awake" : "silent");
        device.SetWakeupAnswer(answer);
        // The count goes on from one case to the next, so each case compares with its own starting
        // value.
        const int before = device.WakeupCount();
        try {
            lcd->GetMeterReading();
            ADD_FAILURE() << "no error";
        } catch (const TimeoutException&) {
            ADD_FAILURE() << "a time-out";
        } catch (const Exception& e) {
            EXPECT_EQ(e.Message(), "Unable to wake up device");
        }
        EXPECT_EQ(device.WakeupCount() - before, 2);
        // The request must not be sent to a register that is not awake, so the failure has to come
        // before the frame.
        EXPECT_TRUE(device.Requests().empty());
    }
}

// A port that has gone away while the register sleeps: the wake-up reports
// that, not a register that would not wake.
TEST(RegisterOverAGonePortTest, TheWakeUpReportsThePortsOwnError) {
    // Each case has a way to lose the port, a check of the resulting error, and the number of
    // writes that may reach the port by then.
    struct Case {
        const char* name;
        std::function<void(Testing::FakeSerialPort&, Ostrel::Communication::ConfiguredRawIRSerialCommunications&)>
            loseThePort;
        std::function<void(const Exception&)> expect;
        std::size_t bursts;
    };
    const std::vector<Case> cases{
        {"the device hung up",
         [](auto& port, auto&) {
             // Reads and writes share one stored exception, as on a port that is gone in both
             // directions. The first burst meets it when it is written, and there is no second
             // attempt, hence the count of 1.
             const auto gone = std::make_exception_ptr(IOException("The port 'COM3' is no longer available."));
             port.ReadFailure = gone;
             port.WriteFailure = gone;
         },
         [](const Exception& e) {
             EXPECT_NE(dynamic_cast<const IOException*>(&e), nullptr);
             EXPECT_EQ(e.Message(), "The port 'COM3' is no longer available.");
         },
         1},
        {"the channel was disposed", [](auto&, auto& coms) { coms.Dispose(); },
         [](const Exception& e) { EXPECT_NE(dynamic_cast<const ObjectDisposedException*>(&e), nullptr); }, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ManualClock clock;
        auto port = std::make_shared<Testing::FakeSerialPort>("COM3", clock);
        auto coms =
            std::make_shared<Ostrel::Communication::ConfiguredRawIRSerialCommunications>(port, false, nullptr, clock);
        LCDRegisterCommunications lcd(coms, clock);
        // The facade is complete at this point, so the loss falls into the first exchange and not
        // into the construction.
        c.loseThePort(*port, *coms);
        try {
            lcd.GetMeterReading();
            ADD_FAILURE() << "no error";
        } catch (const Exception& e) {
            EXPECT_NE(e.Message(), "Unable to wake up device");
            c.expect(e);
        }
        const auto names = port->CallNames();
        // Writes are counted on the fake port by name. A disposed channel must refuse before it
        // touches the port, which gives 0.
        EXPECT_EQ(static_cast<std::size_t>(std::count(names.begin(), names.end(), "Write")), c.bursts);
    }
}

// ---------------------------------------------------------------- waking the register

class LCDWakeUpSenderTest : public ::testing::Test {
protected:
    // The register answers the burst with `reply`.
    void AnswerWith(Bytes reply) {
        // The answer does not depend on what was written. The reply is captured by value, so each
        // write is answered from the lambda's own copy.
        channel.SetResponder([reply](std::span<const uint8_t>) { return reply; });
    }
    std::int64_t Elapsed() const { return clock.NowMilliseconds() - start; }

    ManualClock clock;
    // Initialized from the clock, so it has to be declared after it. Elapsed then measures from
    // the start of the test.
    const std::int64_t start = clock.NowMilliseconds();
    FakeChannel channel;
    LCDWakeUpSender sender{clock};
};

TEST_F(LCDWakeUpSenderTest, SendsAThousandZerosAndTheWakeUpByteInOneWrite) {
    AnswerWith(SimulatedRegister::Frame(0x00, Bytes{6}));
    EXPECT_TRUE(sender.Wakeup(channel));
    ASSERT_EQ(channel.Writes().size(), 1u);
    // The burst is 1001 bytes long, a thousand zeros and 0x72 at the end. The check on the number
    // of writes shows that it is not split.
    Bytes expected(1000, 0x00);
    expected.push_back(0x72);
    EXPECT_EQ(channel.Writes()[0], expected);
}

TEST_F(LCDWakeUpSenderTest, AwakeExactlyWhenTheFirstBodyByteIsSixWhateverTheType) {
    struct Case {
        uint8_t type;
        Bytes body;
        bool awake;
    };
    // The first body byte decides alone. 6 with more bytes behind it counts as awake, 6 in second
    // place does not, and an empty body does not either, even under type 0x06.
    const Case cases[] = {{0x00, {6}, true},     {0x72, {6, 1, 2}, true}, {0xFF, {6}, true},
                          {0x00, {0x15}, false}, {0x06, {}, false},       {0x00, {0x00, 6}, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.body) + " under type " + std::to_string(c.type));
        AnswerWith(SimulatedRegister::Frame(c.type, c.body));
        EXPECT_EQ(sender.Wakeup(channel), c.awake);
    }
}

TEST_F(LCDWakeUpSenderTest, SilenceIsFalseAfterTwoSecondsNotAfterTheReadTimeOuts) {
    // No responder is set, so nothing arrives. The sender gives up after its silence window and
    // reports false without an exception and without a second burst; repeating is left to the
    // channel.
    EXPECT_FALSE(sender.Wakeup(channel));
    EXPECT_EQ(Elapsed(), LCDWakeUpSender::SilenceWindow.count());
    EXPECT_EQ(channel.Writes().size(), 1u);
}

TEST_F(LCDWakeUpSenderTest, AnAnswerThatBeganKeepsItsReadAttemptsAndTheirTimeOuts) {
    // Stray bytes before the answer are skipped.
    Bytes late{0x00, 0x13};
    const auto frame = SimulatedRegister::Frame(0x00, Bytes{6});
    // The two stray bytes come before a complete frame, so the sender has to look for the start of
    // the answer instead of taking the first byte for it.
    late.insert(late.end(), frame.begin(), frame.end());
    AnswerWith(late);
    EXPECT_TRUE(sender.Wakeup(channel));

    // Cut after its length: three reads, each waiting as long as the port would.
    AnswerWith({0x28, 0x03});
    // The clock has already moved during the first part, so the duration is taken as a difference.
    // An answer that has begun gets the full time-out for each of its attempts, not the shorter
    // silence window.
    const auto before = Elapsed();
    EXPECT_FALSE(sender.Wakeup(channel));
    EXPECT_EQ(Elapsed() - before,
              LCDWakeUpSender::ReadAttempts *
                  Ostrel::Communication::ConfiguredRawIRSerialCommunications::ReadTimeoutMilliseconds);
}

TEST_F(LCDWakeUpSenderTest, AGarbledAnswerPropagatesItsOwnError) {
    auto bad = SimulatedRegister::Frame(0x00, Bytes{6});
    // Flipping the lowest bit of the last byte spoils the checksum and leaves the rest of the
    // frame as it was. The sender must not turn this error into false.
    bad.back() ^= 0x01;
    AnswerWith(bad);
    EXPECT_THROW(sender.Wakeup(channel), ReplyException);
    // Every byte of the answer was taken from the arrivals: nothing is left to read.
    EXPECT_EQ(channel.PendingReadCount(), 0u);
}

TEST_F(LCDWakeUpSenderTest, AnswersTheSimulatedRegisterAsConfigured) {
    SimulatedRegister device;
    device.AttachTo(channel);
    EXPECT_TRUE(sender.Wakeup(channel));
    // The same register is asked three times: awake first, then answering 0x15, then silent. Each
    // burst counts as a wake-up, and none of them is taken for a request.
    device.SetWakeupAnswer(0x15);
    EXPECT_FALSE(sender.Wakeup(channel));
    device.SetWakeupAnswer(std::nullopt);
    EXPECT_FALSE(sender.Wakeup(channel));
    EXPECT_EQ(device.WakeupCount(), 3);
    EXPECT_TRUE(device.Requests().empty());
}

}  // namespace
