// The newer-platform leaf mappers: saved and channel models, the valve
// diagnostics, the totalizer's register texts and the M-Bus link type.
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/Exceptions.hpp"
#include "core/services/FixedTimeProvider.hpp"
#include "domain/RecordingReadResponse.hpp"
#include "domain/mapping/ChannelMapper.hpp"
#include "domain/mapping/FlowTotalizerParameterMapper.hpp"
#include "domain/mapping/MbusReportMapper.hpp"
#include "domain/mapping/SaveValueMapper.hpp"
#include "domain/mapping/ValveDiagnosticsPelagonParameterMapper.hpp"
#include "platform/model/FlowTotalizerModel.hpp"
#include "platform/model/IdentityModels.hpp"
#include "platform/model/TemperaturePressureModels.hpp"
#include "sim/platform/KeyModelPackets.hpp"

using namespace Varnok;
using namespace Varnok::Pelagon;
using namespace Varnok::Ostrel::Mapping;
using Varnok::Ostrel::Model::SingleDeviceParameter;
using Varnok::Testing::ReceivedParameter;
namespace PM = Varnok::Pelagon::Model;
using Bytes = std::vector<uint8_t>;
using TestResponse = Varnok::Testing::RecordingReadResponse;

namespace {

// Sub-key entries: number, length, value.
Bytes SubKey(uint8_t number, const Bytes& value) {
    // The length takes a single byte, so this helper suits values of at most 255 bytes.
    Bytes out{number, static_cast<uint8_t>(value.size())};
    out.insert(out.end(), value.begin(), value.end());
    return out;
}
Bytes Join(std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const auto& part : parts) out.insert(out.end(), part.begin(), part.end());
    return out;
}
// The text ends with a zero byte, which SubKey then counts in the length: "123" becomes a value of
// four bytes.
Bytes TextValue(const std::string& text) {
    Bytes out(text.begin(), text.end());
    out.push_back(0);
    return out;
}

// An index past the end throws from at(), while a parameter of another kind gives null. The
// pointer is owned by the response and must not outlive it.
const SingleDeviceParameter* Single(const TestResponse& response, std::size_t index) {
    return dynamic_cast<const SingleDeviceParameter*>(response.parameters.at(index).get());
}

}  // namespace

TEST(SaveValueMapper, SavesOneModelPerParameterEvenWithoutAValue) {
    TestResponse response;
    SaveValueMapper<PM::DeviceIdModel> mapper;
    // The bytes are stored low first: 40 E2 01 00 is 0x0001E240, which is 123456.
    mapper.Map(ReceivedParameter(0x05, {0x40, 0xE2, 0x01, 0x00}), response);
    mapper.Map(ReceivedParameter(0x05, {}), response);
    const auto saved = response.GetValues<PM::DeviceIdModel>(PM::DeviceIdModel::Key);
    // Both models are kept side by side, as this mapper does not replace earlier ones. The empty
    // parameter still saves a model, with its serial number unset, and nothing is displayed.
    ASSERT_EQ(saved.size(), 2u);
    EXPECT_EQ(saved[0]->SerialNumber, 123456u);
    EXPECT_FALSE(saved[1]->SerialNumber);
    EXPECT_TRUE(response.parameters.empty());
}

TEST(ChannelMapper, EveryParameterOfTheKeyFeedsOneSavedModel) {
    TestResponse response;
    ChannelMapper<PM::TemperatureModel> mapper(PelagonCoreKey::Temperature);
    // Channel 0 in Celsius, channel 1 in Fahrenheit.
    mapper.Map(ReceivedParameter(0x38, Join({SubKey(1, {0}), SubKey(2, {0, 0, 0xAC, 0x41}), SubKey(7, {0, 0})})),
               response);
    // The second call goes to the same response and adds its channel to the model saved by the
    // first. The two values differ in channel and unit alone, so a mix-up of channels would show
    // in the units.
    mapper.Map(ReceivedParameter(0x38, Join({SubKey(1, {1}), SubKey(2, {0, 0, 0xAC, 0x41}), SubKey(7, {1, 0})})),
               response);
    const auto saved = response.GetValues<PM::TemperatureModel>(PelagonCoreKey::Temperature);
    ASSERT_EQ(saved.size(), 1u);
    ASSERT_EQ(saved[0]->Channels().size(), 2u);
    EXPECT_EQ(saved[0]->FluidTemperature()->Unit, 0);
    EXPECT_EQ(saved[0]->AmbientTemperature()->Unit, 1);
}

