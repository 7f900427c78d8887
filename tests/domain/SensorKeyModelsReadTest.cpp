// The temperature channel's displayed parameter, and one read of the
// simulated sensor meter through the mapper framework into the lock,
// meter-id, temperature, pressure, threshold and process-variable models.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "domain/RecordingReadResponse.hpp"
#include "domain/mapping/PelagonParameterMapper.hpp"
#include "domain/models/TemperatureChannelParameterFactory.hpp"
#include "platform/model/QuorinProcessVariablesModel.hpp"
#include "platform/model/SecurityLockModels.hpp"
#include "platform/model/TemperaturePressureModels.hpp"
#include "platform/model/ThresholdModels.hpp"
#include "platform/protocol/SerialPacketSession.hpp"
#include "sim/platform/KeyModelPackets.hpp"
#include "sim/platform/SensorKeyHandlers.hpp"
#include "sim/platform/SimulatedPelagonDevice.hpp"
#include "support/core/ManualClock.hpp"
#include "support/core/RecordingLog.hpp"
#include "transport/CrossOverRawCommunications.hpp"

using namespace Varnok;
using namespace Varnok::Pelagon;
using namespace Varnok::Ostrel::Mapping;
using Varnok::Ostrel::Model::DeviceParameter;
using Varnok::Ostrel::Model::SingleDeviceParameter;
using Varnok::Ostrel::Models::TemperatureChannelParameterFactory;
namespace PM = Varnok::Pelagon::Model;
using Bytes = std::vector<uint8_t>;

TEST(TemperatureChannelParameterFactory, ResponseParameterTable) {
    // Each row holds the raw value of one channel and the parameter expected from it. In the first
    // row the bytes 00 00 AC 41 are the float 21.5, low byte first. The fifth row differs in those
    // four bytes alone, which make a NaN, and yields no parameter. The sixth lacks the three
    // leading bytes of the first row and yields none either.
    const struct {
        Bytes value;
        const char* name;  // null: no parameter
        const char* text;
    } cases[] = {
        {{0x01, 0x01, 0x00, 0x02, 0x04, 0x00, 0x00, 0xAC, 0x41, 0x07, 0x02, 0x00, 0x00},
         "Kavlo.Parameter.Fluid-Temperature",
         "21.5 °C"},
        {{0x01, 0x01, 0x01, 0x02, 0x04, 0x00, 0x00, 0xAC, 0x41, 0x07, 0x02, 0x01, 0x00},
         "Kavlo.Parameter.Ambient-Temperature",
         "21.5 °F"},
        {{0x01, 0x01, 0x07, 0x02, 0x04, 0x66, 0x66, 0x26, 0xC1, 0x07, 0x02, 0x02, 0x00},
         "Kavlo.Parameter.Ambient-Temperature",
         "-10.4 °K"},
        // A unit without an abbreviation leaves the unit out.
        {{0x01, 0x01, 0x00, 0x02, 0x04, 0x00, 0x00, 0xAC, 0x41, 0x07, 0x02, 0x07, 0x00},
         "Kavlo.Parameter.Fluid-Temperature",
         "21.5 "},
        {{0x01, 0x01, 0x00, 0x02, 0x04, 0x00, 0x00, 0xC0, 0x7F, 0x07, 0x02, 0x00, 0x00}, nullptr, nullptr},
        {{0x02, 0x04, 0x00, 0x00, 0xAC, 0x41, 0x07, 0x02, 0x00, 0x00}, nullptr, nullptr},
        {{0x01, 0x01, 0x00, 0x03, 0x08, 0, 0, 0, 0, 0, 0, 0x35, 0x40}, nullptr, nullptr},
    };
    for (const auto& c : cases) {
        // Adds the row's bytes to a failure message, since the checks below are the same for each
        // row.
        SCOPED_TRACE(testing::PrintToString(c.value));
        const PM::TemperatureChannelModel channel(Testing::ReceivedParameter(0x38, c.value));
        const auto parameter = TemperatureChannelParameterFactory::ResponseParameter(channel);
        if (c.name == nullptr) {
            EXPECT_FALSE(parameter);
            // A row without a name has no text either, so the comparisons below must be skipped.
            continue;
        }
        // Stops here on null, because the following checks dereference the parameter.
        ASSERT_TRUE(parameter);
        EXPECT_EQ(parameter->Name, c.name);
        EXPECT_EQ(parameter->Value, c.text);
        EXPECT_EQ(parameter->Group, "Kavlo");
        // 200 is the number of the Kavlo group, so both the group's text and its order have to be
        // set by the factory.
        EXPECT_EQ(parameter->OrderGroup, 200);
        EXPECT_EQ(parameter->ValueType, "string");
    }
}

