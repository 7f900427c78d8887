// The cellular records, extended status and encoder message as byte and text tables.
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/Exceptions.hpp"
#include "core/io/LittleEndianStream.hpp"
#include "core/io/MemoryStream.hpp"
#include "endpoint/cellular/CellularExtendedStatus.hpp"
#include "endpoint/cellular/CellularRecords.hpp"
#include "endpoint/cellular/ParsedEncoderRead.hpp"

namespace {

using namespace Varnok;
using namespace Varnok::Communication::Teskar;
using namespace Varnok::Communication::Teskar::Cellular;
using Bytes = std::vector<uint8_t>;

TEST(CellularRecords, ReadAndWriteTheirLayouts) {
    // The last four bytes are a little-endian 32-bit file index, so 00 04 00 00 reads as 0x400, or
    // 1024.
    IO::MemoryStream bytes(Bytes{0x00, 0x01, 0x00, 0x04, 0x00, 0x00});
    IO::LittleEndianStream reader(bytes);
    const BootloadCommandResponse response(reader);
    EXPECT_EQ(response.Response, SetResponse::Ok);
    EXPECT_EQ(response.State, 1);
    EXPECT_EQ(response.FileIndex, 1024u);

    IO::MemoryStream notCharging(Bytes{0x02, 0x50, 0x34, 0x12, 0x00, 0x00, 0x02});
    IO::LittleEndianStream batteryReader(notCharging);
    EXPECT_FALSE(BatteryInfo(batteryReader).IsCharging);

    auto out = std::make_shared<IO::MemoryStream>();
    IO::LittleEndianStream writer(out);
    ProfileTimings timings;
    timings.TimeSlot = 3600;
    timings.ProfileInterval = 900;
    timings.WriteTo(writer);
    // Both values are written as 32-bit little-endian numbers, the time slot first: 3600 is 0x0E10
    // and 900 is 0x0384.
    EXPECT_EQ(out->ToArray(), (Bytes{0x10, 0x0E, 0x00, 0x00, 0x84, 0x03, 0x00, 0x00}));
}

TEST(CellularExtendedStatus, DecodesItsLayoutAndFormatsToTheSameBits) {
    // In byte 2, 0x18 sets 0x08 for the profile data error and 0x10 for the reading out of range.
    // Neither of these two adds an indicator, so the list stays empty.
    const CellularExtendedStatus xlcd(Bytes{0x03, 0x00, 0x18, 0, 0, 0, 0, 0, 0, 0});
    EXPECT_EQ(xlcd.EndpointType, EndpointType::XLCD);
    EXPECT_FALSE(xlcd.Dials.has_value());
    EXPECT_TRUE(xlcd.ProfileDataError);
    EXPECT_TRUE(xlcd.ReadingOutOfRange);
    EXPECT_TRUE(xlcd.GetIndicators().empty());

    CellularExtendedStatus status(Bytes{0x01, 0x00, 0x00, 0xA5, 0, 0, 0, 0, 0, 0});
    status.Dials = 6;
    status.EncoderProtocol = EncoderProtocol::ElsterAMCO;
    status.Tamper = true;
    status.ReadingOutOfRange = true;
    // Format writes the changed properties back into RawData in place. The 0xA5 in byte 3 is there
    // to show that bytes outside the decoded fields survive it.
    status.Format();
    // Flags in byte 2, dial code and protocol in byte 1, byte 3 untouched.
    EXPECT_EQ(status.RawData, (Bytes{0x01, 0x1B, 0x11, 0xA5, 0, 0, 0, 0, 0, 0}));
    const CellularExtendedStatus again(status.RawData);
    EXPECT_EQ(again.Dials, 6);
    EXPECT_EQ(again.EncoderProtocol, EncoderProtocol::ElsterAMCO);
    EXPECT_TRUE(again.Tamper && again.ReadingOutOfRange);
    EXPECT_THROW(CellularExtendedStatus(Bytes{}), IndexOutOfRangeException);
    // The flags sit in byte 2, so two bytes are still one too few, although the endpoint type in
    // byte 0 could be read.
    EXPECT_THROW(CellularExtendedStatus(Bytes{0x01, 0x00}), IndexOutOfRangeException);
}

TEST(ParsedEncoderRead, ParsesTheFieldsInMessageOrder) {
    const ParsedEncoderRead plain("V1;RB12345;IB987");
    EXPECT_EQ(plain.Reading, 12345u);
    EXPECT_EQ(plain.SerialNumber, "987");

    // The text after M is taken in pairs: 1C is the meter as a hexadecimal number, 02 gives the
    // units and 90 the flags. LowTemperature and EmptyPipe get a value here because GC1 came
    // before the M field.
    const ParsedEncoderRead first("GC1;M1C0290");
    EXPECT_TRUE(first.XLCD && first.Kavlo);
    EXPECT_EQ(static_cast<int>(first.Meter), 0x1C);
    EXPECT_EQ(first.Units, UnitOfMeasure::CubicFeet);
    EXPECT_TRUE(first.Tamper && first.ReverseFlow);
    EXPECT_FALSE(first.Leak || first.NoUsage || first.EndOfLife);
    EXPECT_EQ(first.LowTemperature, false);
    EXPECT_EQ(first.EmptyPipe, false);

    // The same two fields in reverse order. When M is parsed, GC1 has not been seen yet, so the
    // two optional flags stay unset while the others come out as before.
    const ParsedEncoderRead last("M1C0290;GC1");
    EXPECT_TRUE(last.XLCD && last.Kavlo && last.Tamper && last.ReverseFlow);
    EXPECT_FALSE(last.LowTemperature.has_value());
    EXPECT_FALSE(last.EmptyPipe.has_value());

    const ParsedEncoderRead notKavlo("GC1;M1B0403");
    EXPECT_FALSE(notKavlo.Kavlo);
    EXPECT_EQ(notKavlo.Units, UnitOfMeasure::Gallon);
    EXPECT_FALSE(notKavlo.EmptyPipe.has_value());

    // An RB field without digits counts as a reading of 0, but a stray letter or a number beyond
    // 32 bits is a format error.
    EXPECT_EQ(ParsedEncoderRead("A;RB").Reading, 0u);
    EXPECT_THROW(ParsedEncoderRead("RB12x"), FormatException);
    EXPECT_THROW(ParsedEncoderRead("RB99999999999"), FormatException);
    // The flag pair is missing here, and the parser reports that as an index out of range, not as
    // a format error.
    EXPECT_THROW(ParsedEncoderRead("M1C02"), ArgumentOutOfRangeException);
}

}  // namespace
