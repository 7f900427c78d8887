/*
 * Checks the local stores in two ways: through a container that is set up as a host would do it,
 * and through the default paths taken from the environment. The first test points the settings
 * into a temporary folder, resolves the services and follows one batch from the sender to the
 * spool and log files. The second changes process-wide environment variables, so it relies on
 * scoped objects that undo their changes in reverse order.
 */
#include <gtest/gtest.h>
#include <stdlib.h>

#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "core/TempFolder.hpp"
#include "core/ioc/Container.hpp"
#include "core/services/FixedTimeProvider.hpp"
#include "core/services/InlineSettingsProvider.hpp"
#include "devicedata/local/DirectoryFileStore.hpp"
#include "devicedata/registrations/DomainConfiguration.hpp"
#include "devicedata/registrations/LocalStoresConfiguration.hpp"
#include "devicedata/sending/RestrictedSizeDeviceMessageBatchSender.hpp"
#include "devicedata/state/CollectionDeviceStateDataService.hpp"
#include "support/core/Utc.hpp"

using namespace Varnok;
using namespace Varnok::Devices;
using IocContainer::ConfigurationExpression;
using IocContainer::Container;

namespace {

// Sets an environment variable for one test and puts the old value back.
class ScopedVariable {
public:
    // The old value is copied into a string, because the pointer from getenv may no longer hold it
    // after setenv. A null value removes the variable, which is not the same as setting it to an
    // empty text.
    ScopedVariable(const char* name, const char* value) : name_(name) {
        if (const char* old = ::getenv(name)) old_ = old;
        value ? ::setenv(name, value, 1) : ::unsetenv(name);
    }
    // An empty old_ means the variable did not exist, so it is removed and not set to "".
    ~ScopedVariable() { old_ ? ::setenv(name_, old_->c_str(), 1) : ::unsetenv(name_); }

private:
    // Kept as a pointer, so the name must outlive the object; the string literals used here do.
    const char* name_;
    std::optional<std::string> old_;
};

}  // namespace

TEST(LocalStoresConfiguration, HostWithTheLocalStoresSendsABatchIntoTheSpoolFile) {
    Testing::TempFolder folder;
    auto settings = std::make_shared<Varnok::Services::InlineSettingsProvider>();
    settings->Add(std::string(LocalStoresConfiguration::StoreRootSetting), (folder.Path() / "store").string());
    settings->Add(std::string(LocalStoresConfiguration::SpoolFileSetting),
                  (folder.Path() / "q" / "spool.jsonl").string());
    settings->Add(std::string(LocalStoresConfiguration::MessageLogFileSetting), (folder.Path() / "log.jsonl").string());
    Container container([&](ConfigurationExpression& x) {
        x.Registry<DomainConfiguration>();
        // The registry is chosen by a text name, so a wrong name shows up when the test runs and
        // not when it compiles.
        x.Registry("Varnok.Devices.LocalStoresConfiguration", DeviceDataConfigurations());
    });
    // Injected before the first GetInstance, so that the services resolved below use the temporary
    // paths.
    container.Inject<Varnok::Services::ISettingsProvider>(settings);

    auto store = std::dynamic_pointer_cast<Local::DirectoryFileStore>(container.GetInstance<IFileStore>());
    ASSERT_TRUE(store);
    EXPECT_EQ(store->Root(), folder.Path() / "store");
    // A second request must give the same store object.
    EXPECT_EQ(store, container.GetInstance<IFileStore>());
    EXPECT_TRUE(container.GetInstance<ICollectionDeviceStateDataService>("File Store"));

    Varnok::Services::FixedTimeProvider time(Testing::Utc(2024, 5, 6, 7, 8, 9));
    Messages::DeviceMessageBatch batch(time);
    batch.deviceId = "Pelagon.Endpoint.42";
    // Two messages go into the batch, so the one-line check below shows that a batch becomes one
    // record and not one per message.
    for (const char* type : {"first", "second"}) {
        auto message = std::make_shared<Messages::BaseMessage>();
        message->type = type;
        batch.messages.push_back(message);
    }
    container.GetInstance<IDeviceMessageBatchSender>("Restricted Size")->SendAsync(batch).get();

    const auto spool = Testing::TempFolder::Read(folder.Path() / "q" / "spool.jsonl");
    // back() on an empty string is undefined, so this check has to stop the test first.
    ASSERT_FALSE(spool.empty());
    EXPECT_EQ(spool.back(), '\n');
    EXPECT_EQ(spool.find('\n'), spool.size() - 1) << "one record, one line";
    const auto line = nlohmann::json::parse(spool);
    EXPECT_EQ(line["PartitionKey"], "Pelagon.Endpoint.42");
    // Data holds the batch as JSON text inside a string, not as a nested object.
    EXPECT_EQ(line["Data"].get<std::string>(), batch.ToJsonText());
    EXPECT_FALSE(Testing::TempFolder::Read(folder.Path() / "log.jsonl").empty());
}

TEST(LocalStoresConfiguration, DefaultsLieUnderTheUserDataFolderNeverTheWorkingDirectory) {
    {
        ScopedVariable data("XDG_DATA_HOME", "/data/home");
        EXPECT_EQ(LocalStoresConfiguration::DefaultSpoolFile(), "/data/home/Varnok/Queue/spool.jsonl");
    }
    ScopedVariable home("HOME", "/home/tech");
    // A missing, an empty and a relative XDG_DATA_HOME are treated alike: the path falls back to
    // .local/share under HOME.
    for (const char* data : {static_cast<const char*>(nullptr), "", "relative/data"}) {
        ScopedVariable variable("XDG_DATA_HOME", data);
        EXPECT_EQ(LocalStoresConfiguration::DefaultStoreRoot(), "/home/tech/.local/share/Varnok/ObjectStore");
    }
    // With neither variable giving an absolute path, DataFolder throws and does not return a path
    // relative to the working directory. The inner HOME is undone first, which brings back
    // "/home/tech" before the outer object restores the original.
    ScopedVariable noData("XDG_DATA_HOME", nullptr);
    ScopedVariable relativeHome("HOME", "tech");
    EXPECT_THROW(LocalStoresConfiguration::DataFolder(), InvalidOperationException);
}
