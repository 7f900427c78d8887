// The Vor endpoint model's cached reads and type questions, and the read delta with its roll-over.
#include <gtest/gtest.h>

#include <algorithm>
#include <initializer_list>
#include <memory>
#include <vector>

#include "core/Exceptions.hpp"
#include "domain/datalog/ReadDeltaCalculator.hpp"
#include "domain/endpoint/VorEndpointModel.hpp"

using namespace Varnok;
using namespace Varnok::Communication::Teskar;
using Varnok::Ostrel::Domain::Model::VorEndpointModel;
using Varnok::Pelagon::Model::DataPoint;

namespace {

// Answers the three reads the model makes and counts them; anything else is not expected.
class CountingVorComs : public ITeskarVorIRCommunications {
public:
    // The values below are the answers to give. A test sets them before the model's first read,
    // because the model keeps what it has read.
    EndpointType Type = EndpointType::QXN;
    uint8_t StatusByte = 0;
    uint32_t Serial = 12345678;
    uint32_t Value = 4321;
    // One counter per kind of read, which is how the tests tell a cached answer from a second
    // request.
    int StatusReads = 0, SerialReads = 0, ReadingReads = 0;
    // The types passed in by the serial number and reading requests, in call order. They show
    // which type the model believed it was talking to.
    std::vector<EndpointType> AskedTypes;

    std::shared_ptr<Vor::VorStatus> GetStatus() override {
        ++StatusReads;
        // The status byte's own type code is not what is tested: the type is set as given.
        auto status = std::make_shared<Vor::VorStatus>(EndpointType::QXN, std::vector<uint8_t>{StatusByte});
        // Overwrites the type after construction, so a test can combine any type with any status
        // byte.
        status->EndpointType = Type;
        return status;
    }
    uint32_t GetSerialNumber(EndpointType type) override {
        ++SerialReads;
        AskedTypes.push_back(type);
        return Serial;
    }
    uint32_t GetReading(EndpointType type) override {
        ++ReadingReads;
        AskedTypes.push_back(type);
        return Value;
    }

    // Does nothing instead of throwing, so releasing the connection does not count as an
    // unexpected request.
    void Dispose() override {}
    // From here on a call throws, so a model that makes an extra request fails the test instead of
    // getting an invented answer.
    OperatingMode GetOperatingMode(EndpointType, uint32_t) override { throw NotSupportedException(); }
    bool GetProfilingAbility() override { throw NotSupportedException(); }
    uint16_t GetProfileInterval() override { throw NotSupportedException(); }
    Vor::VorProfileReads GetProfileReads(int32_t, uint16_t, int32_t) override { throw NotSupportedException(); }
    Vor::VorProfileReads GetProfileReads(int32_t, uint16_t, int32_t, Services::IProgressReporter&) override {
        throw NotSupportedException();
    }
    uint16_t GetProfileReadsCount() override { throw NotSupportedException(); }
    uint8_t GetReadingRatioDenominator() override { throw NotSupportedException(); }
    uint8_t GetReadingRatioNumerator() override { throw NotSupportedException(); }
    uint32_t GetReadingRollover() override { throw NotSupportedException(); }
    void PauseRadio() override { throw NotSupportedException(); }
    void SetProfileInterval(uint16_t) override { throw NotSupportedException(); }
    void SetReading(uint32_t, EndpointType) override { throw NotSupportedException(); }
    void SetReadingRatioDenominator(uint8_t) override { throw NotSupportedException(); }
    void SetReadingRatioNumerator(uint8_t) override { throw NotSupportedException(); }
    void SetReadingRollover(uint32_t) override { throw NotSupportedException(); }
    void SetStatus(uint8_t) override { throw NotSupportedException(); }
    void StartRadio() override { throw NotSupportedException(); }
    void StartHighPower(int32_t) override { throw NotSupportedException(); }
    void StopRadio() override { throw NotSupportedException(); }
};

// Builds a data point with just the raw reading and, if given, the exponent. The default leaves
// the exponent unset, which is not the same as passing one.
DataPoint Read(uint32_t raw, std::optional<int32_t> exponent = std::nullopt) {
    DataPoint point;
    point.MeterReadingRaw = raw;
    point.ResolutionExponent = exponent;
    return point;
}

}  // namespace

