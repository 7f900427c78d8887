/*
 * Registers the batch sender and the collection device state service, each under an instance name,
 * so that a host can ask for them by interface.
 */
#include "devicedata/registrations/DomainConfiguration.hpp"

#include "devicedata/sending/RestrictedSizeDeviceMessageBatchSender.hpp"
#include "devicedata/state/CollectionDeviceStateDataService.hpp"

namespace Varnok::Devices {

DomainConfiguration::DomainConfiguration() {
    For<IDeviceMessageBatchSender>().Use<RestrictedSizeDeviceMessageBatchSender>().Named("Restricted Size");
    For<ICollectionDeviceStateDataService>().Use<Services::FileStoreCollectionDeviceStateDataService>().Named(
        "File Store");
}

}  // namespace Varnok::Devices
