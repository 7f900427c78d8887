/*
 * Checks that two named services resolve from the container only once the host has supplied a
 * queue sender, a message log, a file store and settings. The same container is asked before and
 * after the injections, and the casts show which concrete class stands behind each name.
 */
#include <gtest/gtest.h>

#include "core/TempFolder.hpp"
#include "core/ioc/Container.hpp"
#include "core/services/InlineSettingsProvider.hpp"
#include "devicedata/local/DirectoryFileStore.hpp"
#include "devicedata/local/FileMessageLog.hpp"
#include "devicedata/local/SpoolQueueSender.hpp"
#include "devicedata/registrations/DomainConfiguration.hpp"
#include "devicedata/sending/RestrictedSizeDeviceMessageBatchSender.hpp"
#include "devicedata/state/CollectionDeviceStateDataService.hpp"

using namespace Varnok;
using namespace Varnok::Devices;
using IocContainer::ConfigurationExpression;
using IocContainer::Container;

TEST(DomainConfiguration, ResolvesBothServicesOnceTheHostServicesAreThere) {
    Testing::TempFolder folder;
    Container container([](ConfigurationExpression& x) { x.Registry<DomainConfiguration>(); });
    // These failed lookups must leave nothing behind in the container, because the same names have
    // to resolve further down.
    EXPECT_ANY_THROW(container.GetInstance<IDeviceMessageBatchSender>("Restricted Size"));
    EXPECT_ANY_THROW(container.GetInstance<ICollectionDeviceStateDataService>("File Store"));

    container.Inject<IQueueSender>(std::make_shared<Local::SpoolQueueSender>(folder.Path() / "q.jsonl"));
    container.Inject<IMessageLog>(std::make_shared<Local::FileMessageLog>(folder.Path() / "log.jsonl"));
    container.Inject<IFileStore>(std::make_shared<Local::DirectoryFileStore>(folder.Path() / "store"));
    container.Inject<Varnok::Services::ISettingsProvider>(std::make_shared<Varnok::Services::InlineSettingsProvider>());

    auto sender = container.GetInstance<IDeviceMessageBatchSender>("Restricted Size");
    // The cast gives null, and the check fails, if another implementation is registered under this
    // name.
    EXPECT_TRUE(std::dynamic_pointer_cast<RestrictedSizeDeviceMessageBatchSender>(sender));
    auto state = container.GetInstance<ICollectionDeviceStateDataService>("File Store");
    EXPECT_TRUE(std::dynamic_pointer_cast<Devices::Services::FileStoreCollectionDeviceStateDataService>(state));
}
