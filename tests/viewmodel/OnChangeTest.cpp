// The on-change rules as the front end reads them: whole JSON texts, member order included.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "viewmodel/view/OnChange.hpp"

using namespace Varnok::Ostrel::ViewModel;
using Varnok::Pelagon::Model::MeterSize;

namespace {

// Compares the rule lists the builders return with their complete JSON text, and checks that no
// two calls share data. This helper turns a list into ordered JSON, so the order of members within
// a rule counts as well as the order of the rules.
std::string Text(const std::vector<OnChangeRule>& rules) { return nlohmann::ordered_json(rules).dump(); }

// Has no comma at either end, so each expected text adds its own. The ${label} marks stay in the
// output as plain text.
constexpr const char* OutOfRange = R"("TargetOutOfRangeError":"The previous value for ${label} is no longer valid.  )"
                                   R"(Please select a new value for ${label}.")";

TEST(OnChange, VolumeUnitsNameTheFourLookupsWithTheMeterSizeSecond) {
    EXPECT_EQ(Text(OnChange::VolumeUnits(4)),
              std::string(R"([{"Api":"ProgrammingModule.getBillingUnitsValues","Parameters":{"MeterSize":4},)"
                          R"("ValueProperty":"UnitOfMeasure","Target":"0030-0C",)") +
                  OutOfRange +
                  R"(},{"Api":"ProgrammingModule.getMeter420Properties","Parameters":{"MeterSize":4},)"
                  R"("ValueProperty":"UnitOfMeasure","Target":"0C88"},)"
                  R"({"Api":"ProgrammingModule.getMeterPulsesProperties","Parameters":{"MeterSize":4},)"
                  R"("ValueProperty":"UnitOfMeasure","Target":"0045-05"},)"
                  R"({"Api":"ProgrammingModule.getMeterPulseWidthProperties","Parameters":{"MeterSize":4},)"
                  R"("ValueProperty":"UnitOfMeasure","Target":"0045-03","AdditionalItems":["0045-05"]}])");
}

// The enumeration member is written as its number, here 4, the same form VolumeUnits takes
// directly.
TEST(OnChange, NumberOfPulsesAsksForThePulseWidthMaximumWithTheUnitOfMeasure) {
    EXPECT_EQ(Text(OnChange::NumberOfPulses(MeterSize::s5_8_or_5_8x3_4_or_15mm)),
              std::string(R"([{"Api":"ProgrammingModule.getMeterPulseWidthMax","Parameters":{"MeterSize":4},)"
                          R"("ValueProperty":"NumberOfPulses","Target":"0045-03",)") +
                  OutOfRange + R"(,"AdditionalItems":["0030-07"]}])");
    // The size is the enumeration's number, for sizes past the first byte too.
    EXPECT_EQ(OnChange::NumberOfPulses(MeterSize::Unknown)[0].at("Parameters").dump(), R"({"MeterSize":255})");
    // Index 3 is the last of the four rules. The negative size comes out unchanged, so the builder
    // neither checks nor clamps it.
    EXPECT_EQ(OnChange::VolumeUnits(-1)[3].at("Parameters").dump(), R"({"MeterSize":-1})");
}

TEST(OnChange, ScreenKeepsOneScreenOnAndEachCallIsANewList) {
    auto first = OnChange::Screen();
    EXPECT_EQ(Text(first),
              R"([{"Validation":"groupEnabledRequired","TargetProperty":"Enabled",)"
              R"("DefaultMessage":"All screens have been removed. Rate of Flow will be enabled by default.",)"
              R"("DefaultSkipMessage":"All Segments OFF cannot be the only enabled screen. )"
              R"(Rate of Flow will be enabled by default."}])");
    // Changes both the content and the length of the first list; the next call must still give one
    // rule with its first value.
    first[0]["Validation"] = "changed";
    first.emplace_back();
    const auto second = OnChange::Screen();
    ASSERT_EQ(second.size(), 1u);
    EXPECT_EQ(second[0].at("Validation"), "groupEnabledRequired");

    // The nested members are new per call as well.
    auto pulses = OnChange::NumberOfPulses(MeterSize::s3_4_or_20mm);
    // Writes into the nested array and object, which a shallow copy of the rule would share. The
    // second call must still show one item and size 5, not the 0 written here.
    pulses[0]["AdditionalItems"].push_back("x");
    pulses[0]["Parameters"]["MeterSize"] = 0;
    const auto again = OnChange::NumberOfPulses(MeterSize::s3_4_or_20mm);
    EXPECT_EQ(again[0].at("AdditionalItems").dump(), R"(["0030-07"])");
    EXPECT_EQ(again[0].at("Parameters").dump(), R"({"MeterSize":5})");
}

}  // namespace
