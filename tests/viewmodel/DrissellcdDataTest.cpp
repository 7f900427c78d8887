// The register snapshot: which blocks are read, in which order, and how it is written.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/Exceptions.hpp"
#include "core/io/LittleEndianStream.hpp"
#include "core/io/MemoryStream.hpp"
#include "viewmodel/response/DrissellcdData.hpp"
#include "viewmodel/response/ResponseKinds.hpp"

using namespace Varnok;
using namespace Varnok::Ostrel::ViewModel;
namespace LCD = Varnok::Communication::LCDRegister;

namespace {

// Records each block read; fails the read named in failOn.
class RecordingRegister : public LCD::ILCDRegisterCommunications {
public:
    // Block names in call order. A read that fails is listed as well, because Read adds the name
    // before it decides whether to throw.
    std::vector<std::string> reads;
    // Has to match one of the names passed to Read exactly; with any other text every read
    // succeeds.
    std::string failOn;

    void Dispose() override {}
    // Sets two members so that the JSON can show that values from the register arrive in the
    // snapshot: 7 stays 7, and 0x81 appears as 129.
    LCD::Model::AlarmConfiguration GetAlarmConfiguration() override {
        Read("AlarmConfiguration");
        LCD::Model::AlarmConfiguration alarms;
        alarms.LeakThreshold = 7;
        alarms.Alarms = 0x81;
        return alarms;
    }
    LCD::Model::ManufacturingInformation GetManufacturingInformation() override {
        // The comma operator runs Read first, so the block is recorded, and a chosen failure
        // thrown, before the default model is made.
        return Read("ManufacturingInformation"), LCD::Model::ManufacturingInformation();
    }
    LCD::Model::MeterConfiguration GetMeterConfiguration() override {
        Read("MeterConfiguration");
        // This model is built from a stream, so it gets 32 zero bytes to decode. The buffer must
        // stay at least as long as what the constructor reads.
        IO::LittleEndianStream empty(std::make_shared<IO::MemoryStream>(std::vector<std::uint8_t>(32), false));
        return LCD::Model::MeterConfiguration(empty);
    }
    LCD::Model::MeterReading GetMeterReading() override { return Read("MeterReading"), LCD::Model::MeterReading(); }
    LCD::Model::OutputDefinition GetOutputDefinition() override {
        return Read("OutputDefinition"), LCD::Model::OutputDefinition();
    }
    LCD::Model::MagneticTamperSet GetMagneticTamperSet() override {
        return Read("MagneticTamperSet"), LCD::Model::MagneticTamperSet();
    }
    LCD::Model::SensorLevels GetSensorLevel() override { return Read("SensorLevels"), LCD::Model::SensorLevels(); }

    // The setters are needed to make the class concrete. They do not touch reads, so a write would
    // leave no trace there.
    LCD::Model::ProgramResponse SetAlarmConfiguration(const LCD::Model::AlarmConfiguration&) override { return {}; }
    LCD::Model::ProgramResponse SetManufacturingInformation(const LCD::Model::ManufacturingInformation&) override {
        return {};
    }
    LCD::Model::ProgramResponse SetMeterConfiguration(const LCD::Model::MeterConfiguration&) override { return {}; }
    LCD::Model::ProgramResponse SetMeterReading(const LCD::Model::MeterReading&) override { return {}; }
    LCD::Model::ProgramResponse SetOutputDefinition(const LCD::Model::OutputDefinition&) override { return {}; }
    LCD::Model::ProgramResponse SetMagneticTamperSet(const LCD::Model::MagneticTamperSet&) override { return {}; }

private:
    void Read(const std::string& block) {
        reads.push_back(block);
        if (block == failOn) throw TimeoutException();
    }
};

TEST(DrissellcdDataTest, AlarmsOnlySnapshotReadsOneBlock) {
    RecordingRegister lcd;
    ReadResponse response;
    response.Drissellcd = std::make_shared<DrissellcdData>(lcd, DrissellcdData::OnlyAlarms);
    // Nothing has been called on the snapshot yet, so the reading must happen in its constructor.
    EXPECT_EQ(lcd.reads, std::vector<std::string>{"AlarmConfiguration"});
    // Blocks that were not read are written as null and keep their place in the object.
    EXPECT_EQ(
        response.ToJsonValue(JsonForm::Host())["Drissellcd"].dump(),
        R"({"AlarmConfiguration":{"ReverseFlowThreshold":0,"LeakThreshold":7,"NoUsageThreshold":0,"NoUsageTime":0,)"
        R"("TemperatureControl":0,"LowTemperatureSetPoint":0,"HighTemperatureSetPoint":0,"Alarms":129},)"
        R"("MagneticTamperSet":null,"ManufacturingInformation":null,"MeterConfiguration":null,"MeterReading":null,)"
        R"("OutputDefinition":null,"SensorLevels":null})");
}

TEST(DrissellcdDataTest, FullSnapshotReadsEveryBlockInOrder) {
    RecordingRegister lcd;
    // Leaving out the second argument asks for all blocks.
    const DrissellcdData data(lcd);
    EXPECT_EQ(lcd.reads,
              (std::vector<std::string>{"AlarmConfiguration", "MagneticTamperSet", "ManufacturingInformation",
                                        "MeterConfiguration", "MeterReading", "OutputDefinition", "SensorLevels"}));
    const auto json = data.ToJson(JsonForm::Host());
    // An empty object means the block was read but shows no members, unlike the null of an unread
    // block.
    EXPECT_EQ(json["SensorLevels"].dump(), "{}");
    // items() refers to the object it is called on, so the JSON is kept in a named variable for
    // the loop.
    for (const auto& [block, value] : json.items()) EXPECT_FALSE(value.is_null()) << block;
}

TEST(DrissellcdDataTest, AFailingReadReachesTheCaller) {
    RecordingRegister lcd;
    lcd.failOn = "MeterReading";
    EXPECT_THROW(DrissellcdData data(lcd), TimeoutException);
    EXPECT_EQ(lcd.reads.back(), "MeterReading");
    // MeterReading is fifth of the seven blocks: four succeed, the fifth throws, and the last two
    // are not requested.
    EXPECT_EQ(lcd.reads.size(), 5u);
}

}  // namespace
