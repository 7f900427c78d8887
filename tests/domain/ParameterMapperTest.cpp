// The mapper framework: request building, the mapping rules, and a read of the
// simulated newer-platform device mapped into models and displayed parameters.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "domain/RecordingReadResponse.hpp"
#include "domain/mapping/Mapper.hpp"
#include "domain/mapping/PelagonParameterMapper.hpp"
#include "platform/model/FlowRateModel.hpp"
#include "platform/model/FlowTotalizerModel.hpp"
#include "platform/model/MeterAttributesModel.hpp"
#include "platform/protocol/PelagonSubKeys.hpp"
#include "platform/protocol/SerialPacketSession.hpp"
#include "sim/platform/KeyModelPackets.hpp"
#include "sim/platform/MeterKeyHandlers.hpp"
#include "sim/platform/SimulatedPelagonDevice.hpp"
#include "support/core/ManualClock.hpp"
#include "support/core/RecordingLog.hpp"
#include "transport/CrossOverRawCommunications.hpp"

using namespace Varnok;
using namespace Varnok::Pelagon;
using namespace Varnok::Ostrel::Mapping;
using Varnok::Ostrel::Model::GroupAndOrder;
using Varnok::Ostrel::Model::SingleDeviceParameter;
namespace PM = Varnok::Pelagon::Model;

namespace {

using TestResponse = Varnok::Testing::RecordingReadResponse;

// Stands in for the response in the framework tests. Callbacks append to one list, so a single
// comparison checks both what ran and in which order.
struct Trace {
    std::vector<std::string> events;
};

std::function<uint32_t(IO::StreamBase&)> U32 = [](IO::StreamBase& s) { return s.ReadUInt32(); };

// The name is captured by value because the returned callback is called long after this function's
// argument is gone.
std::function<void(Trace&, uint32_t)> Record(std::string name) {
    return [name](Trace& t, uint32_t v) { t.events.push_back(name + " " + std::to_string(v)); };
}

// Repeated keys are kept, which lets the tests see that a key registered twice is also requested
// twice.
std::vector<uint16_t> Keys(const PelagonParameterList& parameters) {
    std::vector<uint16_t> keys;
    for (const auto& p : parameters) keys.push_back(p->KeyValue);
    return keys;
}

// Turns the builder's bytes back into a packet, so the checks are made on what a receiver would
// decode and not on the builder's own state.
PelagonPacket Built(const PelagonPacketBuilder& builder) {
    return PelagonPacket(PelagonFramingPacket::Create(builder.Build()));
}

// A finalizer that is also a per-key mapper: it joins the finalizers where registered.
struct CountingMapper : IParameterMapper<Trace>, IFinalizer<Trace> {
    void Map(const ParameterPtr&, Trace& t) override { t.events.push_back("counted"); }
    void Finalize(Trace& t) override { t.events.push_back("count final"); }
};

}  // namespace

TEST(Mapper, RequestListsKeysThenTableThenKeyWithCrc32) {
    Mapper<Trace> mapper;
    // The table is registered between two plain keys to show that it keeps its place in the
    // request. Its five numbers travel as one byte each in the value of key 0x0E01.
    mapper.AddParameter<uint32_t>(PelagonCoreKey::ProductCode, U32, Record("a"))
        .AddTable(3, 0, 1, 2, 4, std::make_shared<CountingMapper>())
        .AddParameter<uint32_t>(PelagonCoreKey::DeviceID, U32, Record("b"));
    const auto request = mapper.BuildRequest();
    EXPECT_EQ(request->Integrity->Identifier(), 0x2000);
    EXPECT_EQ(request->Integrity->Size(), 4);

    const auto packet = Built(*request);
    ASSERT_EQ(Keys(packet.Parameters), (std::vector<uint16_t>{0x0004, 0x0E01, 0x0005}));
    const auto& table = *packet.Parameters.at(1);
    ASSERT_EQ(table.Length, 5);
    // Rewinding first makes the read start at the first byte, wherever decoding left the stream.
    table.Data->SeekToBeginning();
    EXPECT_EQ(table.Data->Read(5), (std::vector<uint8_t>{3, 0, 1, 2, 4}));
    // A plain key is requested with an empty value; the table entry is the one that needs data.
    EXPECT_EQ(packet.Parameters.at(0)->Length, 0);

    // The table's reply key is the one mapped.
    Trace trace;
    // The builder made by the lambda is a temporary that lives until the end of the whole
    // statement, so it is still valid while the packet is built and mapped. The two plain keys are
    // absent from this reply, so their callbacks leave no events.
    mapper.Map(Built(*[] {
                   auto b = std::make_unique<PelagonPacketBuilder>();
                   b->Parameters.Add(PelagonExtendedKey::TableReadResponse, uint8_t{1});
                   return b;
               }()),
               trace);
    EXPECT_EQ(trace.events, (std::vector<std::string>{"counted", "count final"}));
}

