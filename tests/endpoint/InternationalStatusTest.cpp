// The international edition's extended statuses: the display and the
// encoder variants, their indicators, Format and the length rule.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <typeinfo>
#include <vector>

#include "core/EnumNames.hpp"
#include "core/Exceptions.hpp"
#include "endpoint/common/Status.hpp"
#include "endpoint/international/InternationalStatus.hpp"

namespace {

using namespace Varnok::Communication::Teskar;
using Varnok::ArgumentException;
using Bytes = std::vector<uint8_t>;
using SI = StatusIndicator;

// Pads with zeros to the ten bytes a status must have, so a test spells out just the leading bytes
// it cares about. A longer list would be cut to ten.
Bytes Ten(std::initializer_list<uint8_t> head) {
    Bytes bytes(head);
    bytes.resize(10, 0x00);
    return bytes;
}

TEST(InternationalStatus, TheDisplayVariant) {
    // Byte 1 (0x03) selects the display layout. Byte 0 is 0x61, which is 0x01, 0x20 and 0x40: bad
    // encoder, leak and overflow. Byte 3 is 0x13, or 19, the code of Volume1l.
    auto status = std::dynamic_pointer_cast<XLCDInternationalExtendedStatus>(
        Status::Parse868(Ten({0x61, 0x03, 0x05, 0x13, 0x0A})));
    ASSERT_NE(status, nullptr);
    EXPECT_TRUE(status->BadEncoder);
    EXPECT_TRUE(status->Leak);
    EXPECT_TRUE(status->Overflow);
    EXPECT_FALSE(status->EncoderError);
    EXPECT_EQ(status->MeterSizeAndType, MeterSizeAndType::Model5);
    EXPECT_EQ(status->UnitOfMeasure, InternationalUnitOfMeasure::Volume1l);
    EXPECT_EQ(status->Dials, std::optional<uint8_t>(5));
    // Five dials roll over at 10 to the power 5. EstimatedDials is a separate figure, 7 here, and
    // must not be taken for Dials.
    EXPECT_EQ(status->EstimatedRollover(), 100'000u);
    EXPECT_EQ(status->EstimatedDials(), 7);
    // Indicators are not named after their fields: in this variant BadEncoder is reported as
    // EncoderError, although the EncoderError field is false, and Overflow as ExceedingMaxFlow.
    EXPECT_EQ(status->GetIndicators(), (std::vector<SI>{SI::EncoderError, SI::Leak, SI::ExceedingMaxFlow}));

    // The register byte means the same whatever the meter size.
    for (uint8_t size : {0, 5, 28}) {
        SCOPED_TRACE(size);
        XLCDInternationalExtendedStatus flags(EndpointType::XLCD, Ten({0, 3, size, 0, 0, 0, 0, 0, 0, 0x81}));
        EXPECT_EQ(flags.GetIndicators(), (std::vector<SI>{SI::EncoderEmptyPipe, SI::EncoderSensorError}));
    }
    // Bytes 5 to 7 form a total with the high byte first, 0x010203, and byte 8 is signed, so 0xFE
    // is -2. Byte 4 is zero, which gives no dial count, and the rollover then falls back to
    // 1,000,000.
    XLCDInternationalExtendedStatus fields(EndpointType::XLCD, Bytes{0, 3, 0, 0, 0, 0x01, 0x02, 0x03, 0xFE, 0x46});
    EXPECT_EQ(fields.Dials, std::nullopt);
    EXPECT_EQ(fields.EstimatedRollover(), 1'000'000u);
    EXPECT_EQ(fields.ReverseFlowTotal, 0x010203u);
    EXPECT_EQ(fields.FlowRate, -2);
    EXPECT_TRUE(fields.EncoderTemperature);
    EXPECT_TRUE(fields.EncoderEndOfLife);
    EXPECT_TRUE(fields.EncoderProgrammed);
    // Three encoder flags are true, but end of life and programmed add nothing to the list.
    EXPECT_EQ(fields.GetIndicators(), (std::vector<SI>{SI::EncoderLowTemperature}));
}

TEST(InternationalStatus, TheEncoderVariant) {
    auto status = std::dynamic_pointer_cast<QRVInternationalExtendedStatus>(
        Status::Parse868(Ten({0x02, 0x21, 0x00, 0x00, 0x0A})));
    ASSERT_NE(status, nullptr);
    EXPECT_TRUE(status->EncoderError);
    EXPECT_EQ(status->EncoderType, InternationalEncoderType::QRV);
    EXPECT_EQ(status->Medium, InternationalMedium::Gas);
    EXPECT_EQ(status->EncoderProtocol, InternationalEncoderProtocol::OMS);
    EXPECT_EQ(status->GetIndicators(), (std::vector<SI>{SI::EncoderError}));
    // Here BadEncoder keeps its own indicator, unlike in the display variant. 0xBD has six bits
    // set, and each one yields an entry.
    EXPECT_EQ(QRVInternationalExtendedStatus(EndpointType::KPX, Ten({0xBD, 0x01})).GetIndicators(),
              (std::vector<SI>{SI::BadEncoder, SI::Leak, SI::LowBattery, SI::ReverseFlow, SI::Tamper, SI::NoUsage}));
}

TEST(InternationalStatus, FormatWritesTheFieldsBackAndKeepsTheRest) {
    // The starting bytes have bits set outside the named fields, to show that writing merges and
    // does not overwrite. Byte 2 goes from 0xC0 to 0xDD: the top two bits stay and the meter size
    // fills the low six. Ten dials turn 0xF8 into 0xFF, as they are stored as 7 in the low three
    // bits.
    XLCDInternationalExtendedStatus xlcd(EndpointType::XLCD, Ten({0x00, 0xE3, 0xC0, 0x00, 0xF8}));
    xlcd.NoUsage = true;
    xlcd.Leak = true;
    xlcd.EncoderError = true;
    xlcd.Dials = 10;
    xlcd.ReverseFlowTotal = 0xABCDEF;
    xlcd.FlowRate = -1;
    xlcd.EncoderTamper = true;
    xlcd.UnitOfMeasure = InternationalUnitOfMeasure::BusAddress;
    xlcd.MeterSizeAndType = MeterSizeAndType::Kavlo1Inch;
    // Bits not named (byte 1, byte 2 bits 6-7, byte 4 bits 3-7) stay as they came.
    EXPECT_EQ(xlcd.ToArray(), (Bytes{0x32, 0xE3, 0xDD, 0x7A, 0xFF, 0xAB, 0xCD, 0xEF, 0xFF, 0xA8}));

    // The encoder type shares byte 1 with the layout number, so 0x01 becomes 0x61 and still
    // selects this layout. Medium and protocol share byte 4, where 0xC0 survives in 0xD9.
    QRVInternationalExtendedStatus qrv(EndpointType::KPX, Ten({0x00, 0x01, 0x00, 0x00, 0xC0}));
    qrv.EncoderType = InternationalEncoderType::QRVPlus;
    qrv.Medium = InternationalMedium::HotWater;
    qrv.EncoderProtocol = InternationalEncoderProtocol::EDIS;
    qrv.BadEncoder = true;
    EXPECT_EQ(qrv.ToArray(), Ten({0x01, 0x61, 0x00, 0x00, 0xD9}));

    // The assignment itself accepts 11; the range is checked when the fields are written to bytes.
    xlcd.Dials = 11;
    EXPECT_THROW(xlcd.Format(), Varnok::ArgumentOutOfRangeException);
}

TEST(InternationalStatus, UnitCodesAreTheMBusValueCodes) {
    // These numbers travel in byte 3 of the display layout, so renumbering an enumerator would
    // change what is read and written.
    EXPECT_EQ(static_cast<int>(InternationalUnitOfMeasure::Energy1Wh), 3);
    EXPECT_EQ(static_cast<int>(InternationalUnitOfMeasure::Volume1l), 19);
    EXPECT_EQ(static_cast<int>(InternationalUnitOfMeasure::Reserved), 111);
    EXPECT_EQ(static_cast<int>(InternationalUnitOfMeasure::BusAddress), 122);
    EXPECT_EQ(Varnok::ToString(InternationalUnitOfMeasure::OnTImeHours), "OnTImeHours");
}

TEST(InternationalStatus, OnlyTenBytesAreTaken) {
    for (std::size_t length : {0u, 3u, 9u, 11u}) {
        SCOPED_TRACE(length);
        try {
            InternationalStatus(EndpointType::QXN, Bytes(length, 0));
            // Reached when the constructor did not throw. Without it a missing exception would
            // pass unnoticed, since the checks sit in the catch block.
            ADD_FAILURE() << "no error";
        } catch (const ArgumentException& e) {
            EXPECT_EQ(e.Message(), "Length must be 10");
            EXPECT_EQ(e.ParamName(), "rawData");
        }
    }
    // Types without a layout of their own are plain statuses.
    const auto plain = Status::Parse868(Ten({0x00, 0x02}));
    EXPECT_EQ(typeid(*plain), typeid(Status));
}

}  // namespace
