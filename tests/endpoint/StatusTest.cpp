// Choosing the layout for raw status bytes, and what every status shares.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <typeindex>
#include <vector>

#include "core/EnumNames.hpp"
#include "core/Exceptions.hpp"
#include "core/io/MemoryStream.hpp"
#include "endpoint/common/EndpointCodes.hpp"
#include "endpoint/common/Status.hpp"
#include "endpoint/international/InternationalStatus.hpp"
#include "endpoint/vor/VorStatus.hpp"
#include "endpoint/zel/status/GasExtendedStatus.hpp"
#include "endpoint/zel/status/KPXExtendedStatus.hpp"
#include "endpoint/zel/status/MagMeterExtendedStatus.hpp"
#include "endpoint/zel/status/QXNExtendedStatus.hpp"
#include "endpoint/zel/status/XLCDExtendedStatus.hpp"

namespace {

using namespace Varnok::Communication::Teskar;
using namespace Varnok::Communication::Teskar::Zel::Model;
using Bytes = std::vector<std::uint8_t>;
using Varnok::ArgumentException;

// All bytes are zero except byte 1, whose low five bits carry the type code. The index is
// unchecked, so length must be at least 2; callers here pass 2, 3 or 10.
Bytes WithType(std::size_t length, std::uint8_t byte1) {
    Bytes bytes(length, 0);
    bytes[1] = byte1;
    return bytes;
}

// The layout each Zel type code decodes to, short and extended.
struct TypeRoute {
    int code;
    std::type_index shortLayout;
    std::type_index extendedLayout;
};

// The table is built once and shared by reference. Row n describes code n: rows start out as plain
// Status and the calls to set replace those with a layout, so codes 9, 12 and 19 to 31 stay plain.
const std::vector<TypeRoute>& Routes() {
    static const std::vector<TypeRoute> routes = [] {
        std::vector<TypeRoute> r;
        for (int code = 0; code < 32; ++code) r.push_back({code, typeid(Status), typeid(Status)});
        // Replaces rows by index, so the 32 rows must exist first and a code outside 0 to 31 would
        // write past the end.
        auto set = [&](std::initializer_list<int> codes, std::type_index s, std::type_index e) {
            for (int c : codes) r[c] = {c, s, e};
        };
        set({0, 10, 7, 17}, typeid(QXNStatus), typeid(QXNExtendedStatus));
        set({1, 11, 4, 14, 8, 18}, typeid(KPXStatus), typeid(KPXExtendedStatus));
        set({2, 5, 15}, typeid(GasStatus), typeid(GasExtendedStatus));
        set({3, 13}, typeid(XLCDStatus), typeid(XLCDExtendedStatus));
        set({6, 16}, typeid(MagMeterStatus), typeid(MagMeterExtendedStatus));
        return r;
    }();
    return routes;
}

// Lengths 2 and 3 must give the short layout and 10 the extended one. With 32 codes and two
// settings of the top bits that makes 192 parses.
TEST(StatusParse, EveryTypeCodeReachesItsLayoutAtEveryZelLength) {
    for (const auto& route : Routes()) {
        for (std::size_t length : {2u, 3u, 10u}) {
            SCOPED_TRACE("type " + std::to_string(route.code) + ", length " + std::to_string(length));
            // The top bits of byte 1 belong to the layouts, not to the type.
            for (std::uint8_t high : {0x00, 0xE0}) {
                // Code 1 with 0xE0 is sent as 0xE1, which is 225. A dispatch on the whole byte
                // would miss the layout that the low five bits select.
                auto status = Status::Parse(WithType(length, static_cast<std::uint8_t>(route.code | high)));
                // A fatal check, because the next line dereferences the pointer.
                ASSERT_NE(status, nullptr);
                // Applied to a dereferenced polymorphic object, typeid gives the dynamic type. The
                // match is exact, so a class derived from the expected one fails here, while the
                // dynamic_cast checks further down would accept it.
                EXPECT_EQ(std::type_index(typeid(*status)), length == 10 ? route.extendedLayout : route.shortLayout);
                // The code survives even without a layout: 12 gives a plain Status that still
                // reports 12.
                EXPECT_EQ(static_cast<int>(status->EndpointType), route.code);
            }
        }
    }
}

TEST(StatusParse, ExamplesOfTheTypeField) {
    auto kpx = Status::Parse(Bytes{0x00, 0x01});
    EXPECT_NE(dynamic_cast<KPXStatus*>(kpx.get()), nullptr);
    EXPECT_EQ(kpx->EndpointType, EndpointType::KPX);

    // 0x0E is 14, one of the dual codes 10 to 19. It shares the layout of code 1 but keeps its own
    // type.
    auto dual = Status::Parse(Bytes{0x00, 0x0E});
    EXPECT_NE(dynamic_cast<KPXStatus*>(dual.get()), nullptr);
    EXPECT_EQ(dual->EndpointType, EndpointType::DualPermalog);
    EXPECT_TRUE(dual->IsDual());

    // 0xE1 & 0x1F is 1, so this is the same type as in the first example.
    auto high = Status::Parse(Bytes{0x00, 0xE1});
    EXPECT_NE(dynamic_cast<KPXStatus*>(high.get()), nullptr);
    EXPECT_EQ(high->EndpointType, EndpointType::KPX);

    // Type 9 has no layout: a plain status that decodes nothing.
    auto plain = Status::Parse(Bytes{0xFF, 0x09});
    // All bits of byte 0 are set, so a flag wrongly decoded from it would show up in the checks
    // below.
    EXPECT_EQ(typeid(*plain), typeid(Status));
    EXPECT_EQ(static_cast<int>(plain->EndpointType), 9);
    EXPECT_FALSE(plain->IsDual());
    EXPECT_FALSE(plain->Tamper);
    EXPECT_FALSE(plain->NoUsage);
    EXPECT_TRUE(plain->GetIndicators().empty());
    EXPECT_EQ(plain->ToArray(), (Bytes{0xFF, 0x09}));
}

TEST(StatusParse, LengthsWithoutALayoutFailNamingRawData) {
    // Lengths 1 and 7 are left out because Parse gives them to the Vor layouts, and 2, 3 and 10
    // belong to Zel.
    for (std::size_t length : {0u, 4u, 5u, 6u, 8u, 9u, 11u, 64u}) {
        SCOPED_TRACE(length);
        try {
            // Byte value 1 is a valid type code, so wherever byte 1 exists the length alone causes
            // the failure.
            Status::Parse(Bytes(length, 0x01));
            ADD_FAILURE() << "no error";
        } catch (const ArgumentException& e) {
            EXPECT_EQ(e.Message(), "rawData");
            EXPECT_EQ(e.ParamName(), "rawData");
        }
    }
}

// Parse tells Vor from Zel by length alone, one or seven bytes. Ten bytes would mean a Zel
// extended layout there, so the international form needs its own entry point, Parse868.
TEST(StatusParse, TheVorAndInternationalEditionsDispatchToTheirLayouts) {
    const auto vor = Status::Parse(Bytes{0x42});
    const auto gas = Status::Parse(Bytes(7, 0x03));
    const auto qrv = Status::Parse868(WithType(10, 0x01));
    const auto xlcd = Status::Parse868(WithType(10, 0x03));
    EXPECT_EQ(typeid(*vor), typeid(Varnok::Communication::Teskar::Vor::VorStatus));
    EXPECT_EQ(typeid(*gas), typeid(Varnok::Communication::Teskar::Vor::VorGasStatus));
    EXPECT_EQ(typeid(*qrv), typeid(Varnok::Communication::Teskar::QRVInternationalExtendedStatus));
    EXPECT_EQ(typeid(*xlcd), typeid(Varnok::Communication::Teskar::XLCDInternationalExtendedStatus));
}

TEST(StatusParse868, OtherTypesArePlainAndOnlyTenBytesAreTaken) {
    // The low five bits of 0x20 are zero, which is reported as QXN. Parse would give that code an
    // extended layout; Parse868 has none for it.
    auto plain = Status::Parse868(WithType(10, 0x20));
    EXPECT_EQ(typeid(*plain), typeid(Status));
    EXPECT_EQ(plain->EndpointType, EndpointType::QXN);
    // Lengths 2 and 3 are good for Parse but refused here.
    for (std::size_t length : {0u, 2u, 3u, 9u, 11u}) {
        SCOPED_TRACE(length);
        try {
            Status::Parse868(Bytes(length, 0x01));
            ADD_FAILURE() << "no error";
        } catch (const ArgumentException& e) {
            EXPECT_EQ(e.Message(), "rawData");
        }
    }
}

TEST(StatusBase, TamperIsMagneticOnGasTypes) {
    const std::vector<std::pair<EndpointType, bool>> types = {
        {EndpointType::Gas, true},           {EndpointType::GasIntegral, true},    {EndpointType::GasRemote, true},
        {EndpointType::DualGasRemote, true}, {EndpointType::RepeatedGas, true},    {EndpointType::QXN, false},
        {EndpointType::KPX, false},          {EndpointType::RepeatedWater, false}, {EndpointType::YKT, false},
        {EndpointType::Unknown, false},      {EndpointType::MagMeter, false},
    };
    for (const auto& [type, gas] : types) {
        SCOPED_TRACE(Varnok::ToString(type));
        EXPECT_EQ(EndpointTypeExtensions::IsGas(type), gas);
        // Built directly instead of parsed, so the flags come from the two assignments below and
        // not from the byte.
        Status status(type, Bytes{0x00});
        status.Tamper = true;
        status.NoUsage = true;
        // Vectors compare in order, so the tamper indicator must come before NoUsage.
        const std::vector<StatusIndicator> expected = {gas ? StatusIndicator::MagneticTamper : StatusIndicator::Tamper,
                                                       StatusIndicator::NoUsage};
        EXPECT_EQ(status.GetIndicators(), expected);
    }
}

TEST(StatusBase, DualAndMobileForms) {
    // The dual range is purely numeric: 19 counts as dual although it has no layout, and values
    // below zero do not.
    for (int value = -3; value <= 31; ++value) {
        Status status(static_cast<EndpointType>(value), Bytes(2, 0));
        EXPECT_EQ(status.IsDual(), value >= 10 && value <= 19) << value;
    }
    EXPECT_TRUE(Status(EndpointType::QXN, Bytes(2, 0)).IsMobileStatus());
    EXPECT_TRUE(Status(EndpointType::QXN, Bytes(3, 0)).IsMobileStatus());
    EXPECT_FALSE(Status(EndpointType::QXN, Bytes(10, 0)).IsMobileStatus());
}

TEST(StatusBase, TextCopiesAndStreaming) {
    Status status(EndpointType::QXN, Bytes{0x5A, 0x01});
    EXPECT_EQ(status.ToString(), "5A-01");
    EXPECT_EQ(Status(EndpointType::QXN, Bytes{}).ToString(), "");
    EXPECT_EQ(Status(EndpointType::QXN, Bytes{0x00, 0xAB, 0x0F}).ToString(), "00-AB-0F");

    auto copy = status.ToArray();
    EXPECT_EQ(copy, (Bytes{0x5A, 0x01}));
    // ToArray hands out a copy, so changing it must leave the status's own bytes alone.
    copy[0] = 0;
    EXPECT_EQ(status.RawData, (Bytes{0x5A, 0x01}));

    auto kpx = Status::Parse(Bytes{0x00, 0x01});
    // The reference cast throws if the layout is wrong. Setting Leak must reach the bytes that
    // WriteTo sends: byte 0 goes from 0x00 to 0x20 and the type byte stays.
    dynamic_cast<KPXStatus&>(*kpx).Leak = true;
    Varnok::IO::MemoryStream stream;
    kpx->WriteTo(stream);
    EXPECT_EQ(stream.ToArray(), (Bytes{0x20, 0x01}));
}

TEST(StatusBase, EstimatesOfTheShortLayouts) {
    EXPECT_EQ(Status(EndpointType::QXN, Bytes{}).EstimatedDials(), 7);
    EXPECT_EQ(Status(EndpointType::QXN, Bytes{}).EstimatedRollover(), 10'000'000u);
    auto kpx = Status::Parse(Bytes{0x00, 0x01});
    EXPECT_EQ(kpx->EstimatedDials(), 7);
    EXPECT_EQ(kpx->EstimatedRollover(), 10'000'000u);
    auto xlcd = Status::Parse(Bytes{0x00, 0x03});
    EXPECT_EQ(xlcd->EstimatedDials(), 7);
    // Seven dials would suggest 10,000,000, but this layout rolls over at ten times that, so the
    // rollover cannot be worked out from the dials.
    EXPECT_EQ(xlcd->EstimatedRollover(), 100'000'000u);
}

TEST(EndpointCodeNames, NamesAsCallersReadThem) {
    EXPECT_EQ(Varnok::ToString(EndpointType::DualPermalog), "DualPermalog");
    // A value without a name is printed as its number.
    EXPECT_EQ(Varnok::ToString(static_cast<EndpointType>(9)), "9");
    EXPECT_EQ(Varnok::ToString(StatusIndicator::Leak | StatusIndicator::LowBattery), "Leak, LowBattery");
    EXPECT_EQ(Varnok::ToString(MagMeterSize::ThrityTwoMillimeters), "ThrityTwoMillimeters");
    // Display registers are grouped as electronic meters by this part of the name.
    for (int code = 0; code <= 48; ++code) {
        const auto name = Varnok::EnumName(static_cast<MeterSizeAndType>(code));
        // Must stop the test on a gap in the names, since the next line dereferences the optional.
        ASSERT_TRUE(name.has_value()) << code;
        EXPECT_EQ(name->find("Kavlo") != std::string_view::npos, code >= 27 && code <= 31) << code;
    }
}

}  // namespace
