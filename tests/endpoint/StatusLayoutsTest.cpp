// The Zel short and extended status layouts against byte tables.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/EnumNames.hpp"
#include "core/Exceptions.hpp"
#include "endpoint/common/Status.hpp"
#include "endpoint/zel/status/GasExtendedStatus.hpp"
#include "endpoint/zel/status/KPXExtendedStatus.hpp"
#include "endpoint/zel/status/MagMeterExtendedStatus.hpp"
#include "endpoint/zel/status/QXNExtendedStatus.hpp"
#include "endpoint/zel/status/XLCDExtendedStatus.hpp"

namespace {

using namespace Varnok::Communication::Teskar;
using namespace Varnok::Communication::Teskar::Zel::Model;
using Bytes = std::vector<std::uint8_t>;
using Indicators = std::vector<StatusIndicator>;
using SI = StatusIndicator;

// Joins the names with single spaces, so a failed comparison prints readable text and a difference
// in order counts as a failure. An empty list gives an empty string.
std::string Names(const Indicators& indicators) {
    std::string text;
    for (auto i : indicators) text += (text.empty() ? "" : " ") + Varnok::ToString(i);
    return text;
}

// The reference points into the object held by status, so the caller must keep that pointer alive.
// A base layout is accepted for a derived object, and a wrong layout throws, which ends the test
// before a null pointer is used.
template <class Layout>
Layout& As(const std::shared_ptr<Status>& status) {
    auto* layout = dynamic_cast<Layout*>(status.get());
    if (layout == nullptr) throw std::logic_error("unexpected layout");
    return *layout;
}

// --- short layouts -------------------------------------------------------

// The indicators of each short layout, in its order, are checked as captures
// (captures/status).

TEST(ShortStatus, QxnFlagsOfFF80) {
    // Byte 0 has every flag bit set. In byte 1 the low five bits are the type, here 0 for QXN, and
    // 0x80 is IndexChanged.
    auto status = Status::Parse(Bytes{0xFF, 0x80});
    auto& qxn = As<QXNStatus>(status);
    EXPECT_TRUE(qxn.Programmed && qxn.Tamper && qxn.NoUsage && qxn.Leak && qxn.MobileModeIndicator && qxn.LowBattery &&
                qxn.IndexChanged);
}

TEST(ShortStatus, EncoderFlagsOfKpxAndMagMeter) {
    // 0x2A is 0x02 + 0x08 + 0x20: EncoderError, ReverseFlow and Leak. 0x81 is type 1 with
    // BadEncoder in its top bit.
    auto kpx = Status::Parse(Bytes{0x2A, 0x81});
    auto& k = As<KPXStatus>(kpx);
    EXPECT_TRUE(k.EncoderError && k.ReverseFlow && k.Leak && k.BadEncoder);
    EXPECT_FALSE(k.Programmed || k.Tamper || k.NoUsage || k.MobileModeIndicator || k.LowBattery);

    // The same flags under type 6. The two layouts agree bit for bit here but are separate
    // classes, so code that looks for a KPXStatus does not match a MagMeter.
    auto mag = Status::Parse(Bytes{0x2A, 0x86});
    auto& m = As<MagMeterStatus>(mag);
    EXPECT_TRUE(m.EncoderError && m.ReverseFlow && m.Leak && m.BadEncoder);
    EXPECT_EQ(dynamic_cast<KPXStatus*>(mag.get()), nullptr);
}

TEST(ShortStatus, XlcdByteTwoOnlyInThreeByteStatus) {
    // 0x83 is type 3 plus BadEncoder, and 0x44 in byte 2 is EncoderEndOfLife (0x04) plus
    // EncoderProgrammed (0x40).
    auto three = Status::Parse(Bytes{0x00, 0x83, 0x44});
    auto& x = As<XLCDStatus>(three);
    EXPECT_TRUE(x.BadEncoder && x.EncoderEndOfLife && x.EncoderProgrammed);
    EXPECT_FALSE(x.EncoderRemoval || x.EncoderTemperature || x.EncoderTamper || x.EncoderError);

    // Without byte 2 its flags stay false, while BadEncoder is still read from byte 1.
    auto two = Status::Parse(Bytes{0x00, 0x83});
    auto& y = As<XLCDStatus>(two);
    EXPECT_TRUE(y.BadEncoder);
    EXPECT_FALSE(y.EncoderEndOfLife || y.EncoderProgrammed);
}

TEST(ShortStatus, XlcdFormatRepeatsByteZeroFlagsInByteTwo) {
    // 0x30 is NoUsage (0x10) and Leak (0x20). They are repeated in byte 2 as 0x08 and 0x20, which
    // gives 0x28.
    auto status = Status::Parse(Bytes{0x30, 0x03, 0x00});
    EXPECT_EQ(status->ToArray(), (Bytes{0x30, 0x03, 0x28}));
    // A two-byte status has no byte 2 to write.
    EXPECT_EQ(Status::Parse(Bytes{0x30, 0x03})->ToArray(), (Bytes{0x30, 0x03}));
}

TEST(ShortStatus, ZelLayoutsTakeOnlyTwoThreeOrTenBytes) {
    using Ctor = std::function<void(Bytes)>;
    // A constructor cannot be stored in a std::function directly, so each is wrapped in a lambda.
    // Calling the constructors this way also bypasses Parse, so the length check under test is the
    // layout's own.
    const std::vector<std::pair<const char*, Ctor>> layouts = {
        {"QXN", [](Bytes b) { QXNStatus(EndpointType::QXN, std::move(b)); }},
        {"KPX", [](Bytes b) { KPXStatus(EndpointType::KPX, std::move(b)); }},
        {"Gas", [](Bytes b) { GasStatus(EndpointType::GasIntegral, std::move(b)); }},
        {"XLCD", [](Bytes b) { XLCDStatus(EndpointType::XLCD, std::move(b)); }},
        {"MagMeter", [](Bytes b) { MagMeterStatus(EndpointType::MagMeter, std::move(b)); }},
        {"QXNExtended", [](Bytes b) { QXNExtendedStatus(EndpointType::QXN, std::move(b)); }},
        {"MagMeterExtended", [](Bytes b) { MagMeterExtendedStatus(EndpointType::MagMeter, std::move(b)); }},
    };
    for (const auto& [name, make] : layouts) {
        // These are lengths next to the accepted 2, 3 and 10, plus the empty array. The extended
        // layouts refuse them with the same error; at 2 or 3 bytes they get past this check and
        // fail later, on reading a field.
        for (std::size_t length : {0u, 1u, 4u, 9u, 11u}) {
            SCOPED_TRACE(std::string(name) + " " + std::to_string(length));
            try {
                make(Bytes(length, 0));
                ADD_FAILURE() << "no error";
            } catch (const Varnok::ArgumentException& e) {
                EXPECT_EQ(e.Message(), "rawData");
            }
        }
    }
}

// --- extended layouts ----------------------------------------------------

Bytes Extended(std::uint8_t type, std::initializer_list<std::pair<int, std::uint8_t>> patch) {
    // Ten bytes make Parse choose an extended layout. The type is stored as the whole of byte 1,
    // so a caller may add a flag to it, as 0x83 does. Patches go in last and may overwrite byte 1;
    // their positions are not checked and must lie in 0 to 9.
    Bytes bytes(10, 0);
    bytes[1] = type;
    for (auto [at, value] : patch) bytes[at] = value;
    return bytes;
}

// One row of input bytes and what they must decode to. An absent resolution or dial count differs
// from a zero: resolution code 0 reads as absent, while code 9 reads as 0.
struct KpxCase {
    std::uint8_t byte3;
    std::uint8_t byte4;
    UnitOfMeasure unit;
    std::optional<std::int32_t> resolution;
    std::optional<std::uint8_t> dials;
    EncoderProtocol protocol;
    std::int32_t estimatedDials;
    std::uint32_t estimatedRollover;
};

TEST(KPXExtendedStatus, ResolutionDialsAndProtocol) {
    // In the first row, 0x1A holds unit 2 (Gallon) in its low three bits and resolution code 3
    // above them, so 10^3 = 1000. In 0x0B the low three bits are 3, and 3 + 3 gives 6 dials; the
    // next three bits are 1, the Sensus protocol. Dial code 0 means absent, and the estimate then
    // falls back to 6. The estimated rollover is ten to the power of the estimated dials.
    const std::vector<KpxCase> cases = {
        {0x1A, 0x0B, UnitOfMeasure::Gallon, 1000, 6, EncoderProtocol::SensusProtocol, 6, 1'000'000},
        {0x42, 0x08, UnitOfMeasure::Gallon, 1, std::nullopt, EncoderProtocol::SensusProtocol, 6, 1'000'000},
        {0x4A, 0x00, UnitOfMeasure::Gallon, 0, std::nullopt, EncoderProtocol::NotSet, 6, 1'000'000},
        {0x7F, 0x00, UnitOfMeasure::NotSet, 0, std::nullopt, EncoderProtocol::NotSet, 6, 1'000'000},
        {0x02, 0x31, UnitOfMeasure::Gallon, std::nullopt, 4, EncoderProtocol::OldSensus, 4, 10'000},
        {0x39, 0x16, UnitOfMeasure::CubicFeet, 10'000'000, 9, EncoderProtocol::NeptuneProRead, 9, 1'000'000'000},
        // Ten dials roll over beyond any 32-bit reading.
        {0x00, 0x07, UnitOfMeasure::CubicMeters, std::nullopt, 10, EncoderProtocol::NotSet, 10,
         std::numeric_limits<std::uint32_t>::max()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << int(c.byte3) << " " << int(c.byte4));
        // 0x15 is 21, hence Model21 in every row.
        auto status = Status::Parse(Extended(0x01, {{2, 0x15}, {3, c.byte3}, {4, c.byte4}}));
        auto& kpx = As<KPXExtendedStatus>(status);
        EXPECT_EQ(kpx.MeterSizeAndType, MeterSizeAndType::Model21);
        EXPECT_EQ(kpx.UnitOfMeasure, c.unit);
        EXPECT_EQ(kpx.Resolution, c.resolution);
        EXPECT_EQ(kpx.Dials, c.dials);
        EXPECT_EQ(kpx.EncoderProtocol, c.protocol);
        EXPECT_EQ(kpx.EstimatedDials(), c.estimatedDials);
        EXPECT_EQ(kpx.EstimatedRollover(), c.estimatedRollover);
    }
}

TEST(KPXExtendedStatus, ResolutionIsWrittenAsItsCode) {
    struct Case {
        std::uint8_t byte3;
        std::optional<std::int32_t> resolution;
        std::uint8_t written;
    };
    // The code sits in bits 3 to 6, so 10 = 10^1 is written as 1 << 3 = 0x08 and 10^7 as 0x38. The
    // value 1 needs code 8 (0x40), because code 0 would read back as absent.
    const std::vector<Case> cases = {
        {0x00, 1, 0x40},
        {0x00, 10, 0x08},
        {0x00, 10'000'000, 0x38},
        {0x00, 5000, 0x18},          // not a power of ten: the integer part of its logarithm
        {0x18, std::nullopt, 0x18},  // absent leaves the code
        {0x18, 0, 0x48},             // zero takes the first code that decodes to zero
        {0x68, 0, 0x68},             // ... unless the status already has one
    };
    for (const auto& c : cases) {
        auto status = Status::Parse(Extended(0x01, {{3, c.byte3}}));
        // Only the decoded field is edited; ToArray then encodes the current fields into the
        // bytes.
        As<KPXExtendedStatus>(status).Resolution = c.resolution;
        EXPECT_EQ(status->ToArray()[3], c.written) << std::hex << int(c.byte3);
    }
}

TEST(KPXExtendedStatus, AbsentDialsAreWrittenAsNone) {
    // 0x0B is dial code 3 under protocol 1. Clearing the dials zeroes the low three bits and
    // leaves the protocol bits, 0x08.
    auto status = Status::Parse(Extended(0x01, {{4, 0x0B}}));
    As<KPXExtendedStatus>(status).Dials.reset();
    EXPECT_EQ(status->ToArray()[4], 0x08);
}

TEST(XLCDExtendedStatus, RegisterFlagsMeanOtherAlarmsOnTheElectronicMeterLine) {
    struct Case {
        std::uint8_t size;
        std::uint8_t byte3;
        Indicators expected;
    };
    // Sizes 27 to 31 form the electronic line, and the rows probe both ends and the sizes just
    // outside. Byte 9 is the same in all rows, so only the size decides how bits 0x01 and 0x80 are
    // named.
    const std::vector<Case> cases = {
        {28, 0x00, {SI::EncoderEmptyPipe, SI::EncoderSensorError}},
        {26, 0x00, {SI::EncoderRemoval, SI::EncoderTamper}},
        {27, 0x80, {SI::EncoderEmptyPipe, SI::EncoderSensorError, SI::ExceedingMaxFlow}},
        {31, 0x80, {SI::EncoderEmptyPipe, SI::EncoderSensorError, SI::ExceedingMaxFlow}},
        {32, 0x80, {SI::EncoderRemoval, SI::EncoderTamper}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(int(c.size));
        auto status = Status::Parse(Extended(0x03, {{2, c.size}, {3, c.byte3}, {9, 0x81}}));
        EXPECT_EQ(Names(status->GetIndicators()), Names(c.expected));
        // The field follows the bit whatever the size: for size 32 it is true although no
        // ExceedingMaxFlow indicator is listed.
        EXPECT_EQ(As<XLCDExtendedStatus>(status).ExceedingMaxFlow, c.byte3 == 0x80);
    }
    // Temperature, then the short layout's own indicators and the base's.
    auto all = Status::Parse(Extended(0x83, {{0, 0x3C}, {2, 29}, {9, 0x46}}));
    // 0x3C sets Tamper, ReverseFlow, NoUsage and Leak; 0x46 sets temperature, end of life and
    // programmed. The EncoderError indicator comes from BadEncoder, the top bit of 0x83, since bit
    // 0x02 of byte 0 is clear.
    EXPECT_EQ(Names(all->GetIndicators()),
              Names({SI::EncoderLowTemperature, SI::ReverseFlow, SI::Leak, SI::EncoderError, SI::EncoderEndOfLife,
                     SI::EncoderProgramAlarm, SI::Tamper, SI::NoUsage}));
}

TEST(XLCDExtendedStatus, TotalsRateAndDials) {
    // The total is big-endian: 0x010203 = 66051. 0x1D splits into dial code 5, so 5 + 3 = 8 dials,
    // and protocol 3. The flow rate is a signed byte, so 0xFE is -2.
    auto status = Status::Parse(Extended(0x03, {{3, 0x04}, {4, 0x1D}, {5, 0x01}, {6, 0x02}, {7, 0x03}, {8, 0xFE}}));
    auto& x = As<XLCDExtendedStatus>(status);
    EXPECT_EQ(x.UnitOfMeasure, UnitOfMeasure::Liters);
    EXPECT_EQ(x.ReverseFlowTotal, 66051u);
    EXPECT_EQ(x.FlowRate, -2);
    EXPECT_EQ(x.Dials, 8);
    EXPECT_EQ(x.EncoderProtocol, EncoderProtocol::ElsterAMCO);
    EXPECT_EQ(x.EstimatedDials(), 8);
    EXPECT_EQ(x.EstimatedRollover(), 100'000'000u);

    // With no dial count the two estimates use separate defaults: 8 dials, but a rollover of 10^6
    // rather than 10^8.
    auto none = Status::Parse(Extended(0x03, {}));
    EXPECT_FALSE(As<XLCDExtendedStatus>(none).Dials.has_value());
    EXPECT_EQ(none->EstimatedDials(), 8);
    EXPECT_EQ(none->EstimatedRollover(), 1'000'000u);
}

TEST(XLCDExtendedStatus, DeviceOwnedBitsStayOnFormat) {
    // Exceeding-max-flow and an absent dial count are left as the device sent them.
    auto status = Status::Parse(Extended(0x03, {{3, 0x80}, {4, 0x05}}));
    auto& x = As<XLCDExtendedStatus>(status);
    // Both edits change the decoded fields only. This differs from KPXExtendedStatus, where an
    // absent dial count is written as code 0.
    x.ExceedingMaxFlow = false;
    x.Dials.reset();
    const auto bytes = status->ToArray();
    EXPECT_EQ(bytes[3], 0x80);
    EXPECT_EQ(bytes[4], 0x05);
}

TEST(GasExtendedStatus, CounterFields) {
    // 0x0B is direction bit 1 with index 5 in the seven bits above it. 0xF7 keeps its low five
    // bits, 0x17, and 0x31 splits into numerator 3 and denominator 1. Bytes 5 to 7 are big-endian:
    // 0x0F4240 = 1,000,000.
    auto status = Status::Parse(Extended(0x02, {{2, 0x0B}, {3, 0xF7}, {4, 0x31}, {5, 0x0F}, {6, 0x42}, {7, 0x40}}));
    auto& gas = As<GasExtendedStatus>(status);
    EXPECT_EQ(gas.MeterDirection, MeterDirection::Clockwise);
    EXPECT_EQ(gas.DriveCircleIndex, 5);
    EXPECT_EQ(gas.PressureFactorIndex, 0x17);
    EXPECT_EQ(gas.CounterNumerator, 3);
    EXPECT_EQ(gas.CounterDenominator, 1);
    EXPECT_EQ(gas.Rollover, 1'000'000u);
    EXPECT_EQ(gas.EstimatedRollover(), 1'000'000u);
    // A rollover of 1,000,000 gives 7 dials here, whereas the KPX layout pairs that rollover with
    // 6.
    EXPECT_EQ(gas.EstimatedDials(), 7);
}

TEST(MagMeterExtendedStatus, MeterFieldsAndAlarms) {
    // 0x34 is product 3 over unit 4. 0x2A is resolution code 2, so 10^(5 - 2) = 1000, then the
    // bidirectional bit, then dial code 2, so 2 + 3 = 5. The flow total is little-endian, unlike
    // the XLCD and gas counters: 10 27 00 00 is 0x2710 = 10000. 0x55 sets every second alarm bit.
    auto status = Status::Parse(
        Extended(0x06, {{2, 0x07}, {3, 0x34}, {4, 0x2A}, {5, 0x10}, {6, 0x27}, {7, 0x00}, {8, 0x00}, {9, 0x55}}));
    auto& mag = As<MagMeterExtendedStatus>(status);
    EXPECT_EQ(mag.MeterSize, MagMeterSize::ThrityTwoMillimeters);
    EXPECT_EQ(mag.UnitOfMeasure, MagMeterUnitOfMeasure::USG);
    EXPECT_EQ(mag.ProductCode, MagMeterProductCode::Product3);
    EXPECT_EQ(mag.Dials, 5);
    EXPECT_EQ(mag.MeasuringMode, MagMeterMeasuringMode::Bidirectional);
    EXPECT_EQ(mag.Resolution, 1000.0);
    EXPECT_EQ(mag.SecondaryFlowTotal, 10000u);
    EXPECT_EQ(mag.EstimatedDials(), 5);
    EXPECT_EQ(mag.EstimatedRollover(), 100'000u);
    EXPECT_TRUE(mag.DetectorAlarm && mag.KPXRangeAlarm && mag.RolloverStatusAlarm && mag.FlowSimulationStatus);
    EXPECT_FALSE(mag.EmptyPipe || mag.FullScaleFlow || mag.RolloverErrorAlarm);
    // The meter's own alarms have no indicators of their own.
    EXPECT_TRUE(mag.GetIndicators().empty());

    // Dial code 0 is a real value here, 3 dials, giving a rollover of 10^3. Only the resolution
    // can be absent.
    auto bare = Status::Parse(Extended(0x06, {}));
    EXPECT_EQ(As<MagMeterExtendedStatus>(bare).Dials, 3);
    EXPECT_FALSE(As<MagMeterExtendedStatus>(bare).Resolution.has_value());
    EXPECT_EQ(bare->EstimatedRollover(), 1000u);
}

// Codes 1 to 15 stand for 10^4 down to 10^-10. Most negative powers of ten are inexact as doubles,
// so encoding must still land on the same whole code.
TEST(MagMeterExtendedStatus, EveryResolutionCodeSurvivesFormat) {
    for (std::uint8_t code = 0; code < 16; ++code) {
        auto status = Status::Parse(Extended(0x06, {{4, static_cast<std::uint8_t>(code << 4)}}));
        auto& mag = As<MagMeterExtendedStatus>(status);
        // Code 0 has no value to compare, but it must still be written back as 0.
        if (code != 0) {
            EXPECT_DOUBLE_EQ(*mag.Resolution, std::pow(10.0, 5 - code));
        }
        EXPECT_EQ(status->ToArray()[4] >> 4, code);
    }
}

TEST(MagMeterExtendedStatus, ShortLayoutFlagsAreWrittenToo) {
    auto status = Status::Parse(Extended(0x06, {}));
    auto& mag = As<MagMeterExtendedStatus>(status);
    // The flags belong to the short layout, yet formatting the extended object must write them as
    // well: 0x80 into byte 0, and 0x80 on top of type 6 into byte 1.
    mag.LowBattery = true;
    mag.BadEncoder = true;
    const auto bytes = status->ToArray();
    EXPECT_EQ(bytes[0], 0x80);
    EXPECT_EQ(bytes[1], 0x86);
}

// --- malformed input -----------------------------------------------------

TEST(ExtendedStatus, TooShortForItsFieldsFailsWithTheIndexError) {
    // Two and three bytes pass the length check, so these failures come from reading the fields
    // behind it. The constructors are called directly because Parse gives an extended layout only
    // for ten bytes.
    EXPECT_THROW(KPXExtendedStatus(EndpointType::KPX, Bytes{0x00, 0x01}), Varnok::IndexOutOfRangeException);
    EXPECT_THROW(KPXExtendedStatus(EndpointType::KPX, Bytes{0x00, 0x01, 0x00}), Varnok::IndexOutOfRangeException);
    EXPECT_THROW(XLCDExtendedStatus(EndpointType::XLCD, Bytes{0x00, 0x03, 0x00}), Varnok::IndexOutOfRangeException);
    EXPECT_THROW(GasExtendedStatus(EndpointType::GasIntegral, Bytes{0x00, 0x02}), Varnok::IndexOutOfRangeException);
    EXPECT_THROW(MagMeterExtendedStatus(EndpointType::MagMeter, Bytes{0x00, 0x06, 0x00}),
                 Varnok::IndexOutOfRangeException);
    EXPECT_THROW(QXNExtendedStatus(EndpointType::QXN, Bytes{0x00, 0x00, 0x00}), Varnok::IndexOutOfRangeException);
}

TEST(ExtendedStatus, FormatOfShortenedBytesFailsAndWritesNothing) {
    for (std::uint8_t type : {0x00, 0x01, 0x02, 0x03, 0x06}) {
        auto status = Status::Parse(Extended(type, {}));
        // Gives Format a change to write: had it stored byte 0 before reaching the end of the
        // array, 0x04 would show there.
        status->Tamper = true;
        // Replacing the bytes does not change the object's layout, so Format still needs the later
        // bytes that this array lacks.
        status->RawData = Bytes{0x00, 0x00, 0x00};
        EXPECT_THROW(status->Format(), Varnok::IndexOutOfRangeException) << int(type);
        EXPECT_EQ(status->RawData, (Bytes{0x00, 0x00, 0x00})) << int(type);
    }
    // A short layout also writes to byte 1, so a single byte is too short for it.
    auto shortStatus = Status::Parse(Bytes{0x00, 0x01});
    shortStatus->Tamper = true;
    shortStatus->RawData = Bytes{0x00};
    EXPECT_THROW(shortStatus->Format(), Varnok::IndexOutOfRangeException);
    EXPECT_EQ(shortStatus->RawData, (Bytes{0x00}));
}

// Values that cannot be coded in their bits are refused instead of being cut
// into a different value.
TEST(ExtendedStatus, FieldsThatDoNotFitTheirBitsAreRefused) {
    struct Case {
        const char* param;
        std::uint8_t type;
        std::function<void(Status&)> edit;
    };
    // The values lie just past what the bits can hold, or have no code at all. Dials 3 and 11
    // surround the codable 4 to 10. A resolution of 100,000,000 would need code 8, which already
    // means 1. For type 6, 1e5 would fall on code 0, which means absent, and 1e-11 on code 16, one
    // more than four bits hold.
    const std::vector<Case> cases = {
        {"MeterSizeAndType", 0x00,
         [](Status& s) { dynamic_cast<QXNExtendedStatus&>(s).MeterSizeAndType = static_cast<MeterSizeAndType>(64); }},
        {"UnitOfMeasure", 0x01,
         [](Status& s) { dynamic_cast<KPXExtendedStatus&>(s).UnitOfMeasure = static_cast<UnitOfMeasure>(8); }},
        {"EncoderProtocol", 0x01,
         [](Status& s) { dynamic_cast<KPXExtendedStatus&>(s).EncoderProtocol = static_cast<EncoderProtocol>(-1); }},
        {"Resolution", 0x01, [](Status& s) { dynamic_cast<KPXExtendedStatus&>(s).Resolution = 100'000'000; }},
        {"Resolution", 0x01, [](Status& s) { dynamic_cast<KPXExtendedStatus&>(s).Resolution = -10; }},
        {"Dials", 0x01, [](Status& s) { dynamic_cast<KPXExtendedStatus&>(s).Dials = 3; }},
        {"Dials", 0x01, [](Status& s) { dynamic_cast<KPXExtendedStatus&>(s).Dials = 11; }},
        {"Dials", 0x03, [](Status& s) { dynamic_cast<XLCDExtendedStatus&>(s).Dials = 11; }},
        {"ReverseFlowTotal", 0x03,
         [](Status& s) { dynamic_cast<XLCDExtendedStatus&>(s).ReverseFlowTotal = 0x01000000; }},
        {"DriveCircleIndex", 0x02, [](Status& s) { dynamic_cast<GasExtendedStatus&>(s).DriveCircleIndex = 128; }},
        {"PressureFactorIndex", 0x02, [](Status& s) { dynamic_cast<GasExtendedStatus&>(s).PressureFactorIndex = 32; }},
        {"CounterNumerator", 0x02, [](Status& s) { dynamic_cast<GasExtendedStatus&>(s).CounterNumerator = 16; }},
        {"Rollover", 0x02, [](Status& s) { dynamic_cast<GasExtendedStatus&>(s).Rollover = 0x01000000; }},
        {"MeterDirection", 0x02,
         [](Status& s) { dynamic_cast<GasExtendedStatus&>(s).MeterDirection = static_cast<MeterDirection>(2); }},
        {"Dials", 0x06, [](Status& s) { dynamic_cast<MagMeterExtendedStatus&>(s).Dials = 2; }},
        {"ProductCode", 0x06,
         [](Status& s) {
             // Cut to four bits, 16 would become product code 0.
             dynamic_cast<MagMeterExtendedStatus&>(s).ProductCode = static_cast<MagMeterProductCode>(16);
         }},
        {"Resolution", 0x06, [](Status& s) { dynamic_cast<MagMeterExtendedStatus&>(s).Resolution = 1e5; }},
        {"Resolution", 0x06, [](Status& s) { dynamic_cast<MagMeterExtendedStatus&>(s).Resolution = 1e-11; }},
        {"Resolution", 0x06, [](Status& s) { dynamic_cast<MagMeterExtendedStatus&>(s).Resolution = 0.0; }},
        {"Resolution", 0x06, [](Status& s) { dynamic_cast<MagMeterExtendedStatus&>(s).Resolution = -1.0; }},
        {"Resolution", 0x06,
         [](Status& s) {
             // NaN compares false with every bound, so a check that only looks for values too low
             // or too high would let it through.
             dynamic_cast<MagMeterExtendedStatus&>(s).Resolution = std::numeric_limits<double>::quiet_NaN();
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.param) + " of type " + std::to_string(c.type));
        // 0x55 sets NoUsage in byte 0 while byte 9 stays zero, so for type 3 even writing the
        // repeated flags would alter the array.
        const Bytes original = Extended(c.type, {{0, 0x55}, {4, 0x01}});
        auto status = Status::Parse(original);
        // A valid edit goes along with the invalid one, so a layout that writes some fields before
        // checking the others is caught by the final comparison.
        status->Tamper = !status->Tamper;
        c.edit(*status);
        try {
            status->Format();
            ADD_FAILURE() << "no error";
        } catch (const Varnok::ArgumentOutOfRangeException& e) {
            EXPECT_EQ(e.ParamName(), c.param);
        }
        EXPECT_EQ(status->RawData, original);
    }
}

}  // namespace
