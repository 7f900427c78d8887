// The quick-read module: the batches of heard broadcasts, the listeners'
// starts and stops against simulated transceivers, the detail lines and the
// history extraction through the running Zel listener.
#include <gtest/gtest.h>

#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "AppFixture.hpp"
#include "app/modules/QuickReadModule.hpp"
#include "core/services/ThreadPool.hpp"
#include "endpoint/zel/model/MobileConfiguration.hpp"
#include "errors/CodedErrors.hpp"
#include "errors/ForwardErrorException.hpp"
#include "sim/endpoint/SimulatedTransceiver.hpp"
#include "support/core/ManualClock.hpp"
#include "support/core/RecordingLog.hpp"
#include "transport/CrossOverRawCommunications.hpp"

using namespace Varnok::Ostrel;
using Json = nlohmann::ordered_json;
using Varnok::Testing::SimulatedTransceiver;
using Bytes = std::vector<uint8_t>;

namespace {

// The serial number that the simulated endpoints below answer to. The JSON arguments and expected
// texts spell it out as 65000123, so a change here has to be made there as well.
constexpr uint32_t Endpoint = 65'000'123;

Bytes Broadcast(uint32_t serial) { return SimulatedTransceiver::ZelBroadcast(serial, {0x00, 0x01}, 4242, 4200); }

// ---- The batch on its own ----

Commands::QuickReadItem Item(const std::string& serial) {
    Commands::QuickReadItem item;
    item.SerialNumber = serial;
    return item;
}

// One raised batch: the clock's reading when it was raised and the serial numbers in it, in order.
// The defaulted comparison lets a whole list of updates be checked with a single EXPECT_EQ, times
// included.
struct Update {
    int64_t at;
    std::vector<std::string> serials;
    bool operator==(const Update&) const = default;
};

// Drives a batch with a hand-moved clock and notes what it raises and when. The clock is declared
// before the batch because the batch is constructed on it.
class Batches : public ::testing::Test {
protected:
    Batches() {
        batch.RaiseQuickReadUpdate = [this](const std::string& text) {
            Update update{clock.NowMilliseconds(), {}};
            for (const auto& item : Json::parse(text)) update.serials.push_back(item["SerialNumber"]);
            updates.push_back(update);
        };
        // Started with the clock at 0, so the first quiet second is counted from 0 and not from
        // the first item heard.
        batch.Start();
    }
    // Takes an absolute time and advances by the difference, so calls must come in ascending order
    // of time. Timers that fall due on the way fire during the advance, before the new item is
    // added.
    void HearAt(int64_t at, const std::string& serial) {
        clock.Advance(at - clock.NowMilliseconds());
        batch.Add(Item(serial));
    }

