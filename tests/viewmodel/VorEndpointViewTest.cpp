// The Vor endpoint's programming screen over the simulated endpoint: the
// reading is fetched over the in-memory pair, once, and only for the items.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/services/FixedTimeProvider.hpp"
#include "domain/endpoint/VorEndpointModel.hpp"
#include "endpoint/vor/TeskarVorIRCommunications.hpp"
#include "sim/endpoint/SimulatedVorEndpoint.hpp"
#include "support/core/ManualClock.hpp"
#include "support/core/RecordingLog.hpp"
#include "transport/ConfiguredRawIRSerialCommunications.hpp"
#include "transport/CrossOverRawCommunications.hpp"
#include "viewmodel/view/Actions.hpp"
#include "viewmodel/view/VorEndpointView.hpp"

using namespace Varnok;
using Varnok::Communication::CrossOverRawCommunications;
using Varnok::Communication::Teskar::EndpointType;
using Varnok::Communication::Teskar::Vor::TeskarVorIRCommunications;
using Varnok::Ostrel::Communication::ConfiguredRawIRSerialCommunications;
using Varnok::Ostrel::Domain::Model::VorEndpointModel;
using Varnok::Ostrel::Domain::View::VorEndpointView;
using Varnok::Ostrel::ViewModel::ProgrammableItem;
using Varnok::Testing::SimulatedVorEndpoint;

namespace {

// Joins the view's model to a simulated endpoint over two crossed in-memory channels. A new
// fixture is built for each test, so the wake-up and request counts start from zero. The members'
// order matters: the channel's initializer uses host and clock, which must already exist, and the
// model is destroyed before what it was built on.
class VorEndpointViewOverSimulator : public ::testing::Test {
protected:
    void SetUp() override {
        endpoint.AttachTo(host->CrossCommunications());
        endpoint.SetSerialField(1'234'567);
        // The bytes are stored lowest first: 0x40, 0xE2, 0x01 read as 0x01E240, which is 123456,
        // the value expected in the item.
        endpoint.SetMemory(0x0214, {0x40, 0xE2, 0x01});  // 123456
        facade =
            std::make_shared<TeskarVorIRCommunications>(channel, SimulatedVorEndpoint::HostSettings(), clock, time);
        model = std::make_unique<VorEndpointModel>(nullptr, facade);
    }

    // Tests compare this count before and after a call, so they needn't know how many requests one
    // fetch takes.
    std::size_t MemoryReads() const { return endpoint.RequestsOf(0x08).size(); }

    Testing::ManualClock clock;
    std::shared_ptr<Services::FixedTimeProvider> time =
        std::make_shared<Services::FixedTimeProvider>(DateTime(2026, 3, 1, 12, 30, 45, 0, DateTimeKind::Utc));
    std::shared_ptr<CrossOverRawCommunications> host = std::make_shared<CrossOverRawCommunications>();
    SimulatedVorEndpoint endpoint{"QWERTY", SimulatedVorEndpoint::TestMasterKeyText()};
    std::shared_ptr<ConfiguredRawIRSerialCommunications> channel =
        std::make_shared<ConfiguredRawIRSerialCommunications>(host, std::make_shared<Testing::RecordingLog>(), clock);
    std::shared_ptr<TeskarVorIRCommunications> facade;
    std::unique_ptr<VorEndpointModel> model;
};

}  // namespace

TEST_F(VorEndpointViewOverSimulator, TheReadingItemCarriesTheFetchedReadingAndItsLimits) {
    // Building the items is what triggers the fetch; nothing has been read from the endpoint up to
    // this point.
    const auto items = VorEndpointView::Items<ProgrammableItem>(*model);
    ASSERT_EQ(items.size(), 1u);
    // The upper limit 16777215 is 2^24 - 1, the largest number that fits in the three bytes of the
    // stored reading. The mask is looser, since it allows up to eight digits of any value.
    EXPECT_EQ(items[0].ToJson().dump(),
              R"({"Name":"Endpoint.Parameter.Current-Raw-Meter-Reading","NameOrder":0,"Group":"Endpoint",)"
              R"("GroupOrder":1100,"Id":"0044-02","ParameterType":"Endpoint","Locked":false,)"
              R"("Value":{"Id":"0044-02","Value":123456,"ValueType":"number","Locked":false,"MinValue":0,)"
              R"("MaxValue":16777215,"Mask":"^[0-9]{0,8}$"}})");
    EXPECT_EQ(endpoint.WakeupCount(), 1);

    // The model keeps the reading: the second list asks the endpoint nothing.
    const auto reads = MemoryReads();
    // The named function and the template must give the same item, and the unchanged read count
    // shows that the second call used the reading held by the model.
    EXPECT_EQ(VorEndpointView::ProgrammableItems(*model)[0].ToJson(), items[0].ToJson());
    EXPECT_EQ(MemoryReads(), reads);
}

TEST_F(VorEndpointViewOverSimulator, TheActionsAreTheSaveActionAndReadNothing) {
    const auto actions = VorEndpointView::Actions(*model);
    ASSERT_EQ(actions.size(), 1u);
    ASSERT_NE(actions[0], nullptr);
    // The comparison is made on the JSON text, so it checks the action's content and not whether
    // both pointers refer to one object.
    EXPECT_EQ(actions[0]->ToJson().dump(), Ostrel::ViewModel::Actions::SetProgramData()->ToJson().dump());
    // The template picks its list by the requested type: asking for action pointers gives the
    // actions, not the programmable items.
    EXPECT_EQ(VorEndpointView::Items<VorEndpointView::ActionPtr>(*model).size(), 1u);
    // Actions must be available without contact, so neither a wake-up nor a request may have
    // reached the endpoint.
    EXPECT_EQ(endpoint.WakeupCount(), 0);
    EXPECT_TRUE(endpoint.Requests().empty());
}