TEST(Mapper, MappingRules) {
    Mapper<Trace> mapper;
    // ProductCode is registered twice with different callbacks, and the finalizers are mixed in
    // among the keys, to show which registration wins and in what order finalizers run.
    mapper.AddParameter<uint32_t>(PelagonCoreKey::ProductCode, U32, Record("first"))
        .AddFinalizer([](Trace& t) { t.events.push_back("final 1"); })
        .AddMapper(PelagonCoreKey::FlowRate, std::make_shared<CountingMapper>())
        .AddParameter<uint32_t>(PelagonCoreKey::ProductCode, U32, Record("second"))
        .AddModel<uint32_t>(
            PelagonCoreKey::DeviceID, [](const ParameterPtr& p) { return uint32_t{p->Length}; }, Record("model"));
    // Both registrations of 0x04 are requested, even though just the later one maps the reply. The
    // plain finalizer adds no key.
    EXPECT_EQ(Keys(Built(*mapper.BuildRequest()).Parameters), (std::vector<uint16_t>{0x04, 0x31, 0x04, 0x05}));

    // The reply holds a repeated key, a key nobody registered, an empty DeviceID and a two-byte
    // DeviceID.
    const auto reply = Testing::ReceivedPacket([](PelagonPacketBuilder& b) {
        b.Parameters.Add(PelagonCoreKey::ProductCode, uint32_t{7})
            .Add(PelagonCoreKey::MeterAttributes, uint32_t{1})
            .Add(PelagonCoreKey::ProductCode, uint32_t{8})
            .Add(PelagonCoreKey::DeviceID)
            .Add(PelagonCoreKey::DeviceID, uint16_t{1});
    });
    Trace trace;
    mapper.Map(reply->Parameters, trace);
    // Both ProductCode values go to the second callback. MeterAttributes is ignored, and the empty
    // DeviceID is skipped, so the model callback sees just the length 2. FlowRate never arrives,
    // hence no "counted", yet its mapper still finalizes, after "final 1" because it was
    // registered later.
    EXPECT_EQ(trace.events, (std::vector<std::string>{"second 7", "second 8", "model 2", "final 1", "count final"}));

    Trace empty;
    // Finalizers run even when there is nothing to map, so they cannot assume that a value was
    // saved. A null list is a different case and throws.
    mapper.Map(PelagonParameterList(), empty);
    EXPECT_EQ(empty.events, (std::vector<std::string>{"final 1", "count final"}));
    EXPECT_THROW(mapper.Map(static_cast<const PelagonParameterList*>(nullptr), empty), ArgumentNullException);
}

TEST(Mapper, NestedFinalizersRunInsideTheOuterPass) {
    using TS = FlowTotalizerSubKey;
    Mapper<Trace> mapper;
    // The sub-mapper handles the sub-keys inside one parameter and has finalizers of its own.
    // These run when that parameter has been worked through, before the outer finalizers.
    // ChannelID has no mapper here and is passed over.
    mapper.AddSubMapper(PelagonCoreKey::FlowTotalizer, [](Mapper<Trace>& sub) {
        sub.AddParameter<uint32_t>(TS::ValueInteger32, U32, Record("value")).AddFinalizer([](Trace& t) {
            t.events.push_back("inner final");
        });
    });
    mapper.AddFinalizer([](Trace& t) { t.events.push_back("outer final"); });
    const auto reply = Testing::ReceivedPacket([](PelagonPacketBuilder& b) {
        b.Parameters.AddSubKey(0x30, [](PelagonSubKeyValueBuilder& s) {
            s.Add(TS::ChannelID, uint8_t{0});
            s.Add(TS::ValueInteger32, uint32_t{42});
        });
    });
    Trace trace;
    mapper.Map(*reply, trace);
    EXPECT_EQ(trace.events, (std::vector<std::string>{"value 42", "inner final", "outer final"}));
}