TEST(ValveDiagnosticsPelagonParameterMapper, GradesTheBatteryAndDatesTheLastMovement) {
    const auto now = DateTime(2024, 3, 1, 12, 0, 0, 0, DateTimeKind::Utc);
    const Services::FixedTimeProvider time(now);
    // The battery values sit on both sides of each limit: 455 is still GOOD, 456 to 467 is LOW,
    // and 468 is REPLACE. The seconds count back from the fixed time, so 90 gives 11:58:30 and 0
    // gives the time itself, while -1 means that there is no movement to show.
    const struct {
        int32_t seconds;
        uint16_t battery;
        const char* grade;
        std::optional<std::string> moved;
    } cases[] = {
        {-1, 455, "GOOD", std::nullopt},
        {0, 456, "LOW", "2024-03-01T12:00:00.0000000Z"},
        {90, 467, "LOW", "2024-03-01T11:58:30.0000000Z"},
        {-1, 468, "REPLACE", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.battery);
        // Converting to unsigned first turns -1 into 0xFFFFFFFF, so the shifts below give four FF
        // bytes. The values go out low byte first: battery 467 is 0x01D3 and becomes D3 01.
        const auto s = static_cast<uint32_t>(c.seconds);
        const Bytes value{uint8_t(s),       uint8_t(s >> 8),    uint8_t(s >> 16),
                          uint8_t(s >> 24), uint8_t(c.battery), uint8_t(c.battery >> 8)};
        TestResponse response;
        ValveDiagnosticsPelagonParameterMapper(time).Map(ReceivedParameter(0x18, value), response);
        // A missing movement time drops the second parameter entirely, so the count is checked
        // before anything is read by index.
        ASSERT_EQ(response.parameters.size(), c.moved ? 2u : 1u);
        EXPECT_EQ(*Single(response, 0)->Name, "Valve.Parameter.Battery-Life");
        EXPECT_EQ(Single(response, 0)->Value, c.grade);
        EXPECT_EQ(Single(response, 0)->ValueType, "battery-life");
        EXPECT_EQ(Single(response, 0)->OrderGroup, 1400);
        if (!c.moved) continue;
        EXPECT_EQ(*Single(response, 1)->Name, "Valve.Parameter.Last-Movement-Time");
        EXPECT_EQ(Single(response, 1)->Value, *c.moved);
        EXPECT_EQ(Single(response, 1)->ValueType, "date-time");
        EXPECT_EQ(Single(response, 1)->Group, "Valve");
    }
    TestResponse response;
    // An empty value is an error for this mapper when it is called directly. It is neither skipped
    // nor mapped to a default grade.
    EXPECT_THROW(ValveDiagnosticsPelagonParameterMapper(time).Map(ReceivedParameter(0x18, {}), response),
                 EndOfStreamException);
}