    Varnok::Testing::ManualClock clock{0};
    Modules::QuickReadBatch batch{clock};
    std::vector<Update> updates;
};

// The limit is strict: an item goes out at once only when more than 1000 ms have passed since the
// start or the last update. Otherwise it waits for a timer that fires 1001 ms after that moment,
// together with whatever else arrives until then.
TEST_F(Batches, AnItemMoreThanASecondAfterTheLastUpdateGoesOutAtOnceTheOthersByTheTimer) {
    struct Case {
        const char* name;
        std::vector<std::pair<int64_t, std::string>> heard;
        int64_t until;
        std::vector<Update> updates;
    };
    // First case: "a" at 1500 is more than a second after the start at 0 and goes out at once; "b"
    // at 1700 must wait until 1500 + 1001 = 2501, and "c" joins it. Last case: "a" and "b" wait
    // for 1001, and "c" at 2100 comes 1099 ms after that update, so it needs no timer.
    const Case cases[] = {
        {"three 200 ms apart after a quiet second",
         {{1500, "a"}, {1700, "b"}, {1900, "c"}},
         4000,
         {{1500, {"a"}}, {2501, {"b", "c"}}}},
        {"exactly a second after the start waits one more millisecond", {{1000, "a"}}, 3000, {{1001, {"a"}}}},
        {"exactly a second after an update", {{1001, "a"}, {2001, "b"}}, 2001, {{1001, {"a"}}}},
        {"then the timer", {{1001, "a"}, {2001, "b"}}, 2002, {{1001, {"a"}}, {2002, {"b"}}}},
        {"the timer's batch and an item after it",
         {{100, "a"}, {1000, "b"}, {2100, "c"}},
         5000,
         {{1001, {"a", "b"}}, {2100, {"c"}}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets its own clock and batch, so that no time or waiting item carries over.
        // The fixture's batch stays idle because its clock is not moved here, and only the list of
        // updates is shared, hence the clearing.
        Varnok::Testing::ManualClock fresh{0};
        updates.clear();
        Modules::QuickReadBatch other{fresh};
        other.RaiseQuickReadUpdate = [&](const std::string& text) {
            Update update{fresh.NowMilliseconds(), {}};
            for (const auto& item : Json::parse(text)) update.serials.push_back(item["SerialNumber"]);
            updates.push_back(update);
        };
        other.Start();
        for (const auto& [at, serial] : c.heard) {
            fresh.Advance(at - fresh.NowMilliseconds());
            other.Add(Item(serial));
        }
        // Runs the timers that are still due up to the end of the case. Where the end is 2001, "b"
        // must still be waiting; the next case goes one millisecond further and sees it.
        fresh.Advance(c.until - fresh.NowMilliseconds());
        EXPECT_EQ(updates, c.updates);
    }
}

// "a" goes out at 1500 and "b" would follow at 2501. After Clear the clock passes that moment,
// reaching 6700, without an update. "c" at 7000 then goes out alone and at once, since the last
// update is still the one at 1500.
TEST_F(Batches, ClearDropsTheWaitingItemsAndTheirTimer) {
    HearAt(1500, "a");
    HearAt(1700, "b");
    batch.Clear();
    EXPECT_EQ(batch.Pending(), 0u);
    clock.Advance(5000);
    HearAt(7000, "c");
    EXPECT_EQ(updates, (std::vector<Update>{{1500, {"a"}}, {7000, {"c"}}}));
}

TEST_F(Batches, ABusyAirStillGivesAtMostOneUpdateASecond) {
    // One item per millisecond for ten seconds. With updates 1001 ms apart, nine fit into that
    // time, the ninth at 9009.
    for (int64_t at = 1; at <= 10'000; ++at) HearAt(at, std::to_string(at));
    // Gives the last timer time to fire. Without this the items heard at the end would still be
    // waiting and the total below would fall short.
    clock.Advance(2000);
    ASSERT_GE(updates.size(), 9u);
    std::size_t items = 0;
    for (std::size_t i = 0; i < updates.size(); ++i) {
        items += updates[i].serials.size();
        if (i > 0) {
            EXPECT_GT(updates[i].at - updates[i - 1].at, 1000);
        }
    }
    // Holding items back must not lose or repeat them: the sizes of the updates add up to the
    // number heard.
    EXPECT_EQ(items, 10'000u);
}

// ---- The module against simulated transceivers ----

// The ports the module opens: one simulated transceiver behind each name,
// and a name held while open, as the serial layer holds it.
class RadioPorts {
public:
    // The test's end of a simulated serial port. The pair is declared before the radio because the
    // radio is built on the pair's other side. The counter and the flag are atomic because the
    // module opens and closes ports from pool threads while the test reads them.
    struct Port {
        Varnok::Communication::CrossOverRawCommunications pair;
        SimulatedTransceiver radio{pair.CrossCommunications()};
        std::atomic<int> opened{0};
        std::atomic<bool> open{false};
        // Detaches the radio while the pair is still whole; the members are destroyed only after
        // this body has run.
        ~Port() { radio.Detach(); }
    };

    // What the module holds as its open port. It forwards everything to the pair, which belongs to
    // the Port and outlives the channel, so a port can be closed and opened again with the same
    // radio and its settings behind it.
    class Channel final : public Varnok::Communication::IRawCommunications {
    public:
        explicit Channel(Port& port) : port_(port) { port_.open = true; }
        // Dropping the channel without disposing of it also frees the name. Disposing first and
        // destroying afterwards is fine, as both just clear the flag.
        ~Channel() override { Dispose(); }
        std::string Address() const override { return port_.pair.Address(); }
        Varnok::Locker& Locker() override { return port_.pair.Locker(); }
        int32_t ReadByte() override { return port_.pair.ReadByte(); }
        int32_t Read(std::span<uint8_t> buffer, std::size_t offset, std::size_t count) override {
            return port_.pair.Read(buffer, offset, count);
        }
        void Write(std::span<const uint8_t> bytes,
                   std::span<const Varnok::Communication::RedactedRange> redacted) override {
            port_.pair.Write(bytes, redacted);
        }
        Varnok::Communication::EventToken AddDataReceived(Varnok::Communication::DataReceivedHandler h) override {
            return port_.pair.AddDataReceived(std::move(h));
        }
        void RemoveDataReceived(Varnok::Communication::EventToken t) override { port_.pair.RemoveDataReceived(t); }
        Varnok::Communication::EventToken AddConnectionClosed(
            Varnok::Communication::ConnectionClosedHandler h) override {
            return port_.pair.AddConnectionClosed(std::move(h));
        }
        void RemoveConnectionClosed(Varnok::Communication::EventToken t) override {
            port_.pair.RemoveConnectionClosed(t);
        }
        // Only marks the name as free. The pair itself is not closed, since a later channel on the
        // same port uses it again.
        void Dispose() override { port_.open = false; }

    private:
        Port& port_;
    };

    // Creates the port on first use, so a test can set up its radio before the module opens it,
    // and can also ask about a port that was never opened and read a count of 0. The ports are
    // held by pointer and never removed, so the returned references stay valid while the map
    // grows.
    Port& operator[](const std::string& name) {
        std::lock_guard lock(mutex_);
        auto& port = ports_[name];
        if (!port) port = std::make_unique<Port>();
        return *port;
    }

    // The function the module calls in place of opening a real serial port. It captures this
    // object, which therefore has to outlive the module.
    Modules::QuickReadModule::RadioChannelMaker Maker() {
        return [this](const Communication::CommConfiguration& config)
                   -> std::unique_ptr<Varnok::Communication::IRawCommunications> {
            // A configuration without a name falls on the port named "", so a start that wrongly
            // got this far would show up in that port's count.
            auto& port = (*this)[config.PortName.value_or("")];
            // A name that is still held is refused before the count goes up, so the counter tells
            // successful openings only.
            if (port.open) throw Domain::Communication::ForwardErrorException(Model::CodedErrors::InvalidSerialPort());
            ++port.opened;
            return std::make_unique<Channel>(port);
        };
    }

private:
    std::mutex mutex_;
    std::map<std::string, std::unique_ptr<Port>> ports_;
};

// Runs the module on a pool of two threads with a hand-moved clock and the simulated ports. The
// order of the members matters: the services refer to the pool, the clock and the log, and the
// module uses the services and the ports, so each is declared after what it needs.
class QuickReadModuleTest : public Testing::LocalFolderTest {
protected:
    void SetUp() override {
        LocalFolderTest::SetUp();
        // The folder is known only once the base fixture is set up, so it is filled in here,
        // before the module is built from the services.
        services.LocalFolder = folder;
        module = std::make_unique<Modules::QuickReadModule>(services, ports.Maker());
        // Both callbacks store under the mutex, because they may be called on a pool thread.
        module->Batch().RaiseQuickReadUpdate = [this](const std::string& text) {
            std::lock_guard lock(mutex);
            updates.push_back(text);
        };
        module->RaiseQuickReadDetailUpdate = [this](const std::string& text) {
            std::lock_guard lock(mutex);
            details.push_back(text);
        };
    }
    void TearDown() override {
        // The module goes first, while the ports, the pool and the local folder it works with are
        // still there.
        module.reset();
        LocalFolderTest::TearDown();
    }
    // Changes one member of the shared settings under their lock; an empty value stands for a
    // setting that was never made. The module reads the settings at a start, so a change has to
    // come before the call it is meant for.
    void Set(std::optional<std::string> Models::SettingsModel::*member, std::optional<std::string> value) {
        auto values = HostServices::Settings::Values();
        std::lock_guard lock(HostServices::Settings::Lock());
        (*values).*member = std::move(value);
    }
    // Runs one operation to its answer.
    template <class Operation>
    std::shared_ptr<Testing::Outcome> Call(Operation operation) {
        // The outcome is shared, so it lives on with the promise as well as with the caller.
        // Waiting for the idle pool is what makes the answer readable afterwards, and the count of
        // settles catches both an operation that never answers and one that answers twice.
        auto outcome = std::make_shared<Testing::Outcome>();
        operation(outcome->Promise());
        pool.WaitIdle();
        EXPECT_EQ(outcome->settles, 1);
        return outcome;
    }
    std::shared_ptr<Testing::Outcome> StartZel() {
        return Call([&](auto p) { module->StartZel(std::move(p)); });
    }
    // Returns nothing because ASSERT_TRUE can only be used in a void function. If the operation
    // succeeded after all, the failure message shows what it answered.
    static void ExpectRejected(const Testing::Outcome& outcome, const char* code, const char* message) {
        ASSERT_TRUE(outcome.rejected) << outcome.resolved.value_or("");
        EXPECT_EQ(outcome.rejected->Code, code);
        EXPECT_EQ(outcome.rejected->Message, message);
    }

    Varnok::Testing::ManualClock clock;
    Varnok::Testing::RecordingLog log;
    Varnok::Services::ThreadPool pool{2};
    Modules::ModuleServices services{pool, clock, log, {}};
    RadioPorts ports;
    std::unique_ptr<Modules::QuickReadModule> module;
    std::mutex mutex;
    std::vector<std::string> updates;
    std::vector<std::string> details;
};

// Compared as text and not as parsed JSON, so the line breaks and the indent of two are part of
// what is checked.
const std::string Success = "{\n  \"status\": \"success\"\n}";

// An absent, an empty and a blank port name all count as not configured, and each radio has its
// own code. The link in the user data points to the settings page.
TEST_F(QuickReadModuleTest, AStartWithoutItsPortRejectsAndOpensNothing) {
    struct Case {
        std::optional<std::string> port;
        bool vor;
        const char* code;
        const char* message;
    };
    const Case cases[] = {
        {std::nullopt, false, "DI-141", "The Zel RF COM Port has not been configured"},
        {"  ", false, "DI-141", "The Zel RF COM Port has not been configured"},
        {std::nullopt, true, "DI-146", "The Vor RF COM Port has not been configured"},
        {"", true, "DI-146", "The Vor RF COM Port has not been configured"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        Set(c.vor ? &Models::SettingsModel::vorRfComport : &Models::SettingsModel::zelRfComport, c.port);
        const auto outcome = Call([&](auto p) { c.vor ? module->StartVor(std::move(p)) : module->StartZel(p); });
        ExpectRejected(*outcome, c.code, c.message);
        EXPECT_EQ(outcome->rejected->UserInfo, (Json{{"link", "Settings"}}));
    }
    // Looking a port up creates it, so these lines find a count of 0 unless the module itself
    // opened a port with an empty or blank name.
    EXPECT_EQ(ports[""].opened, 0);
    EXPECT_EQ(ports["  "].opened, 0);
}

TEST_F(QuickReadModuleTest, AMuteTransceiverIsARadioFailureAndLeavesNoListener) {
    Set(&Models::SettingsModel::zelRfComport, "/dev/radio-zel");
    // The transceiver stops acknowledging, so the port opens but the initialization behind it
    // fails. This has to be set before the start.
    ports["/dev/radio-zel"].radio.SetAcknowledgement(-1);
    auto outcome = StartZel();
    ExpectRejected(*outcome, "DI-147", "Unable to initialize XCVR");
    EXPECT_EQ(outcome->rejected->UserInfo, (Json{{"radio", "Zel"}, {"link", "Support"}}));
    // A failed start must give the port back, or the next attempt would find the name in use.
    EXPECT_FALSE(ports["/dev/radio-zel"].open);
    EXPECT_FALSE(module->ZelProtocol());

    // With no listener left, both operations are refused at once, each with its own code, although
    // the serial number is given.
    outcome = Call([&](auto p) { module->QuickReadDetails(R"({"SerialNumber":1,"GetLocation":true})", p); });
    ExpectRejected(*outcome, "DI-143", "Mobile Reads (Quick Read) is not running.");
    outcome = Call([&](auto p) { module->DataExtraction(R"({"SerialNumber":1})", p); });
    ExpectRejected(*outcome, "DI-149", "Zel Radio not listening");

    // The same failure under quickRead keeps its own error.
    outcome = Call([&](auto p) { module->QuickRead(std::move(p)); });
    ASSERT_TRUE(outcome->rejected);
    EXPECT_NE(outcome->rejected->Code, std::optional<std::string>("DI-147"));
    EXPECT_FALSE(ports["/dev/radio-zel"].open);
}

// The two listeners share one batch, so their broadcasts come out through the same callback, and
// stopping one must not touch the other.
TEST_F(QuickReadModuleTest, ARunningListenerForwardsBroadcastsUntilStopped) {
    Set(&Models::SettingsModel::zelRfComport, "/dev/radio-zel");
    Set(&Models::SettingsModel::vorRfComport, "/dev/radio-vor");
    auto& zel = ports["/dev/radio-zel"];
    auto& vor = ports["/dev/radio-vor"];
    EXPECT_EQ(StartZel()->resolved, Success);
    EXPECT_EQ(Call([&](auto p) { module->StartVor(std::move(p)); })->resolved, Success);
    ASSERT_TRUE(module->ZelProtocol());

    // Takes the batch past its first second. The Zel broadcast then goes out at once, and the Vor
    // one, heard less than a second later, waits for the timer that the second advance sets off.
    // That makes two updates of one item each.
    clock.Advance(1001);
    zel.radio.Push(Broadcast(Endpoint));
    vor.radio.Push(SimulatedTransceiver::VorFrame(95'000'000, 0x00, 31337));
    clock.Advance(1001);
    ASSERT_EQ(updates.size(), 2u);
    EXPECT_EQ(Json::parse(updates[0])[0]["SerialNumber"], "65000123");
    EXPECT_EQ(Json::parse(updates[1])[0]["SerialNumber"], "95000000");

    EXPECT_EQ(Call([&](auto p) { module->StopZel(std::move(p)); })->resolved, Success);
    EXPECT_FALSE(zel.open);
    EXPECT_TRUE(vor.open);
    // Stopping what is stopped changes nothing.
    EXPECT_EQ(Call([&](auto p) { module->StopZel(std::move(p)); })->resolved, Success);
    // Takes down the listener that is still running, here Vor. The repeated call at the end shows
    // that it also works when none is left.
    module->RemoveListeners(0);
    EXPECT_FALSE(vor.open);
    EXPECT_FALSE(module->VorProtocol());
    module->RemoveListeners(0);
}

// A second start on the same port is rejected and also ends the listener that was running, so
// neither remains. With another port in the settings, the start succeeds and the old port is
// released.
TEST_F(QuickReadModuleTest, AStartWhileRunningOnTheSamePortStopsTheListenerOnAnotherPortReplacesIt) {
    Set(&Models::SettingsModel::zelRfComport, "/dev/radio-a");
    ASSERT_EQ(StartZel()->resolved, Success);
    auto outcome = StartZel();
    ExpectRejected(*outcome, "DI-140", "Serial port invalid or already in use.");
    EXPECT_FALSE(module->ZelProtocol());
    EXPECT_FALSE(ports["/dev/radio-a"].open);

    // This start succeeds only because the rejected one before it has released the port.
    ASSERT_EQ(StartZel()->resolved, Success);
    Set(&Models::SettingsModel::zelRfComport, "/dev/radio-b");
    EXPECT_EQ(StartZel()->resolved, Success);
    EXPECT_FALSE(ports["/dev/radio-a"].open);
    EXPECT_TRUE(ports["/dev/radio-b"].open);
    EXPECT_TRUE(module->ZelProtocol());
}

TEST_F(QuickReadModuleTest, LocationDetailsAreThreeEventsThenTheSuccessAnswer) {
    Set(&Models::SettingsModel::zelRfComport, "/dev/radio-zel");
    SimulatedTransceiver::Endpoint endpoint;
    // The constant from the top of the file, not the simulator's type of the same name, which is
    // written with its class in front.
    endpoint.Serial = Endpoint;
    endpoint.Position = std::make_pair(45.5, -73.25);
    ports["/dev/radio-zel"].radio.AddEndpoint(endpoint);
    ASSERT_EQ(StartZel()->resolved, Success);

    const auto outcome = Call(
        [&](auto p) { module->QuickReadDetails(R"({"SerialNumber":65000123,"GetLocation":true})", std::move(p)); });
    EXPECT_EQ(outcome->resolved, Success);
    ASSERT_EQ(details.size(), 3u);
    std::vector<std::vector<Json>> values;
    for (const auto& text : details) {
        std::vector<Json> line;
        for (const auto& item : Json::parse(text)) line.push_back(item["Value"]);
        values.push_back(line);
    }
    // Every event carries both lines, and the values fill in one after the other: first both are
    // null, then the latitude is there, then the longitude too. They are texts, so 45.5 is
    // expected as "45.5".
    EXPECT_EQ(values, (std::vector<std::vector<Json>>{{nullptr, nullptr}, {"45.5", nullptr}, {"45.5", "-73.25"}}));
    EXPECT_EQ(Json::parse(details[0])[0]["Name"], "Latitude");
}

TEST_F(QuickReadModuleTest, ArgumentsAreReadWithExactNamesAndTypes) {
    struct Case {
        const char* json;
        bool fails;
        uint32_t serial;
        bool location;
    };
    // Missing members keep their defaults, 0 and false, but a present one must have the right type
    // and range. 4294967296 is one more than 32 unsigned bits hold, and the number 1 does not pass
    // for true. The last two are an array instead of an object, and text with a trailing comma.
    const Case cases[] = {
        {R"({"SerialNumber":7,"GetLocation":true})", false, 7, true},
        // A camel-case name is another member: the serial number stays 0.
        {R"({"serialNumber":7,"GetLocation":true})", false, 0, true},
        {R"({})", false, 0, false},
        {R"({"SerialNumber":"7"})", true, 0, false},
        {R"({"SerialNumber":-1})", true, 0, false},
        {R"({"SerialNumber":4294967296})", true, 0, false},
        {R"({"GetLocation":1})", true, 0, false},
        {R"([1])", true, 0, false},
        {R"({"SerialNumber":7,})", true, 0, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.json);
        if (c.fails) {
            EXPECT_ANY_THROW(Modules::QuickReadModule::QuickReadDetailsParameters::Read(std::string(c.json)));
            continue;
        }
        const auto parameters = Modules::QuickReadModule::QuickReadDetailsParameters::Read(std::string(c.json));
        EXPECT_EQ(parameters.SerialNumber, c.serial);
        EXPECT_EQ(parameters.GetLocation, c.location);
    }
    // The number of days has to fit into one byte, so 255 is the largest accepted and 256 is an
    // error instead of wrapping to 0.
    EXPECT_ANY_THROW(Modules::QuickReadModule::DataExtractionParameters::Read(std::string(R"({"Days":256})")));
    EXPECT_EQ(Modules::QuickReadModule::DataExtractionParameters::Read(std::string(R"({"Days":255})")).Days, 255);
    // No arguments at all is an error, unlike the empty object above, which gives the defaults.
    EXPECT_ANY_THROW(Modules::QuickReadModule::QuickReadDetailsParameters::Read(std::nullopt));
}

// An endpoint answering the extraction's three requests: status, a
// 15-minute configuration, and the five blocks of one day (or the first few).
void AnswerExtraction(SimulatedTransceiver& radio, bool configuration = true, uint8_t blocksSent = 5) {
    // The flags are captured by value because the responder is called long after this function has
    // returned. Calling the function again for the same radio puts a new responder in place, which
    // the test of missing replies relies on.
    radio.SetResponder([configuration, blocksSent](const SimulatedTransceiver::TCommand& c) -> std::vector<Bytes> {
        // Any other serial number meets silence, which the extraction sees as an endpoint it
        // cannot read.
        if (c.Serial != Endpoint) return {};
        if (c.Type == 0x23) {
            Bytes status(12, 0x00);
            status[0] = 0x04;
            status[1] = 0x01;
            return {SimulatedTransceiver::ZelFrame(c.Serial, 0x08, status)};
        }
        // When the configuration is withheld, the request falls through to the empty answer at the
        // end, which is no reply at all.
        if (c.Type == 0x28 && configuration) {
            Varnok::Communication::Teskar::Zel::Model::MobileConfiguration record;
            record.Interval = 15;
            return {SimulatedTransceiver::ZelFrame(c.Serial, 0x29, record.ToArray())};
        }
        if (c.Type == 0x24) {
            std::vector<Bytes> blocks;
            for (uint8_t n = 0; n < blocksSent; ++n) {
                Bytes payload(78, 0x00);
                // The first byte is the block's number, counted from 0, so three blocks sent are
                // the numbers 0, 1 and 2.
                payload[0] = n;
                blocks.push_back(SimulatedTransceiver::ZelFrame(c.Serial, 0x09, payload));
            }
            return blocks;
        }
        return {};
    });
}

TEST_F(QuickReadModuleTest, DataExtractionAnswersTheHistoryInItsOrder) {
    Set(&Models::SettingsModel::zelRfComport, "/dev/radio-zel");
    AnswerExtraction(ports["/dev/radio-zel"].radio);
    ASSERT_EQ(StartZel()->resolved, Success);

    // The calls below follow the order of the module's checks: first the download folder, even
    // though the extraction writes nothing there, then the serial number, and only then the radio.
    auto outcome = Call([&](auto p) { module->DataExtraction(R"({"SerialNumber":65000123,"Days":1})", p); });
    ExpectRejected(*outcome, "DI-115",
                   "This command writes a file to your Download directory.  Please go to the settings page to "
                   "configure your Download directory.");
    Set(&Models::SettingsModel::downloadFolderToken, folder.string());
    EXPECT_TRUE(Files().size() <= 1u);  // the settings file only: nothing is written there

    outcome = Call([&](auto p) { module->DataExtraction(R"({"Days":1})", p); });
    ExpectRejected(*outcome, "DI-148", "Missing serial number");
    // One more than the answering serial number, so the status request gets no reply.
    outcome = Call([&](auto p) { module->DataExtraction(R"({"SerialNumber":65000124,"Days":1})", p); });
    ExpectRejected(*outcome, "DI-150", "Cannot read extended status");

    outcome = Call(
        [&](auto p) { module->DataExtraction(R"({"SerialNumber":65000123,"Days":1,"TestCircle":3})", std::move(p)); });
    ASSERT_TRUE(outcome->resolved) << outcome->rejected->Message.value_or("");
    const auto answer = Json::parse(*outcome->resolved);
    std::vector<std::string> keys;
    // The ordered JSON type keeps the members as they were written, so this checks their order and
    // not just their presence. The history entry below is checked in the same way.
    for (const auto& [key, value] : answer.items()) keys.push_back(key);
    EXPECT_EQ(keys, (std::vector<std::string>{"status", "Interval", "History", "SerialNumber", "Days"}));
    EXPECT_EQ(answer["status"], "success");
    EXPECT_EQ(answer["Interval"], 15);
    EXPECT_EQ(answer["SerialNumber"], 65000123);
    EXPECT_EQ(answer["Days"], 1);
    ASSERT_FALSE(answer["History"].empty());
    std::vector<std::string> members;
    for (const auto& [key, value] : answer["History"][0].items()) members.push_back(key);
    EXPECT_EQ(members, (std::vector<std::string>{"consumption", "deviceError", "fullReading", "leak", "programming",
                                                 "readingDate", "rawReading", "rawStatus", "reverseFlow", "statuses",
                                                 "tamper", "valid"}));
}

// A reply the extraction needs is missing: a part is never answered as the whole.
TEST_F(QuickReadModuleTest, DataExtractionWithAMissingReply) {
    struct Case {
        bool configuration;
        uint8_t blocksSent;
        const char* code;
        const char* message;
    };
    // In the first case all five blocks would be available, but the extraction already stops at
    // the missing configuration. Three blocks of five give the same error as none.
    const Case cases[] = {
        {false, 5, "DI-151", "Cannot read mobile configuration"},
        {true, 3, "DI-152", "Cannot read interval history"},
        {true, 0, "DI-152", "Cannot read interval history"},
    };
    Set(&Models::SettingsModel::zelRfComport, "/dev/radio-zel");
    Set(&Models::SettingsModel::downloadFolderToken, folder.string());
    // One start serves all the cases, so a failed extraction must also leave the listener running.
    ASSERT_EQ(StartZel()->resolved, Success);
    for (const auto& c : cases) {
        AnswerExtraction(ports["/dev/radio-zel"].radio, c.configuration, c.blocksSent);
        const auto outcome = Call([&](auto p) { module->DataExtraction(R"({"SerialNumber":65000123,"Days":1})", p); });
        // The count is converted to int because a uint8_t would be printed as a character.
        SCOPED_TRACE(testing::Message() << "blocks sent " << int(c.blocksSent));
        ExpectRejected(*outcome, c.code, c.message);
    }
}

// With this file in the local folder, quickRead replays its items instead of listening. Each
// update is a single object here, where the batch sends an array.
TEST_F(QuickReadModuleTest, FakeItemsAreReplayedOneObjectEachAtTheirIntervals) {
    WriteFile("QuickRead.json", R"({"data":[
        {"PacketReceived":"2024-03-05T14:07:09Z","SerialNumber":"1","MidnightReading":null},
        {"PacketReceived":"2024-03-05T14:07:12.5Z","SerialNumber":"2","CurrentReading":5},
        {"PacketReceived":"2024-03-05T14:07:10Z","SerialNumber":"3"}]})");
    const auto before = clock.Now();
    const auto outcome = Call([&](auto p) { module->QuickRead(std::move(p)); });
    EXPECT_EQ(outcome->resolved, Success);
    // Nothing in the test moves the clock, so this is the time the replay itself waited: 3500 ms
    // from 09 to 12.5 seconds. The third item is dated before the second and adds no wait, and the
    // file's order is kept.
    EXPECT_EQ((clock.Now() - before).count(), 3500);
    ASSERT_EQ(updates.size(), 3u);
    for (std::size_t i = 0; i < updates.size(); ++i) {
        const auto item = Json::parse(updates[i]);
        ASSERT_TRUE(item.is_object());
        EXPECT_EQ(item["SerialNumber"], std::to_string(i + 1));
    }
    EXPECT_EQ(Json::parse(updates[0])["PacketReceived"], "2024-03-05T14:07:09Z");
    EXPECT_EQ(Json::parse(updates[1])["CurrentReading"], 5);
    // No port is configured, and yet the call succeeds: the replay does not open one.
    EXPECT_EQ(ports[""].opened, 0);

    // A file without items is still a replay, so the answer is success with no updates and not an
    // error about the port.
    WriteFile("QuickRead.json", R"({"data":[]})");
    updates.clear();
    EXPECT_EQ(Call([&](auto p) { module->QuickRead(std::move(p)); })->resolved, Success);
    EXPECT_TRUE(updates.empty());
}

}  // namespace
