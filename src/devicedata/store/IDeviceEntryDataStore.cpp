/*
 * Takes a Device apart into the technology, type and serial number the store asks for, and hands
 * back the store's own future without waiting.
 */
#include "devicedata/store/IDeviceEntryDataStore.hpp"

namespace Varnok::Devices::IDeviceEntryDataStoreExtensions {

std::future<std::shared_ptr<Model::DeviceEntry>> GetAsync(IDeviceEntryDataStore& dataStore,
                                                          const Model::Device& device) {
    return dataStore.GetAsync(device.Technology, device.Type, device.SerialNumber, true);
}

std::future<void> SetParametersAsync(IDeviceEntryDataStore& dataStore, const Model::Device& device,
                                     const std::vector<std::pair<std::string, OptionalText>>& parameters) {
    Model::TextParameters map;
    for (const auto& [name, value] : parameters) map[name] = value;
    // `map` is gone once this returns, so the store must copy what it needs before handing back
    // its future.
    return dataStore.SetParametersAsync(device.Technology, device.Type, device.SerialNumber, map);
}

}  // namespace Varnok::Devices::IDeviceEntryDataStoreExtensions