TEST(VorEndpointModel, EachReadGoesToTheEndpointOnce) {
    auto coms = std::make_shared<CountingVorComs>();
    coms->Type = EndpointType::KPX;
    VorEndpointModel model(nullptr, coms);
    EXPECT_EQ(coms->StatusReads, 0);  // nothing at construction

    // The reading is asked for first, on a fresh model. The request needs the endpoint type, so
    // the model has to fetch the status on its own before it.
    EXPECT_EQ(model.Reading(), 4321u);
    EXPECT_EQ(model.Reading(), 4321u);
    EXPECT_EQ(model.SerialNumber(), 12345678u);
    EXPECT_EQ(model.SerialNumber(), 12345678u);
    EXPECT_EQ(model.Status().EndpointType, EndpointType::KPX);
    // Answered from the status already held, as the count of one below shows.
    EXPECT_TRUE(model.RequiresForceRead());
    EXPECT_EQ(coms->StatusReads, 1);
    EXPECT_EQ(coms->SerialReads, 1);
    EXPECT_EQ(coms->ReadingReads, 1);
    // Both requests carried KPX, the type from the status, and not the double's default QXN.
    EXPECT_EQ(coms->AskedTypes, (std::vector{EndpointType::KPX, EndpointType::KPX}));
}

TEST(VorEndpointModel, StatusIsCorrectedFromTheSerialNumber) {
    // An encoder endpoint raising no-usage and leak together reports an encoder error instead.
    auto coms = std::make_shared<CountingVorComs>();
    coms->Type = EndpointType::KPX;
    coms->StatusByte = 0xFF;
    VorEndpointModel model(nullptr, coms);
    // Nothing but Status is called: the correction, and the serial number it needs, are part of
    // that call.
    const auto& status = model.Status();
    // 0xFF sets every status bit, so no usage and leak are both raised. The error replaces the
    // leak flag and is not shown beside it.
    EXPECT_TRUE(status.EncoderError);
    EXPECT_FALSE(status.Leak);
    // The double's serial number, 12345678, is well below 90 million.
    EXPECT_FALSE(status.LowBattery);  // cleared outside the 90 million range
}

TEST(VorEndpointModel, TypePredicates) {
    using ET = EndpointType;
    // Each listed type is put to all four questions, so a type that wrongly answers yes is caught
    // as well as one that wrongly answers no.
    const ET all[] = {ET::YKT,
                      ET::Unknown,
                      ET::Gas,
                      ET::QXN,
                      ET::KPX,
                      ET::GasIntegral,
                      ET::XLCD,
                      ET::Permalog,
                      ET::GasRemote,
                      ET::MagMeter,
                      ET::ReedSwitch,
                      ET::Drissel,
                      ET::DualQXN,
                      ET::DualKPX,
                      ET::DualXLCD,
                      ET::DualPermalog,
                      ET::DualGasRemote,
                      ET::DualMagMeter,
                      ET::DualReedSwitch,
                      ET::DualDrissel,
                      ET::Repeater,
                      ET::RepeatedGas,
                      ET::RepeatedWater,
                      ET::RepeatedPermalog};
    auto in = [](ET t, std::initializer_list<ET> set) { return std::find(set.begin(), set.end(), t) != set.end(); };
    for (const auto type : all) {
        SCOPED_TRACE(static_cast<int>(type));
        // A new double and model for each type, because a model would go on answering from its
        // first status.
        auto coms = std::make_shared<CountingVorComs>();
        coms->Type = type;
        VorEndpointModel model(nullptr, coms);
        EXPECT_EQ(model.EndpointTypeIsQXN(), in(type, {ET::QXN, ET::DualQXN}));
        // RepeatedGas counts as gas, yet is missing from the editable types below.
        EXPECT_EQ(model.EndpointTypeIsGas(),
                  in(type, {ET::Gas, ET::GasIntegral, ET::GasRemote, ET::DualGasRemote, ET::RepeatedGas}));
        // No type is in both this set and the editable one. Some, such as ReedSwitch and Drissel,
        // are in neither.
        EXPECT_EQ(model.RequiresForceRead(), in(type, {ET::KPX, ET::DualKPX, ET::XLCD, ET::DualXLCD, ET::Permalog,
                                                       ET::DualPermalog, ET::MagMeter, ET::DualMagMeter}));
        EXPECT_EQ(model.CanEditReading(), in(type, {ET::QXN, ET::DualQXN, ET::GasIntegral, ET::GasRemote,
                                                    ET::DualGasRemote, ET::Gas, ET::YKT}));
        // The four questions share a single status read.
        EXPECT_EQ(coms->StatusReads, 1);
    }
}