TEST(FlowTotalizerParameterMapper, TheNetChannelShowsItsRegister) {
    // In the rows with a separator the billing unit is ten to the power of the digits before it
    // less the bars: 5 - 2 = 3 gives 1,000, and 2 - 3 = -1 gives 0.1. With exponent 0 the whole
    // length counts instead: 8 - 1 = 7 gives 10,000,000. The bars alone do not fix the underlined
    // part: one bar underlines two of eight characters but three of seven, so the text length
    // matters too.
    const struct {
        std::string text;
        uint8_t bars;
        int8_t exponent;
        const char* billingUnit;
        const char* visual;
    } cases[] = {
        {"12345.678", 2, -3, "1,000", "<underline>123</underline>45.678"},
        {"00012345", 1, 0, "10,000,000", "<underline>00</underline>012345"},
        {"000123.45", 3, -2, "1,000", "<underline>0001</underline>23.45"},
        // The billing position falls below 0 inside the digits: one more digit is underlined.
        {"12.345678", 3, -6, "0.1", "<underline>12.34</underline>5678"},
        // No separator: the billing position falls below 0 and all of the register is billed.
        {"1234", 1, -1, "0.01", "123.4"},
        // A text too long to split (n below 0): the digits alone.
        {"123456789012", 0, 0, "1,000,000,000,000", "123456789012"},
        // Device text is never markup.
        {"1<2&3>4", 1, 0, "1,000,000", "<underline>1&lt;2</underline>&amp;3&gt;4"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        TestResponse response;
        // Sub-key 1 selects the net channel, 2, and unit code 4 is shown as gallons. The signed
        // exponent is sent as its raw byte, so -3 goes out as FD.
        const auto value = Join({SubKey(1, {2}), SubKey(6, TextValue(c.text)), SubKey(7, {4}),
                                 SubKey(8, {static_cast<uint8_t>(c.exponent)}), SubKey(0x0C, {c.bars})});
        FlowTotalizerParameterMapper().Map(ReceivedParameter(0x30, value), response);
        ASSERT_TRUE(response.Saved<PM::FlowTotalizerModel>());
        // The lines come in the order the mapper adds them, not by group order: the unit of
        // measure, with group order 500, stands before the reading with 200.
        EXPECT_EQ(response.Values(),
                  (std::vector<std::string>{"Kavlo.Parameter.Unit-of-Measure=Gallons",
                                            std::string("Kavlo.Parameter.Billing-Unit=") + c.billingUnit,
                                            std::string("Kavlo.Parameter.Visual-Reading=") + c.visual}));
        EXPECT_EQ(response.parameters[0]->OrderGroup, 500);
        EXPECT_EQ(response.parameters[2]->OrderGroup, 200);
        // The reading is typed as markup because of its underline tags, which is why characters
        // from the device have to be escaped. The split counts the raw characters: "1<2" is three,
        // and an escape cut in half would break the text.
        EXPECT_EQ(response.parameters[2]->ValueType, "markup");
    }
}

TEST(FlowTotalizerParameterMapper, OtherChannelsAndIncompleteRegistersShowLess) {
    // Shows what each missing piece costs. Channel 1 displays nothing even with text, unit and
    // exponent present. On the net channel the unit is shown on its own when the exponent or the
    // text is absent.
    const struct {
        const char* what;
        Bytes value;
        std::vector<std::string> shown;
    } cases[] = {
        {"channel 1", Join({SubKey(1, {1}), SubKey(6, TextValue("123")), SubKey(7, {4}), SubKey(8, {0})}), {}},
        {"net, no exponent",
         Join({SubKey(1, {2}), SubKey(6, TextValue("123")), SubKey(7, {4}), SubKey(0x0C, {1})}),
         {"Kavlo.Parameter.Unit-of-Measure=Gallons"}},
        {"net, no text",
         Join({SubKey(1, {2}), SubKey(7, {2}), SubKey(8, {0})}),
         {"Kavlo.Parameter.Unit-of-Measure=Cubic Meters"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TestResponse response;
        FlowTotalizerParameterMapper().Map(ReceivedParameter(0x30, c.value), response);
        // The model is saved in every row, also when nothing is displayed, so later steps can
        // still use it.
        EXPECT_EQ(response.GetValues<PM::FlowTotalizerModel>(PelagonCoreKey::FlowTotalizer).size(), 1u);
        EXPECT_EQ(response.Values(), c.shown);
    }
}

TEST(MbusReportMapper, NamesTheLinkTypeItKnows) {
    // The known codes are not contiguous: 7 and 11 are unknown and show nothing, while 0xF0 and
    // 0xFF have names. In the row with two sub-keys the link type comes second, so it is found by
    // number and not by position. The last row has the value 1 under sub-key 7, which must not be
    // taken for link type 1.
    const struct {
        Bytes value;
        std::optional<std::string> shown;
    } cases[] = {
        {SubKey(1, {0}), "None"},
        {SubKey(1, {1}), "868.95 MHz Radio"},
        {SubKey(1, {3}), "868.95 MHz Radio"},
        {SubKey(1, {4}), "434.475 MHz Radio"},
        {SubKey(1, {5}), "868.95 MHz Radio"},
        {SubKey(1, {6}), "434.475 MHz Radio"},
        {SubKey(1, {8}), "868.95 MHz Radio"},
        {SubKey(1, {9}), "434.475 MHz Radio"},
        {SubKey(1, {10}), "No Radio"},
        {SubKey(1, {0xF0}), "Wired"},
        {SubKey(1, {0xFF}), "Unsupported"},
        {Join({SubKey(7, {3}), SubKey(1, {2})}), "434.475 MHz Radio"},
        {SubKey(1, {7}), std::nullopt},
        {SubKey(1, {11}), std::nullopt},
        {SubKey(7, {1}), std::nullopt},
    };
    for (const auto& c : cases) {
        // The rows have no label, so the bytes themselves identify a failing case.
        SCOPED_TRACE(testing::PrintToString(c.value));
        TestResponse response;
        MbusReportMapper().Map(ReceivedParameter(0x0312, c.value), response);
        if (!c.shown) {
            EXPECT_TRUE(response.parameters.empty());
            // Leaving the iteration here keeps the checks below from reading an empty optional and
            // a parameter that does not exist.
            continue;
        }
        EXPECT_EQ(response.Values(), std::vector<std::string>{"Kavlo.Parameter.Endpoint-Type=" + *c.shown});
        EXPECT_EQ(response.parameters[0]->Group, "Kavlo");
    }
}
