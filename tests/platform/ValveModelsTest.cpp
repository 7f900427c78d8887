// The valve report, diagnostics, position, custom status and host status models.
#include <gtest/gtest.h>

#include <functional>
#include <random>

#include "core/io/BigEndianStream.hpp"
#include "core/io/LittleEndianStream.hpp"
#include "core/io/MemoryStream.hpp"
#include "core/services/FixedTimeProvider.hpp"
#include "platform/model/ValveModels.hpp"
#include "support/core/Utc.hpp"
#include "support/platform/KeyModelPackets.hpp"

using namespace Varnok;
using namespace Varnok::Pelagon;
using namespace Varnok::Pelagon::Model;
using Testing::ReceivedPacket;
using Testing::ReceivedParameter;
using Testing::Utc;
using Fill = std::function<void(PelagonSubKeyValueBuilder&)>;

namespace {

// Lays out six payload bytes, low byte first: four for the signed seconds, then two for the stroke
// count. For example, 3600 seconds and 455 strokes give 10 0E 00 00 C7 01.
std::vector<uint8_t> Diagnostics(int32_t seconds, uint16_t strokes) {
    // The shifts work on an unsigned copy so that a negative age has a defined bit pattern: -1
    // becomes FF FF FF FF.
    const auto s = static_cast<uint32_t>(seconds);
    return {uint8_t(s), uint8_t(s >> 8), uint8_t(s >> 16), uint8_t(s >> 24), uint8_t(strokes), uint8_t(strokes >> 8)};
}

// Passes the sub-keys that `fill` adds through a built packet, as the value of one 0x0700
// parameter, and hands back that parameter. The returned shared pointer keeps the parameter alive
// after the local packet is gone.
std::shared_ptr<const PelagonParameter> Report(const Fill& fill) {
    const auto packet = ReceivedPacket([&](PelagonPacketBuilder& b) { b.Parameters.AddSubKey(0x0700, fill); });
    return packet->Parameters.at(0);
}

}  // namespace

TEST(ValveDiagnosticsModel, StrokeCountsAndLastMovement) {
    Services::FixedTimeProvider now(Utc(2024, 5, 1, 12));
    // The counts sit on both sides of each limit: up to 455 is GOOD, 456 to 467 is LOW, and 468 up
    // to the 16-bit maximum is REPLACE. Moving a limit by one breaks a row here.
    const std::pair<uint16_t, const char*> strokes[] = {{0, "GOOD"},  {455, "GOOD"},    {456, "LOW"},      {460, "LOW"},
                                                        {467, "LOW"}, {468, "REPLACE"}, {65535, "REPLACE"}};
    for (const auto& [count, life] : strokes) {
        const ValveDiagnosticsModel model(ReceivedParameter(0x18, Diagnostics(3600, count)), now);
        EXPECT_TRUE(model.IsValid());
        EXPECT_EQ(model.StrokeCount, count);
        EXPECT_EQ(model.BatteryLife(), life) << count;
    }

    // The wire value is an age in seconds, not a point in time. The model subtracts it from the
    // clock it is given, so 3600 seconds at 12:00 gives 11:00.
    const ValveDiagnosticsModel hourAgo(ReceivedParameter(0x18, Diagnostics(3600, 1)), now);
    EXPECT_EQ(hourAgo.LastMovement, 3600);
    EXPECT_EQ(hourAgo.LastMovementValue->Ticks(), Utc(2024, 5, 1, 11).Ticks());
    EXPECT_EQ(hourAgo.LastMovementFormatted(), "2024-05-01T11:00:00.0000000Z");
    // Fixed when decoded: a later clock does not move it.
    now.FixedTime = Utc(2030, 1, 1);
    EXPECT_EQ(hourAgo.LastMovementFormatted(), "2024-05-01T11:00:00.0000000Z");

    // An age of -1 stands for no known movement. The model remains valid and still rates the
    // battery from the 460 strokes, but both forms of the movement time are absent instead of
    // lying one second in the future.
    const ValveDiagnosticsModel never(ReceivedParameter(0x18, Diagnostics(-1, 460)), now);
    EXPECT_TRUE(never.IsValid());
    EXPECT_EQ(never.BatteryLife(), "LOW");
    EXPECT_FALSE(never.LastMovementValue);
    EXPECT_FALSE(never.LastMovementFormatted());

    // An empty value decodes to nothing. The model does not keep the parameter either, so a set
    // Parameter shows that a value was really read.
    const ValveDiagnosticsModel none(ReceivedParameter(0x18, {}), now);
    EXPECT_FALSE(none.IsValid());
    EXPECT_FALSE(none.BatteryLife());
    EXPECT_FALSE(none.Parameter);
}