TEST(PelagonParameterMapper, SimpleParametersAndZeroLengthValues) {
    PelagonParameterMapper mapper;
    mapper.AddParameter(
        PelagonCoreKey::DeviceID, GroupAndOrder::Endpoint, "Serial Number",
        [](IO::StreamBase& s) { return std::to_string(s.ReadUInt32()); }, "number");
    // The empty value in the middle must produce no line; handing it to the reader would ask for
    // four bytes that are not there. Three parameters go in and two come out, and the second value
    // is added without replacing the first.
    const auto reply = Testing::ReceivedPacket([](PelagonPacketBuilder& b) {
        b.Parameters.Add(PelagonCoreKey::DeviceID, uint32_t{1234})
            .Add(PelagonCoreKey::DeviceID)
            .Add(PelagonCoreKey::DeviceID, uint32_t{99});
    });
    TestResponse response;
    mapper.Map(reply->Parameters, response);
    // This has to stop the test on a mismatch, since the first parameter is dereferenced next.
    ASSERT_EQ(response.Values(), (std::vector<std::string>{"Serial Number=1234", "Serial Number=99"}));
    const auto& first = *response.parameters.front();
    EXPECT_EQ(first.Group, "Endpoint");
    EXPECT_EQ(first.OrderGroup, 1100);
    EXPECT_EQ(first.ValueType, "number");
    EXPECT_EQ(first.OrderName, 0);
}

namespace {

// Saves the model decoded from each parameter of its key.
template <class M>
struct SaveModel : IPelagonParameterMapper {
    void Map(const ParameterPtr& parameter, IReadResponse& response) override {
        // Removing the earlier model first is what reduces the meter's several totalizers to the
        // last one in the reply.
        response.RemoveValues(M::Key);
        response.AddValue(std::make_shared<M>(parameter));
    }
};

}  // namespace

TEST(PelagonParameterMapper, ReadsTheSimulatedMeterIntoModels) {
    Testing::ManualClock clock;
    auto log = std::make_shared<Testing::RecordingLog>();
    auto host = std::make_shared<Communication::CrossOverRawCommunications>();
    Testing::SimulatedPelagonDevice device;
    // The link and the meter handlers have to be in place before the request is sent, since the
    // device answers from them.
    device.AttachTo(host->CrossCommunications());
    Testing::AddMeterKeyHandlers(device);
    SerialPacketSession session(host, log, clock);

    PelagonParameterMapper mapper;
    mapper.AddMapper(PelagonCoreKey::FlowTotalizer, std::make_shared<SaveModel<PM::FlowTotalizerModel>>())
        .AddMapper(PelagonCoreKey::FlowRate, std::make_shared<SaveModel<PM::FlowRateModel>>())
        .AddMapper(PelagonCoreKey::MeterAttributes, std::make_shared<SaveModel<PM::MeterAttributesModel>>())
        .AddParameter(
            PelagonCoreKey::CurrentMeterReading, GroupAndOrder::Register, "Reading",
            [](IO::StreamBase& s) { return std::to_string(s.ReadUInt32()); }, "number");
    // Counts the passes: with four keys registered, the finalizer must still run once per Map and
    // not once per parameter.
    int finalized = 0;
    mapper.AddFinalizer([&](IReadResponse&) { ++finalized; });

    session.Send(*mapper.BuildRequest());
    const auto reply = session.Receive();
    ASSERT_TRUE(reply);
    ASSERT_EQ(device.Requests().size(), 1u);
    // One request carries all four keys in registration order, which is why 0x0C comes last.
    EXPECT_EQ(Keys(device.Requests().front()->Parameters), (std::vector<uint16_t>{0x30, 0x31, 0x3C, 0x0C}));

    TestResponse response;
    mapper.Map(reply->Parameters, response);
    EXPECT_EQ(finalized, 1);
    // The second totalizer (the net channel) replaced the first.
    const auto totalizer = response.Saved<PM::FlowTotalizerModel>();
    ASSERT_TRUE(totalizer);
    EXPECT_EQ(totalizer->ChannelID, 2);
    EXPECT_EQ(totalizer->Value, 12000.0);
    EXPECT_EQ(totalizer->Unit, PM::VolumeUnit::USGallons);
    EXPECT_EQ(response.Saved<PM::FlowRateModel>()->TimeUnit(), PM::TimeUnit::Minutes);
    EXPECT_EQ(response.Saved<PM::MeterAttributesModel>()->NominalSizeEnum(), PM::MeterSize::s5_8_or_5_8x3_4_or_15mm);
    // The reading is the one key registered as a displayed parameter. The other three keys save
    // models, and those do not show up in Values.
    EXPECT_EQ(response.Values(), (std::vector<std::string>{"Reading=12345678"}));
}
