#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "AppFixture.hpp"
#include "TableModule.hpp"
#include "app/modules/ComPortModule.hpp"
#include "app/modules/ReactConnector.hpp"
#include "core/Exceptions.hpp"
#include "core/services/ThreadPool.hpp"
#include "support/core/ManualClock.hpp"
#include "support/core/RecordingLog.hpp"

using namespace Varnok::Ostrel;
using Json = nlohmann::ordered_json;
using Modules::ReactConnector;

namespace {

class DeviceModulesTest : public Testing::LocalFolderTest {
protected:
    // Null clears the setting altogether, which is a different state from an empty string; the
    // tests use both.
    void SetPort(const char* port) {
        HostServices::Settings::Values()->comport = port ? std::optional<std::string>(port) : std::nullopt;
    }

    Varnok::Testing::ManualClock clock;
    Varnok::Testing::RecordingLog log;
    Varnok::Services::ThreadPool pool{2};
    // Built from the pool, clock and log, so it has to be declared after them: members are
    // initialised in the order of declaration.
    Modules::ModuleServices services{pool, clock, log, {}};
    void SetUp() override {
        LocalFolderTest::SetUp();
        // The services object already exists when SetUp runs, so the folder is put into it here,
        // after the base class has done its own set-up.
        services.LocalFolder = folder;
    }
};

// What the runner and the channel maker saw. Both hold it by reference, so a test declares it
// before the connector and reads it after the pool is idle.
struct Recorder {
    std::atomic<int> runs{0};
    std::atomic<int> channelsMade{0};
    std::atomic<bool> onPool{false};
    std::string port;
};

ReactConnector MakeConnector(Modules::ModuleServices& services, Varnok::Services::ThreadPool& pool,
                             Recorder& recorder) {
    auto runner = [&recorder, &pool](const ReactConnector::ChannelFactory& factory, Modules::ReactPromise& promise) {
        ++recorder.runs;
        recorder.onPool = pool.IsPoolThread();
        // Called only to be counted; the channel it returns is null and must not be used.
        factory();
        promise.Resolve(R"({"Status":"Success"})");
    };
    // Works in two steps: the port is noted when a factory is made for a configuration, while a
    // channel is counted only when that factory is called. A factory that is made but not used
    // leaves the count at 0.
    auto channels = [&recorder](const Communication::CommConfiguration& config) -> ReactConnector::ChannelFactory {
        recorder.port = config.PortName.value_or("");
        return [&recorder] {
            ++recorder.channelsMade;
            return std::shared_ptr<Varnok::Communication::ISuspendedCommunications>();
        };
    };
    return ReactConnector(services, {{}, channels, Modules::CommandRunners{{"Read", runner}, {"ForceRead", runner}}});
}

TEST_F(DeviceModulesTest, ReadWithoutAPortRejectsBeforeAnyChannel) {
    Recorder recorder;
    auto connector = MakeConnector(services, pool, recorder);
    const Testing::TableModule methods("ReactConnector", connector);
    // Unset, empty and blank ports must all be rejected alike. The cast gives the three elements
    // one type, without which the list would not compile.
    for (const char* port : {static_cast<const char*>(nullptr), "", "   "}) {
        SetPort(port);
        Testing::Outcome outcome;
        methods.Call("readDevice", outcome.Promise());
        pool.WaitIdle();
        ASSERT_TRUE(outcome.rejected);
        EXPECT_EQ(outcome.rejected->Code, "DI-113");
        EXPECT_EQ(outcome.rejected->Message, "The IR COM Port has not been configured");
        EXPECT_EQ(outcome.rejected->UserInfo->dump(), R"({"link":"Settings"})");
    }
    EXPECT_EQ(recorder.runs, 0);
    EXPECT_EQ(recorder.channelsMade, 0);
}

TEST_F(DeviceModulesTest, ReadRunsItsCommandOnThePoolWithAChannelOfTheConfiguredPort) {
    Recorder recorder;
    auto connector = MakeConnector(services, pool, recorder);
    const Testing::TableModule methods("ReactConnector", connector);
    SetPort("/dev/ttyUSB3");
    Testing::Outcome outcome;
    methods.Call("forceRead", outcome.Promise(), "ignored");
    pool.WaitIdle();
    EXPECT_EQ(outcome.resolved, R"({"Status":"Success"})");
    // The flag starts false and is set only inside the runner, so this proves both that the runner
    // ran and that it ran on a pool thread.
    EXPECT_TRUE(recorder.onPool);
    EXPECT_EQ(recorder.port, "/dev/ttyUSB3");
    EXPECT_EQ(recorder.channelsMade, 1);
}

TEST_F(DeviceModulesTest, FakeDataAnswersWithoutAPortOrADevice) {
    Recorder recorder;
    auto connector = MakeConnector(services, pool, recorder);
    const Testing::TableModule methods("ReactConnector", connector);
    // The file is named after the operation, so Read.json answers readDevice. A data member
    // resolves the call and an error member rejects it.
    WriteFile("Read.json", R"({"data": {"Status": "Success"}})");
    WriteFile("ForceRead.json", R"({"error": {"code": "DI-102", "message": "timed out"}})");
    Testing::Outcome read, force;
    methods.Call("readDevice", read.Promise());
    methods.Call("forceRead", force.Promise());
    pool.WaitIdle();
    // The space after the colon survives, so the answer is the text as it stands in the file and
    // not a compact dump of it.
    EXPECT_EQ(read.resolved, R"({"Status": "Success"})");
    ASSERT_TRUE(force.rejected);
    EXPECT_EQ(force.rejected->Code, "DI-102");
    EXPECT_EQ(force.rejected->Message, "timed out");
    EXPECT_EQ(recorder.runs, 0);
}

TEST_F(DeviceModulesTest, CancelWithAndWithoutAnActiveAction) {
    Recorder recorder;
    auto connector = MakeConnector(services, pool, recorder);
    Testing::Outcome none;
    // Cancel settles the promise before it returns, so there is no wait for the pool here.
    connector.Cancel(*none.Promise());
    ASSERT_TRUE(none.rejected);
    EXPECT_EQ(none.rejected->Code, "DI-114");
    EXPECT_EQ(none.rejected->Message, "No active actions to cancel");
    EXPECT_EQ(none.rejected->UserInfo->dump(), R"({"response":"{\"Status\":1,\"Error\":null}"})");

    struct Action final : Modules::ICancelableAction {
        int cancels = 0;
        void Cancel() override { ++cancels; }
    };
    auto action = std::make_shared<Action>();
    connector.SetActive(action);
    // The second round shows that a cancel does not clear the active action: it is reached again,
    // and the count ends at 2.
    for (int i = 0; i < 2; ++i) {
        Testing::Outcome outcome;
        connector.Cancel(*outcome.Promise());
        EXPECT_EQ(outcome.resolved, R"({"Status":2,"Error":null})");
    }
    EXPECT_EQ(action->cancels, 2);
}

// Each device's id chooses how its probe ends: "busy" gives no port, "broken" throws, and others
// get a path under /dev.
struct FakeDevices final : Modules::ISerialDeviceEnumerator {
    std::vector<Modules::SerialDeviceInformation> devices;
    std::atomic<int> enumerations{0};
    std::vector<Modules::SerialDeviceInformation> FindAll() override {
        ++enumerations;
        return devices;
    }
    std::optional<std::string> PortName(const Modules::SerialDeviceInformation& device) override {
        if (device.Id == "busy") return std::nullopt;
        if (device.Id == "broken") throw Varnok::IOException("probe failed");
        return "/dev/" + device.Id;
    }
};

TEST_F(DeviceModulesTest, GetPortsListsTheEnumerationWithTheConfiguredPort) {
    auto devices = std::make_shared<FakeDevices>();
    Modules::ComPortModule module(services, devices);
    SetPort("/dev/gone");
    {
        Testing::Outcome outcome;
        module.GetPorts(outcome.Promise());
        pool.WaitIdle();
        EXPECT_EQ(Json::parse(*outcome.resolved).dump(), R"({"ports":[],"currentPort":"/dev/gone"})");
    }
    // The module shares this object, so it sees the new list on its next call.
    devices->devices = {{"ttyUSB0", "FTDI head"}, {"broken", "Broken"}, {"busy", "Held"}};
    Testing::Outcome outcome;
    module.GetPorts(outcome.Promise());
    pool.WaitIdle();
    // Parsing and dumping again evens out the spacing, while the ordered JSON type keeps the order
    // of members, so that order is checked too. A failed probe costs a device its port but not its
    // place in the list.
    EXPECT_EQ(
        Json::parse(*outcome.resolved).dump(),
        R"({"ports":[{"dev":{"id":"ttyUSB0","name":"FTDI head"},"port":"/dev/ttyUSB0","description":"FTDI head"},)"
        R"({"dev":{"id":"broken","name":"Broken"},"port":null,"description":"Broken"},)"
        R"({"dev":{"id":"busy","name":"Held"},"port":null,"description":"Held"}],"currentPort":"/dev/gone"})");
    // Two devices ended without a port, yet there is a single warning.
    EXPECT_EQ(log.Lines(Varnok::Services::Model::LogLevel::Warn).size(), 1u);

    WriteFile("GetPorts.json", R"({"data": "canned"})");
    Testing::Outcome canned;
    module.GetPorts(canned.Promise());
    pool.WaitIdle();
    EXPECT_EQ(canned.resolved, "canned");
    // Three calls but two enumerations: the canned answer was given without looking for devices.
    EXPECT_EQ(devices->enumerations, 2);
}

TEST_F(DeviceModulesTest, SystemSerialDevicesReadsSysfsWithoutOpeningAnything) {
    namespace fs = std::filesystem;
    const auto sys = folder / "sys";
    const auto dev = folder / "dev";
    for (const char* name : {"ttyUSB0", "ttyS10", "ttyS2", "ttyS3", "tty1"}) {
        fs::create_directories(sys / "class" / "tty" / name);
        // Without a device entry tty1 is not listed. With ttyS3 dropped for its type of 0, three
        // of the five names remain; ttyS10 and ttyUSB0 have no type file and still count.
        if (std::string(name) != "tty1") fs::create_directory(sys / "class" / "tty" / name / "device");
    }
    std::ofstream(sys / "class" / "tty" / "ttyS3" / "type") << "0\n";
    std::ofstream(sys / "class" / "tty" / "ttyS2" / "type") << "4\n";
    fs::create_directories(dev / "serial" / "by-id");
    std::ofstream(dev / "ttyUSB0") << "";
    // The relative target is resolved from the link's own folder, so two steps up from
    // serial/by-id it reaches ttyUSB0 in the dev folder.
    fs::create_symlink("../../ttyUSB0", dev / "serial" / "by-id" / "usb-FTDI_head-if00");

    Modules::SystemSerialDevices devices(sys.string(), dev.string());
    const auto found = devices.FindAll();
    ASSERT_EQ(found.size(), 3u);
    // Numbers are compared as numbers: plain text order would put ttyS10 before ttyS2.
    EXPECT_EQ(found[0].Name, "ttyS2");
    EXPECT_EQ(found[1].Name, "ttyS10");
    EXPECT_EQ(found[2].Name, "usb-FTDI_head-if00");
    // The device is named after its by-id link, but its port is the path the link leads to.
    EXPECT_EQ(devices.PortName(found[2]), (dev / "ttyUSB0").string());
    // No ttyS2 was created in the dev folder, so the listed device has no port.
    EXPECT_FALSE(devices.PortName(found[0]));
    // A missing sys tree is an error, not an empty list.
    EXPECT_THROW(Modules::SystemSerialDevices((folder / "none").string(), dev.string()).FindAll(), Varnok::IOException);
}

}  // namespace