TEST(ValvePositionPercentageModel, PositionTexts) {
    // Pairs of neighbours fix the limits: 0 to 5 is Restricted, 6 to 94 Partial, 95 to 100 Open.
    // Anything above 100 is no percentage and gets the error text rather than an absent one.
    const std::pair<uint8_t, const char*> cases[] = {{0, "Restricted"},      {5, "Restricted"},     {6, "Partial"},
                                                     {94, "Partial"},        {95, "Open"},          {100, "Open"},
                                                     {101, "Error Unknown"}, {255, "Error Unknown"}};
    for (const auto& [position, text] : cases) {
        const ValvePositionPercentageModel model(ReceivedParameter(0x19, {position}));
        EXPECT_TRUE(model.IsValid());
        // The cast makes a failure print the position as a number; a uint8_t would be streamed as
        // a character.
        EXPECT_EQ(model.HumanizedPosition(), text) << int(position);
    }
    EXPECT_EQ(ValvePositionPercentageModel(ReceivedParameter(0x19, {50})).Formatted(), "50 %");
    // A model without a position gives absent texts, which keeps "nothing received" apart from
    // "Error Unknown" for a received value out of range.
    const ValvePositionPercentageModel none;
    EXPECT_FALSE(none.IsValid());
    EXPECT_FALSE(none.HumanizedPosition());
    EXPECT_FALSE(none.Formatted());
    // At the end of the stream the byte reads as 255.
    IO::LittleEndianStream empty(std::make_shared<IO::MemoryStream>());
    // That 255 is above 100, so reading from an exhausted stream ends in the error text, unlike
    // the default-constructed model, whose text is absent.
    EXPECT_EQ(ValvePositionPercentageModel(empty).HumanizedPosition(), "Error Unknown");
}

TEST(CustomStatusModel, StatusTexts) {
    // `texts` is a plain list because a received word yields a list even when no text applies,
    // while `joined` is optional because the joined string is then absent, not empty.
    struct Case {
        uint16_t raw;
        std::vector<std::string> texts;
        std::optional<std::string> joined;
        bool rehome;
    };
    // The rows cover a word with no bits, single and combined flags, and 0x7C00, whose bits 10 to
    // 14 give no text. In 0x0013 three set bits yield one text, so the number of texts need not
    // equal the number of bits. Rows with several texts expect them in alphabetical order.
    const Case cases[] = {
        {0x0000, {}, std::nullopt, false},
        {0x0013, {"Movement Error"}, "Movement Error", false},
        {0x8040, {"Locally Actuated", "Re-Home Required"}, "Locally Actuated, Re-Home Required", true},
        {0x8000, {"Re-Home Required"}, "Re-Home Required", true},
        {0x7C00, {}, std::nullopt, false},
        {0x03EC,
         {"Locally Actuated", "Low Voltage Limit", "Magnetic Tamper", "Maintenance Cycle", "Movement Timeout",
          "Re-Homed", "Temperature Error"},
         "Locally Actuated, Low Voltage Limit, Magnetic Tamper, Maintenance Cycle, Movement Timeout, Re-Homed, "
         "Temperature Error",
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.raw);
        // The status word travels low byte first, so 0x8040 is sent as 40 80.
        const CustomStatusModel model(ReceivedParameter(0x15, {uint8_t(c.raw), uint8_t(c.raw >> 8)}));
        EXPECT_EQ(model.ValveStatusRaw, c.raw);
        EXPECT_EQ(model.ValveStatuses(), c.texts);
        EXPECT_EQ(model.ValveStatusString(), c.joined);
        EXPECT_EQ(model.RehomeRequired(), c.rehome);
        // IsValid is false in each of these cases although the word was decoded, so it does not
        // tell whether a status arrived; ValveStatusRaw does.
        EXPECT_FALSE(model.IsValid());
    }
    // With no word at all the list itself is absent, whereas a received 0x0000 gives an empty
    // list.
    const CustomStatusModel none;
    EXPECT_FALSE(none.ValveStatuses());
    EXPECT_FALSE(none.ValveStatusString());
    EXPECT_FALSE(none.RehomeRequired());
}

TEST(ValveHostStatusModel, HostStatusTexts) {
    // The bytes form 0x0085, which has bits 0, 2 and 7 set, one for each of the three texts
    // expected below.
    const ValveHostStatusModel model(ReceivedParameter(0x0707, {0x85, 0x00}));
    EXPECT_EQ(model.ValveHostStatuses(), (std::vector<std::string>{"Movement Delay", "Post Open Flow", "Re-Home"}));
    EXPECT_EQ(model.ValveHostStatusString(), "Movement Delay, Post Open Flow, Re-Home");
    // Bits 0x0100 and up have no member.
    EXPECT_EQ(ValveHostStatusModel(uint16_t{0xFF02}).ValveHostStatusString(), "Maintenance Cycle Flow");
    // Here a zero word and a missing word look the same: both give an absent list. That differs
    // from CustomStatusModel, where zero gives an empty list. The explicit optional makes it clear
    // which constructor takes the zero.
    for (const auto& none : {ValveHostStatusModel(std::optional<uint16_t>(0)), ValveHostStatusModel()}) {
        EXPECT_FALSE(none.ValveHostStatuses());
        EXPECT_FALSE(none.ValveHostStatusString());
    }
}