namespace {

using TestResponse = Varnok::Testing::RecordingReadResponse;

template <class M>
struct SaveModel : IPelagonParameterMapper {
    void Map(const ParameterPtr& parameter, IReadResponse& response) override {
        // Clearing the key first means that a repeated parameter replaces the earlier model, and
        // the last one wins. The key comes from M and not from the parameter, so the mapper has to
        // be registered under M's own key for the two to agree.
        response.RemoveValues(M::Key);
        response.AddValue(std::make_shared<M>(parameter));
    }
};

// Every parameter of the key into one collecting model, saved once.
template <class M>
struct CollectChannels : IPelagonParameterMapper {
    void Map(const ParameterPtr& parameter, IReadResponse& response) override {
        // The first parameter of the key finds no model and files a new one; later ones find it
        // and add to it. Two temperature parameters thus end as one model with two channels, where
        // SaveModel would keep just the second.
        auto model = response.GetValue<M>(M::Key);
        if (!model) {
            model = std::make_shared<M>();
            // Clears whatever is filed under the key when no model of type M was found there, so
            // the new one stands alone.
            response.RemoveValues(M::Key);
            response.AddValue(model);
        }
        // The response holds a pointer to this same model, so a channel added after filing is
        // still seen there.
        model->AddChannel(parameter);
    }
};

// Host side and simulated meter joined in memory. The session takes host, log and clock when it is
// constructed, so these are declared before it.
struct Session {
    Testing::ManualClock clock;
    std::shared_ptr<Testing::RecordingLog> log = std::make_shared<Testing::RecordingLog>();
    std::shared_ptr<Communication::CrossOverRawCommunications> host =
        std::make_shared<Communication::CrossOverRawCommunications>();
    Testing::SimulatedPelagonDevice device;
    SerialPacketSession session{host, log, clock};

    Session() {
        // The device takes the far side of the host link, and its handlers are in place before a
        // test can send.
        device.AttachTo(host->CrossCommunications());
        Testing::AddSensorKeyHandlers(device);
    }
    // Sends one request and takes one packet in return. The result can be null, which is why
    // callers assert on it before reading the reply.
    std::shared_ptr<PelagonPacket> Exchange(const PelagonPacketBuilder& request) {
        session.Send(request);
        return session.Receive();
    }
};

}  // namespace