TEST(ReadDeltaCalculator, NearestOfStraightAndRolledOver) {
    struct Case {
        // The number of dials sets the roll-over point at 10^dials. Missing or 0 means unknown,
        // and 10^9 is used.
        std::optional<int32_t> dials;
        uint32_t previous, current;
        // Given to both reads of a case. It scales the difference and the roll-over range alike:
        // at -1, 999'999'000 to 1000 is -99'999'800 straight, and adding 10^8 gives 200.
        std::optional<int32_t> exponent;
        // The candidate nearest to zero. For 999'999'990 to 5 the straight difference is
        // -999'999'985, and adding 10^9 gives 15. With six dials, 100 to 400'100 stays at 400'000,
        // because going backwards would be -600'000.
        double expected;
    } cases[] = {
        {std::nullopt, 999'999'990, 5, std::nullopt, 15},  // rolled over past 10^9
        {std::nullopt, 5, 20, std::nullopt, 15},
        {std::nullopt, 20, 5, std::nullopt, -15},
        {std::nullopt, 5, 999'999'990, std::nullopt, -15},  // read backwards across the roll-over
        {std::nullopt, 1000, 1250, -1, 25},
        {std::nullopt, 999'999'000, 1000, -1, 200},  // range scales with the resolution: 10^8
        // Six dials roll over at 10^6, not near 10^9.
        {6, 999'990, 5, std::nullopt, 15},
        {6, 5, 999'990, std::nullopt, -15},
        {6, 100, 400'100, std::nullopt, 400'000},
        {std::nullopt, 999'990, 5, std::nullopt, -999'985},  // unknown dials: 10^9
        {0, 999'990, 5, std::nullopt, -999'985},             // a count of 0 is not known either
        {8, 99'999'999, 0, std::nullopt, 1},
        // A tie between straight and rolled over goes to the roll-over, backwards first.
        {1, 0, 5, std::nullopt, -5},
    };
    for (const auto& c : cases) {
        ReadDeltaCalculator calculator(900, c.dials);
        // Scaling by a power such as 10^-1 is not exact in binary, so the comparison allows a
        // rounding difference.
        EXPECT_DOUBLE_EQ(calculator.CalculateDelta(Read(c.previous, c.exponent), Read(c.current, c.exponent)),
                         c.expected)
            << c.previous << " -> " << c.current;
    }
    EXPECT_EQ(ReadDeltaCalculator(std::nullopt, std::nullopt).MaxValue, 1e9);
    EXPECT_EQ(ReadDeltaCalculator(std::nullopt, 6).MaxValue, 1e6);
    // A point without a raw reading is refused; it does not count as a reading of 0.
    EXPECT_THROW(ReadDeltaCalculator(std::nullopt, 6).CalculateDelta(DataPoint(), Read(1)), ArgumentException);
    // On equal magnitude the earlier argument wins, so the argument order decides a tie. With one
    // dial, 0 to 5 is 5 straight and -5 backwards, and the result is -5.
    EXPECT_EQ(ReadDeltaCalculator::MinAbs(-3, 3), -3);
    EXPECT_EQ(ReadDeltaCalculator::MinAbs(4, -3, 3), -3);
}
