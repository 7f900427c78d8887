// The Vor edition's one-byte and seven-byte statuses: the type code, the
// generation correction by serial number, indicators and Format.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "core/Exceptions.hpp"
#include "endpoint/common/Status.hpp"
#include "endpoint/vor/VorStatus.hpp"

namespace {

using namespace Varnok::Communication::Teskar;
using Varnok::ArgumentException;
using Varnok::Communication::Teskar::Vor::VorGasStatus;
using Varnok::Communication::Teskar::Vor::VorStatus;
using Bytes = std::vector<uint8_t>;
using SI = StatusIndicator;

// Goes through the common Status::Parse and casts down, so another status class for a one-byte
// array would show up as null. No serial number is involved yet: the flags come straight from the
// bits.
std::shared_ptr<VorStatus> Parse(uint8_t byte) {
    auto status = std::dynamic_pointer_cast<VorStatus>(Status::Parse(Bytes{byte}));
    EXPECT_NE(status, nullptr);
    return status;
}

TEST(VorStatus, TheTypeCodeNamesTheEndpointType) {
    const std::vector<EndpointType> expected{
        EndpointType::QXN,     EndpointType::KPX,           EndpointType::Gas,         EndpointType::Unknown,
        EndpointType::Unknown, EndpointType::RepeatedWater, EndpointType::RepeatedGas, EndpointType::YKT};
    // The type code is the low three bits, so 0 to 7 covers each code with the flag bits clear.
    // Codes 3 and 4 both come out as Unknown.
    for (uint8_t code = 0; code < 8; ++code) {
        SCOPED_TRACE(code);
        EXPECT_EQ(Parse(code)->EndpointType, expected[code]);
    }
    EXPECT_EQ(Parse(0x00)->EstimatedRollover(), 10'000'000u);
    EXPECT_EQ(Parse(0x01)->EstimatedRollover(), 1'000'000u);
}

TEST(VorStatus, FlagsAndTheSerialNumberCorrection) {
    // 0x21 is code 1 with bit 5, the leak bit. Bit 3 is clear, so the correction finds no pair to
    // turn into an encoder error.
    auto leak = Parse(0x21);
    EXPECT_TRUE(leak->Leak);
    leak->UpdateFromSerialNumber(12345678);
    EXPECT_TRUE(leak->Leak);
    EXPECT_FALSE(leak->EncoderError);

    // 0x29 sets bits 3 and 5, no usage and leak. With this serial number the pair means an encoder
    // error, which replaces both flags.
    auto encoder = Parse(0x29);
    encoder->UpdateFromSerialNumber(12345678);
    EXPECT_TRUE(encoder->EncoderError);
    EXPECT_FALSE(encoder->NoUsage);
    EXPECT_FALSE(encoder->Leak);
    EXPECT_EQ(encoder->GetIndicators(), (std::vector<SI>{SI::EncoderError}));

    // 0x4D is code 5 with bits 3 and 6. Serial number 75,000,000 turns the pair into a stale
    // reading; 95,000,000 below leaves the two flags as they are.
    auto repeater = Parse(0x4D);
    EXPECT_EQ(repeater->EndpointType, EndpointType::RepeatedWater);
    EXPECT_TRUE(repeater->NoUsage);
    EXPECT_TRUE(repeater->LowBattery);
    repeater->UpdateFromSerialNumber(75'000'000);
    EXPECT_TRUE(repeater->StaleReading);
    EXPECT_FALSE(repeater->NoUsage);
    EXPECT_FALSE(repeater->LowBattery);

    auto kept = Parse(0x4D);
    kept->UpdateFromSerialNumber(95'000'000);
    EXPECT_TRUE(kept->LowBattery);
    EXPECT_TRUE(kept->NoUsage);
    EXPECT_FALSE(kept->StaleReading);

    // 0x7F is code 7 with bits 3 to 6 set; of those four flags only low battery outlives the
    // correction.
    auto ykt = Parse(0x7F);
    ykt->UpdateFromSerialNumber(95'000'000);
    EXPECT_FALSE(ykt->ReverseFlow);
    EXPECT_FALSE(ykt->NoUsage);
    EXPECT_FALSE(ykt->Leak);
    EXPECT_TRUE(ykt->LowBattery);

    // Gas endpoints of the 70 million range never report a leak.
    auto gas = Parse(0x32);
    gas->UpdateFromSerialNumber(71'000'000);
    EXPECT_FALSE(gas->Leak);
    EXPECT_FALSE(gas->ReverseFlow);
}

TEST(VorStatus, IndicatorsInTheirOrderWithTheGasTamper) {
    // Bit 7 means a magnetic tamper on gas code 2 and a plain tamper on code 0, as in 0xF8. That
    // second byte also has bits 3 and 5, which stay two flags because no serial number was
    // applied.
    EXPECT_EQ(Parse(0x82)->GetIndicators(), (std::vector<SI>{SI::MagneticTamper}));
    EXPECT_EQ(Parse(0xF8)->GetIndicators(),
              (std::vector<SI>{SI::Leak, SI::ReverseFlow, SI::LowBattery, SI::Tamper, SI::NoUsage}));
}

TEST(VorStatus, FormatRewritesByteZeroWithTheEncoderErrorAsBothBits) {
    // The type code 0x01 stays and the error adds 0x08 and 0x20, giving 0x29.
    VorStatus status(EndpointType::KPX, Bytes{0x01});
    status.EncoderError = true;
    EXPECT_EQ(status.ToArray(), Bytes{0x29});

    VorStatus retyped(EndpointType::QXN, Bytes{0x00});
    // A changed type replaces the low three bits: code 7 plus the tamper bit 0x80 gives 0x87.
    retyped.EndpointType = EndpointType::YKT;
    retyped.Tamper = true;
    EXPECT_EQ(retyped.ToArray(), Bytes{0x87});

    // No code tells Unknown apart: the device's bits stay.
    auto unknown = Parse(0x04);
    unknown->LowBattery = true;
    EXPECT_EQ(unknown->ToArray(), Bytes{0x44});

    // Every byte decodes and re-encodes to itself.
    for (int b = 0; b < 256; ++b) EXPECT_EQ(Parse(static_cast<uint8_t>(b))->ToArray(), Bytes{static_cast<uint8_t>(b)});
}

TEST(VorGasStatus, CounterAndRolloverFromTheSixExtraBytes) {
    // Byte 1 is the numerator and byte 2 the denominator. Bytes 3 to 6 are the rollover, low byte
    // first: 0x000F4240 is 1,000,000.
    auto status =
        std::dynamic_pointer_cast<VorGasStatus>(Status::Parse(Bytes{0x02, 0x03, 0x01, 0x40, 0x42, 0x0F, 0x00}));
    ASSERT_NE(status, nullptr);
    EXPECT_EQ(status->EndpointType, EndpointType::Gas);
    EXPECT_EQ(status->CounterNumerator, 3);
    EXPECT_EQ(status->CounterDenominator, 1);
    EXPECT_EQ(status->Rollover, 1'000'000u);
    EXPECT_EQ(status->EstimatedRollover(), 1'000'000u);
    EXPECT_EQ(status->DriveCircleIndex, 0);
    // Only byte 0 is written back.
    status->Rollover = 5;
    status->Leak = true;
    EXPECT_EQ(status->ToArray(), (Bytes{0x22, 0x03, 0x01, 0x40, 0x42, 0x0F, 0x00}));
}

TEST(VorStatus, OtherLengthsAreRefused) {
    // These lengths lie just beside 1 and 7, the two that are parsed above.
    for (const Bytes& bytes : {Bytes{}, Bytes(2, 0), Bytes(6, 0), Bytes(8, 0)}) {
        SCOPED_TRACE(bytes.size());
        EXPECT_THROW(VorStatus(EndpointType::QXN, bytes), ArgumentException);
    }
    EXPECT_THROW(VorGasStatus(EndpointType::Gas, Bytes{0x02}), ArgumentException);
}

}  // namespace
