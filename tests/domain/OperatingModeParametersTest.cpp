// The displayed parameters of the operating-mode and calendar-time models.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "domain/models/CalendarTimeParameters.hpp"
#include "domain/models/NetworkCarrierInformationParameters.hpp"
#include "domain/models/OperatingModeParameters.hpp"
#include "sim/platform/KeyModelPackets.hpp"

using namespace Varnok;
using namespace Varnok::Ostrel::Models;
namespace PM = Varnok::Pelagon::Model;
using Testing::ReceivedParameter;

TEST(OperatingModeParameters, EndpointAndMeterParameters) {
    // One model feeds both functions. The mode text is the same, but the endpoint parameter goes
    // to group order 1100 and the meter parameter to 200.
    const PM::OperatingModeModel paused(ReceivedParameter(0x17, {2, 0}));
    EXPECT_EQ(EndpointOperatingModeParameter(paused)->ToJson().dump(),
              R"({"Name":"Endpoint.Parameter.Operating-Mode","Group":"Endpoint","OrderName":0,"OrderGroup":1100,)"
              R"("ValueType":"string","Tags":null,"Permission":null,"Value":"Paused","Units":null})");
    EXPECT_EQ(MeterOperatingModeParameter(paused)->ToJson().dump(),
              R"({"Name":"Kavlo.Parameter.Operating-Mode","Group":"Kavlo","OrderName":0,"OrderGroup":200,)"
              R"("ValueType":"string","Tags":null,"Permission":null,"Value":"Paused","Units":null})");

    // For a mode outside the known ones the two functions disagree on purpose of display: the
    // endpoint shows "Undefined" and the meter "Unknown", so their fallback texts cannot be
    // merged.
    const PM::OperatingModeModel undefined(ReceivedParameter(0x17, {0xFF, 0xFF}));
    EXPECT_EQ(EndpointOperatingModeParameter(undefined)->Value, "Undefined");
    EXPECT_EQ(MeterOperatingModeParameter(undefined)->Value, "Unknown");

    // A model without a value yields no parameter at all, which callers must allow for before
    // dereferencing the result.
    const PM::OperatingModeModel none;
    EXPECT_FALSE(EndpointOperatingModeParameter(none));
    EXPECT_FALSE(MeterOperatingModeParameter(none));
}

TEST(CalendarTimeParameters, CurrentDeviceTime) {
    // Four zero bytes are a real time, the start of the count at 2000-01-01 UTC. They must not be
    // treated as a missing value, which is the default-constructed model checked below.
    const PM::CalendarTimeModel epoch(ReceivedParameter(0x1C, {0, 0, 0, 0}));
    EXPECT_EQ(EndpointCalendarTimeParameter(epoch)->ToJson().dump(),
              R"({"Name":"Endpoint.Parameter.Current-Device-Time","Group":"Endpoint","OrderName":0,"OrderGroup":1100,)"
              R"("ValueType":"date-time","Tags":null,"Permission":null,"Value":"2000-01-01T00:00:00.0000000Z",)"
              R"("Units":null})");
    EXPECT_FALSE(EndpointCalendarTimeParameter(PM::CalendarTimeModel()));
}

TEST(NetworkCarrierInformationParameters, Technology) {
    // An unset technology gives no parameter, but a raw 0 is a value and is shown as "Unknown". A
    // test for zero in place of a test for presence would lose that line.
    PM::NetworkCarrierInformationModel model;
    EXPECT_FALSE(ParametersOf(model).Technology());
    model.TechnologyRaw = 0;
    EXPECT_EQ(ParametersOf(model).Technology()->Value, "Unknown");
    // Unlike the operating mode and the clock, this parameter carries a tag and a permission, so
    // the whole JSON is compared.
    model.TechnologyRaw = 9;
    EXPECT_EQ(
        ParametersOf(model).Technology()->ToJson().dump(),
        R"({"Name":"Endpoint.Parameters.Network-Carrier-Technology","Group":"Endpoint","OrderName":0,)"
        R"("OrderGroup":1100,"ValueType":"string","Tags":"KVAL","Permission":"KVAL:OST:TeskarEndpoint:Parameters",)"
        R"("Value":"LTE Nb-IoT","Units":null})");
}