TEST(SensorKeyModels, ReadTheSimulatedSensorMeterThroughTheMapper) {
    Session s;
    PelagonParameterMapper mapper;
    mapper.AddMapper(PelagonExtendedKey::SecurityLockedKeys, std::make_shared<SaveModel<PM::SecurityLockedKeysModel>>())
        .AddMapper(PelagonExtendedKey::SecurityLockedTables,
                   std::make_shared<SaveModel<PM::SecurityLockedTablesModel>>())
        .AddMapper(PelagonExtendedKey::MeterIdTable, std::make_shared<SaveModel<PM::MeterIdTableModel>>())
        .AddMapper(PelagonCoreKey::Temperature, std::make_shared<CollectChannels<PM::TemperatureModel>>())
        .AddMapper(PelagonCoreKey::Pressure, std::make_shared<CollectChannels<PM::PressureModel>>())
        .AddMapper(PelagonCoreKey::LowPressureAlarmLimit, std::make_shared<SaveModel<PM::PressureThresholdLowModel>>())
        .AddMapper(PelagonCoreKey::HighPressureAlarmLimit,
                   std::make_shared<SaveModel<PM::PressureThresholdHighModel>>())
        .AddMapper(PM::PelagonLocalKey::QuorinProcessVariables,
                   std::make_shared<SaveModel<PM::QuorinProcessVariablesModel>>())
        .AddFinalizer([](IReadResponse& response) {
            // The finalizer works on the collected model, not on single parameters, so it sees
            // both channels at once. Without a temperature model it adds nothing.
            const auto temperature = response.GetValue<PM::TemperatureModel>(PelagonCoreKey::Temperature);
            if (!temperature) return;
            for (const auto& channel : temperature->Channels())
                response.Parameters().Add(TemperatureChannelParameterFactory::ResponseParameter(*channel));
        });

    // The request made by BuildRequest is a temporary that lives until this whole statement ends,
    // long enough for Exchange to use it by reference.
    const auto reply = s.Exchange(*mapper.BuildRequest());
    ASSERT_TRUE(reply);
    TestResponse response;
    mapper.Map(reply->Parameters, response);

    const auto keys = response.Saved<PM::SecurityLockedKeysModel>();
    ASSERT_TRUE(keys);
    EXPECT_EQ(keys->LockedKeys, (std::vector<uint16_t>{0x0043, 0x1A05}));
    EXPECT_TRUE(keys->AreAlarmsLocked());
    EXPECT_EQ(response.Saved<PM::SecurityLockedTablesModel>()->AreScreensLocked(), true);
    const auto ids = response.Saved<PM::MeterIdTableModel>();
    // The serial number keeps its padding: eight digits and eight zero bytes make 16. The explicit
    // length is needed because a string built from the literal alone would stop at the first zero
    // byte.
    EXPECT_EQ(ids->SerialNumber(), std::string("22223333\0\0\0\0\0\0\0\0", 16));
    EXPECT_EQ(ids->DialCount(), 8);

    const auto temperature = response.Saved<PM::TemperatureModel>();
    ASSERT_EQ(temperature->Channels().size(), 2u);
    // The ambient value is picked from the collected channels; it is the one shown second in the
    // list at the end of this test.
    EXPECT_EQ(temperature->AmbientTemperature()->ValueFloat, 18.4f);
    const auto pressure = response.Saved<PM::PressureModel>();
    ASSERT_EQ(pressure->Channels().size(), 1u);
    EXPECT_EQ(pressure->Channels()[0]->ValueFloat32, 4.5f);
    EXPECT_EQ(pressure->Channels()[0]->UnitName(), "Bar");
    const auto low = response.Saved<PM::PressureThresholdLowModel>();
    EXPECT_EQ(low->Unit, 1);
    // Unit 1 is psi, so the limits stay as the meter sent them: 14.5 psi is about 1 bar and 145
    // psi about 10 bar.
    EXPECT_EQ(low->Value, 14.5);
    EXPECT_EQ(response.Saved<PM::PressureThresholdHighModel>()->Value, 145.0);
    const auto quorin = response.Saved<PM::QuorinProcessVariablesModel>();
    EXPECT_TRUE(quorin->IsMid());
    EXPECT_EQ(quorin->LegallyRelevantRuntimeEventCounter, 3u);

    std::vector<std::string> shown;
    // The cast is not checked at run time. It relies on the parameters here being single-valued
    // with name and value set, as those from the temperature factory are.
    for (const auto& p : response.parameters)
        shown.push_back(*p->Name + "=" + *static_cast<const SingleDeviceParameter&>(*p).Value);
    // The parameters follow the order of the channels in the model, fluid before ambient.
    EXPECT_EQ(shown, (std::vector<std::string>{"Kavlo.Parameter.Fluid-Temperature=21.5 °C",
                                               "Kavlo.Parameter.Ambient-Temperature=18.4 °C"}));
}

// A threshold entered in psi is programmed in bar and reads back so.
TEST(SensorKeyModels, ProgramAThresholdAndReadItBack) {
    Session s;
    // The lambda is called on the spot to build the read request, and the builder it returns lives
    // until Exchange is done.
    const auto before = s.Exchange(*[] {
        auto b = std::make_unique<PelagonPacketBuilder>();
        PM::PressureThresholdHighModel().AppendReadBuilder(*b);
        return b;
    }());
    ASSERT_TRUE(before);
    PM::PressureThresholdHighModel threshold(PM::PelagonData::FindParameter(before.get(), 0xA5));
    // The value entered next is meant as psi, so the test stops if the meter reports its limit in
    // another unit.
    ASSERT_EQ(threshold.Unit, 1);
    threshold.Value = 72.518868865;  // 5 bar

    PelagonPacketBuilder program;
    // Takes the place of AppendReadBuilder for writing. The result has to be true, or the program
    // request would lack the threshold.
    ASSERT_TRUE(threshold.AppendProgramBuilder(program));
    const auto acknowledged = s.Exchange(program);
    ASSERT_TRUE(acknowledged);
    // The reply to a program request carries an acknowledgement for the key, and status 0 is the
    // one expected for an accepted value.
    EXPECT_EQ(acknowledged->Parameters.GetKeyAcknowledge(0xA5)->Status, 0);

    PelagonPacketBuilder read;
    PM::PressureThresholdHighModel().AppendReadBuilder(read);
    // The reply packet is a temporary that stays alive until the model has been constructed from
    // its parameter.
    const PM::PressureThresholdHighModel after(PM::PelagonData::FindParameter(s.Exchange(read).get(), 0xA5));
    // The unit went from 1 to 0 although the test never set it, so the conversion to bar happens
    // while programming: 72.518868865 psi / 14.503773773 = 5.
    EXPECT_EQ(after.Unit, 0);
    // Compared with a tolerance, since the conversion is done in floating point and need not give
    // exactly 5.
    EXPECT_NEAR(*after.Value, 5.0, 1e-6);
}
