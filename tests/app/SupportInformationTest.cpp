/*
 * Checks the support and store answers at two levels. The text tests call the static formatters
 * directly with fakes and compare whole JSON strings, so member order and escaping count too. The
 * fixture tests go through ReactConnector, whose methods do their work on the thread pool, so each
 * one waits for the pool to be idle before it looks at an outcome. The fakes are shared with the
 * connector, which lets a test change what the platform or store reports between calls.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include <nlohmann/json.hpp>

#include "AppFixture.hpp"
#include "app/modules/ReactConnector.hpp"
#include "app/services/SupportInformation.hpp"
#include "core/Exceptions.hpp"
#include "core/services/ThreadPool.hpp"
#include "support/core/ManualClock.hpp"
#include "support/core/RecordingLog.hpp"

using namespace Varnok::Ostrel;
using HostServices::LinuxPlatformInformation;
using HostServices::StoreInformation;
using HostServices::StoreProduct;
using HostServices::SupportInformation;
using Modules::ReactConnector;
using Json = nlohmann::ordered_json;

namespace {

struct FakePlatform final : HostServices::IPlatformInformation {
    // The four parts are packed sixteen bits each, highest first: 1 * 2^48 + 2 * 2^32 + 3 * 2^16 +
    // 0. Tests may replace it with text that cannot be parsed.
    std::string version = "281483566841856";  // 1.2.3.0
    std::string PackageDisplayName() override { return "ostrel"; }
    HostServices::PackageVersionParts PackageVersion() override { return {0, 1, 0, 0}; }
    std::string InstalledLocation() override { return "/opt/ostrel/bin"; }
    std::string DeviceFamily() override { return "Linux"; }
    std::string DeviceFamilyVersion() override { return version; }
};

struct Devices final : Modules::ISerialDeviceEnumerator {
    std::vector<Modules::SerialDeviceInformation> devices;
    std::vector<Modules::SerialDeviceInformation> FindAll() override { return devices; }
    // The id "broken" throws, so that one failing probe can be tested beside a working device.
    std::optional<std::string> PortName(const Modules::SerialDeviceInformation& device) override {
        if (device.Id == "broken") throw Varnok::IOException("probe failed");
        return "/dev/" + device.Id;
    }
};

struct Store final : HostServices::IStoreContext {
    // No value and an empty list are different inputs, though both must answer that there are no
    // updates.
    std::optional<std::vector<std::string>> updates;
    std::optional<StoreProduct> product;
    std::optional<std::vector<std::string>> GetAppAndOptionalStorePackageUpdates() override { return updates; }
    std::optional<StoreProduct> GetStoreProduct() override { return product; }
};

// The third case unpacks as 10 * 2^48 + 19041 * 2^16 + 1. The largest 64-bit value gives 65535
// four times, and the number one above it must be refused rather than wrap round to 0.0.0.0.
TEST(SupportInformationText, VersionsAreFourSixteenBitParts) {
    struct Case {
        const char* decimal;
        const char* text;
    } cases[] = {{"0", "0.0.0.0"},
                 {"281483566841856", "1.2.3.0"},
                 {"2814751014977537", "10.0.19041.1"},
                 {"18446744073709551615", "65535.65535.65535.65535"}};
    for (const auto& c : cases) EXPECT_EQ(SupportInformation::FourPartVersion(c.decimal), c.text) << c.decimal;
    // The whole text has to be decimal digits: empty text, dots, a sign, an exponent and a leading
    // space are all refused.
    for (const char* bad : {"", "10.0", "-1", "1e3", "18446744073709551616", " 5"})
        EXPECT_THROW(SupportInformation::FourPartVersion(bad), Varnok::FormatException) << bad;
}

TEST(SupportInformationText, TheKernelReleaseGivesTheFamilyVersion) {
    // Each release is packed and then unpacked again. Reading stops at the first character that
    // fits neither a number nor a dot, so 6.1.0-18-amd64 gives 6.1.0. Missing parts become 0, a
    // fifth part is dropped, and a release without a leading number gives all zeros.
    struct Case {
        const char* release;
        const char* version;
    } cases[] = {{"6.1.0-18-amd64", "6.1.0.0"},
                 {"5.15.153.1-microsoft-standard-WSL2", "5.15.153.1"},
                 {"4", "4.0.0.0"},
                 {"6.8.0.1.7", "6.8.0.1"},
                 {"rc1", "0.0.0.0"}};
    for (const auto& c : cases) {
        EXPECT_EQ(SupportInformation::FourPartVersion(LinuxPlatformInformation::PackedVersion(c.release)), c.version)
            << c.release;
    }
    LinuxPlatformInformation platform("/opt/ostrel");
    EXPECT_EQ(platform.InstalledLocation(), "/opt/ostrel");
    EXPECT_EQ(platform.DeviceFamily(), "Linux");
    // The kernel running the tests is not known in advance, so this asks only that its packed
    // version can be parsed.
    EXPECT_NO_THROW(SupportInformation::FourPartVersion(platform.DeviceFamilyVersion()));
}

TEST(SupportInformationText, TheAnswerListsPackageSystemAndDevices) {
    FakePlatform platform;
    Devices devices;
    EXPECT_EQ(SupportInformation::Json(platform, devices),
              R"({"Package":{"DisplayName":"ostrel","Version":"0.1.0.0","InstalledLocation":"/opt/ostrel/bin"},)"
              R"("Os":{"DeviceFamily":"Linux","Version":"1.2.3.0","Devices":[]}})");
    // A port that cannot be probed must not cost the whole answer: the device stays listed with a
    // null PortName. Properties is JSON text held inside a JSON string, hence the escaped quotes.
    devices.devices = {{"ttyUSB0", "FTDI head"}, {"broken", "Broken"}};
    EXPECT_EQ(
        SupportInformation::Json(platform, devices),
        R"({"Package":{"DisplayName":"ostrel","Version":"0.1.0.0","InstalledLocation":"/opt/ostrel/bin"},)"
        R"("Os":{"DeviceFamily":"Linux","Version":"1.2.3.0","Devices":[)"
        R"({"Id":"ttyUSB0","Name":"FTDI head","Kind":1,"EnclosureLocation":null,)"
        R"("Properties":"{\"PortName\":\"/dev/ttyUSB0\"}"},)"
        R"({"Id":"broken","Name":"Broken","Kind":1,"EnclosureLocation":null,"Properties":"{\"PortName\":null}"}]}})");
}

TEST(SupportInformationText, TheUpdateAnswerWithAndWithoutAProduct) {
    // Without a product both links are still present but end where the id would go, while
    // productId and linkUri are null.
    EXPECT_EQ(StoreInformation::UpdatesJson(std::nullopt, std::nullopt),
              R"({"hasUpdates":false,"productId":null,"linkUri":null,)"
              R"("storeProtocolLink":"https://www.microsoft.com/store/apps/",)"
              R"("storeUrl":"ms-windows-store://pdp/?productid="})");
    const StoreProduct product{"9ABC", "https://www.microsoft.com/p/ostrel/9ABC", std::nullopt};
    EXPECT_EQ(StoreInformation::UpdatesJson(std::vector<std::string>{"ostrel 0.2"}, product),
              R"({"hasUpdates":true,"productId":"9ABC","linkUri":"https://www.microsoft.com/p/ostrel/9ABC",)"
              R"("storeProtocolLink":"https://www.microsoft.com/store/apps/9ABC",)"
              R"("storeUrl":"ms-windows-store://pdp/?productid=9ABC"})");
    // A known product with an empty list of updates still means there is nothing to install.
    EXPECT_EQ(Json::parse(StoreInformation::UpdatesJson(std::vector<std::string>{}, product))["hasUpdates"], false);
}

class SupportMethodsTest : public Testing::LocalFolderTest {
protected:
    void SetUp() override {
        // The base prepares the folder, so it has to run before the path is handed to the
        // services. The connector then looks for fake data in the same folder that WriteFile
        // fills.
        LocalFolderTest::SetUp();
        services.LocalFolder = folder;
    }
    std::unique_ptr<ReactConnector> Connector() {
        ReactConnector::Platform platform;
        platform.SerialDevices = devices;
        platform.Information = information;
        // Counts how often the connector asks for a store. The lambda captures the fixture, so a
        // connector must not outlive its test.
        platform.Store = [this] {
            ++storesMade;
            return store;
        };
        return std::make_unique<ReactConnector>(services, Modules::DeviceCommandContext{}, std::move(platform));
    }

    Varnok::Testing::ManualClock clock;
    Varnok::Testing::RecordingLog log;
    Varnok::Services::ThreadPool pool{4};
    // Built from the pool, clock and log, so it has to be declared after them: members are
    // initialised in the order of declaration.
    Modules::ModuleServices services{pool, clock, log, {}};
    std::shared_ptr<Devices> devices = std::make_shared<Devices>();
    std::shared_ptr<FakePlatform> information = std::make_shared<FakePlatform>();
    std::shared_ptr<Store> store = std::make_shared<Store>();
    // Atomic because the factory may run on a pool thread.
    std::atomic<int> storesMade{0};
};

TEST_F(SupportMethodsTest, SupportInfoResolvesOrRejectsWithThePlatformsFault) {
    auto connector = Connector();
    Testing::Outcome good;
    connector->GetSupportInfo(good.Promise());
    pool.WaitIdle();
    ASSERT_TRUE(good.resolved);
    EXPECT_EQ(Json::parse(*good.resolved)["Os"]["Devices"].dump(), "[]");

    // Changed after the connector was made, which also shows that the version is read on each call
    // and not kept from the first. Its dots make it invalid as a packed number.
    information->version = "10.0.19041";
    Testing::Outcome bad;
    connector->GetSupportInfo(bad.Promise());
    pool.WaitIdle();
    ASSERT_TRUE(bad.rejected);
    EXPECT_FALSE(bad.rejected->Code);
    EXPECT_EQ(bad.rejected->Message, "The device family version '10.0.19041' is not a decimal number.");
}

TEST_F(SupportMethodsTest, StoreMethodsShareOneContextMadeOnFirstUse) {
    auto connector = Connector();
    // The pointers keep each outcome at one address while the vector grows with calls still
    // running.
    std::vector<std::unique_ptr<Testing::Outcome>> outcomes;
    // Eight calls of both kinds compete on four threads for the first use of the store, yet the
    // factory may run only once.
    for (int i = 0; i < 8; ++i) {
        outcomes.push_back(std::make_unique<Testing::Outcome>());
        if (i % 2 == 0)
            connector->CheckForUpdates(outcomes.back()->Promise());
        else
            connector->GetStoreInfo(outcomes.back()->Promise());
    }
    pool.WaitIdle();
    EXPECT_EQ(storesMade, 1);
    for (int i = 0; i < 8; ++i) {
        if (i % 2 == 0) {
            EXPECT_EQ(Json::parse(*outcomes[i]->resolved)["productId"], nullptr);
        } else {
            // No product: the generic rejection, without a code.
            ASSERT_TRUE(outcomes[i]->rejected);
            EXPECT_FALSE(outcomes[i]->rejected->Code);
        }
    }

    // The pool is idle here, so the fake can be changed without a lock. The connector keeps the
    // same store object and sees the new product.
    store->product = StoreProduct{"9ABC", "https://example/9ABC", std::string(R"({"Title":"ostrel"})")};
    Testing::Outcome info, none;
    connector->GetStoreInfo(info.Promise());
    pool.WaitIdle();
    EXPECT_EQ(info.resolved, R"({"Title":"ostrel"})");
    // A product without extended data resolves with empty text; only a missing product rejects.
    store->product->ExtendedJsonData.reset();
    connector->GetStoreInfo(none.Promise());
    pool.WaitIdle();
    EXPECT_EQ(none.resolved, "");
}

TEST_F(SupportMethodsTest, CheckForUpdatesAnswersFromFakeDataWithoutTheStore) {
    WriteFile("CheckForUpdates.json", R"({"data": {"hasUpdates": true}})");
    auto connector = Connector();
    Testing::Outcome outcome;
    connector->CheckForUpdates(outcome.Promise());
    pool.WaitIdle();
    // The space after the colon survives, so the data member is passed on as written and not
    // parsed and dumped again.
    EXPECT_EQ(outcome.resolved, R"({"hasUpdates": true})");
    EXPECT_EQ(storesMade, 0);
}

}  // namespace