TEST(ValveReportedParametersModel, DecodesTheSubKeysPresent) {
    Services::FixedTimeProvider now(Utc(2024, 5, 1, 12));
    // The report carries two sub-keys the model knows and one it does not. The unknown one must be
    // passed over without an error and without disturbing the others.
    ValveReportedParametersModel model(Report([](PelagonSubKeyValueBuilder& s) {
                                           s.Add(PelagonCoreKey::DeviceID, uint32_t{12345678});
                                           s.Add(PelagonCoreKey::ValvePositionPercentage, uint8_t{100});
                                           s.Add(PelagonCoreKey::FlowTotalizer, uint16_t{1});  // not a sub-key
                                       }),
                                       now);
    // ASSERT stops the test here if the sub-model is missing, because the next line dereferences
    // it.
    ASSERT_TRUE(model.DeviceId);
    EXPECT_EQ(model.DeviceId->SerialNumber, 12345678u);
    ASSERT_TRUE(model.ValvePositionPercentage);
    EXPECT_EQ(model.ValvePositionPercentage->HumanizedPosition(), "Open");
    // Joining the four with "or" means that a single sub-model created without its sub-key fails
    // the check.
    EXPECT_FALSE(model.FirmwareVersion || model.OperatingMode || model.CustomStatus || model.ValveDiagnostics);
    // A report with just these two sub-keys is not valid as a whole, yet its Parameter is kept and
    // its sub-models can be used.
    EXPECT_FALSE(model.IsValid());
    EXPECT_TRUE(model.Parameter);

    // A second report replaces only what it carries; a sub-key sent twice keeps the earlier model.
    model.ProcessParameters(std::vector<PelagonData::ParameterPtr>{Report([](PelagonSubKeyValueBuilder& s) {
        // The four bytes are major 2, minor 7 and a 16-bit revision of 513, hence "2.7.513". They
        // fill the ArmVersion alone, so AsicVersion is expected to be absent.
        s.Add(PelagonCoreKey::FirmwareVersion.Value(),
              ValueWriter([](IO::StreamBase& st) { st.WriteByte(2).WriteByte(7).WriteUInt16(513); }));
        s.Add(PelagonCoreKey::OperatingMode, uint16_t{9});
        s.Add(PelagonCoreKey::CustomStatus, uint16_t{0x8040});
        // With the clock at 12:00, an age of 60 seconds gives 11:59:00, and 470 strokes are past
        // the 468 where REPLACE begins.
        s.Add(PelagonCoreKey::ValveDiagnostics.Value(),
              ValueWriter([](IO::StreamBase& st) { st.WriteInt32(60).WriteUInt16(470); }));
        // The model already holds 100 from the first report, so neither 3 nor 50 may replace it.
        s.Add(PelagonCoreKey::ValvePositionPercentage, uint8_t{3});
        s.Add(PelagonCoreKey::ValvePositionPercentage, uint8_t{50});
    })});
    EXPECT_EQ(model.DeviceId->SerialNumber, 12345678u);
    EXPECT_EQ(model.ValvePositionPercentage->Position, 100);
    EXPECT_EQ(model.FirmwareVersion->ArmVersion->Version(), "2.7.513");
    EXPECT_FALSE(model.FirmwareVersion->AsicVersion);
    EXPECT_EQ(model.OperatingMode->OperatingModeString(), "Active");
    EXPECT_TRUE(model.CustomStatus->RehomeRequired());
    EXPECT_EQ(model.ValveDiagnostics->BatteryLife(), "REPLACE");
    EXPECT_EQ(model.ValveDiagnostics->LastMovementFormatted(), "2024-05-01T11:59:00.0000000Z");
    // The dotted name is followed from the report into its CustomStatus sub-model and ends at a
    // computed text, not at a stored field.
    EXPECT_EQ(model.GetProperty("CustomStatus.ValveStatusString"),
              PropertyValue(std::string("Locally Actuated, Re-Home Required")));
}

// A later report with an empty value and a null entry must both be skipped without losing what was
// decoded before. The last check sends sub-key 5 with a stated length of 4 but one byte of data,
// which must throw instead of giving a short value.
TEST(ValveReportedParametersModel, EmptyValueLeavesTheModelUntouched) {
    ValveReportedParametersModel model(
        Report([](PelagonSubKeyValueBuilder& s) { s.Add(PelagonCoreKey::DeviceID, uint32_t{7}); }));
    const auto first = model.Parameter;
    model.ProcessParameters(std::vector<PelagonData::ParameterPtr>{ReceivedParameter(0x0700, {}), nullptr});
    // This compares pointers, so it proves that the very same parameter object is still held.
    EXPECT_EQ(model.Parameter, first);
    EXPECT_EQ(model.DeviceId->SerialNumber, 7u);
    EXPECT_FALSE(ValveReportedParametersModel(ReceivedParameter(0x0700, {})).Parameter);
    // A cut entry is a clear error.
    EXPECT_THROW(ValveReportedParametersModel(ReceivedParameter(0x0700, {0x05, 0x04, 0x01})),
                 ParameterLengthMismatchException);
}

namespace {

// The sub-key value `fill` writes, as a parameter in the given byte order.
std::shared_ptr<PelagonParameter> InOrder(const IO::StreamFactory& order, uint16_t key, const Fill& fill) {
    // The builder and the stream it is written to below use the same factory, so sub-key values
    // and the reading side agree on the byte order.
    PelagonSubKeyValueBuilder builder(order);
    fill(builder);
    auto bytes = std::make_shared<IO::MemoryStream>();
    builder.Build(*order(bytes));
    auto parameter = std::make_shared<PelagonParameter>(order);
    parameter->KeyValue = key;
    // Length has to match the bytes written. The few sub-keys used here stay far below the 16-bit
    // limit, so the cast loses nothing.
    parameter->Length = static_cast<uint16_t>(bytes->ToArray().size());
    // Reading gets a stream of its own over the written bytes, so it does not depend on where
    // writing left the first one.
    parameter->Data = order(std::make_shared<IO::MemoryStream>(bytes->ToArray()));
    return parameter;
}

}  // namespace

TEST(ValveReportedParametersModel, RandomReportsDecodeToWhatWasSentInEitherByteOrder) {
    Services::FixedTimeProvider now(Utc(2024, 5, 1, 12));
    // The fixed seed gives the same 300 reports on each run, so a failure can be repeated.
    std::mt19937 random(4165);
    // Odd rounds use big-endian and even rounds little-endian, 150 of each.
    for (int i = 0; i < 300; ++i) {
        const auto order = (i % 2) ? IO::StreamFactory(IO::BigEndianStream::Create)
                                   : IO::StreamFactory(IO::LittleEndianStream::Create);
        const uint32_t serial = random();
        const uint8_t major = random(), minor = random(), position = random();
        const uint16_t revision = random(), mode = random(), status = random(), strokes = random();
        // The range is -1 to 399999998. It fits a signed 32-bit value and has the "no movement"
        // age of -1 as its lowest number.
        const int32_t seconds = static_cast<int32_t>(random() % 400000000) - 1;
        const ValveReportedParametersModel model(
            InOrder(order, 0x0700,
                    [&](PelagonSubKeyValueBuilder& s) {
                        s.Add(PelagonCoreKey::ValveDiagnostics.Value(),
                              ValueWriter([&](IO::StreamBase& st) { st.WriteInt32(seconds).WriteUInt16(strokes); }));
                        s.Add(PelagonCoreKey::CustomStatus, status);
                        s.Add(PelagonCoreKey::OperatingMode, mode);
                        s.Add(PelagonCoreKey::ValvePositionPercentage, position);
                        s.Add(PelagonCoreKey::FirmwareVersion.Value(), ValueWriter([&](IO::StreamBase& st) {
                                  st.WriteByte(major).WriteByte(minor);
                                  st.WriteUInt16(revision);
                              }));
                        s.Add(PelagonCoreKey::DeviceID, serial);
                    }),
            now);
        // ASSERT ends the test at the first mismatch, so one decoding error is not reported again
        // for the remaining rounds.
        ASSERT_EQ(model.DeviceId->SerialNumber, serial);
        ASSERT_EQ(model.FirmwareVersion->ArmVersion->Major, major);
        ASSERT_EQ(model.FirmwareVersion->ArmVersion->Minor, minor);
        ASSERT_EQ(model.FirmwareVersion->ArmVersion->Revision, revision);
        ASSERT_EQ(model.ValvePositionPercentage->Position, position);
        ASSERT_EQ(model.OperatingMode->OperatingMode, mode);
        ASSERT_EQ(model.CustomStatus->ValveStatusRaw, status);
        ASSERT_EQ(model.ValveDiagnostics->LastMovement, seconds);
        ASSERT_EQ(model.ValveDiagnostics->StrokeCount, strokes);
        // The time is absent for -1 and present for any other age, including 0.
        ASSERT_EQ(model.ValveDiagnostics->LastMovementValue.has_value(), seconds != -1);
    }
}
