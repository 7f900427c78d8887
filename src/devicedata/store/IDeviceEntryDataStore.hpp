/*
 * Declares the device store as an interface whose operations return futures. Lookups and parameter
 * changes name a device by technology, type and serial number, while additions take a whole Device
 * and state changes take the command entry itself. The free functions at the end accept a Device
 * for the three values and forward to the interface.
 */
#pragma once
// What the library asks of its host's device store: device entries, the
// commands queued for devices and endpoint activations.
#include <future>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/DateTime.hpp"
#include "core/devices/DeviceTechnology.hpp"
#include "core/devices/DeviceType.hpp"
#include "devicedata/identity/Device.hpp"
#include "devicedata/identity/DeviceEntry.hpp"
#include "devicedata/store/CommandEntry.hpp"

namespace Varnok::Devices::Model {
// Declarations are enough here because the types only appear in return types; code that calls or
// implements GetActivationsAsync needs the full definitions.
struct ActivationStatus;
struct ActivationStatusList;
}  // namespace Varnok::Devices::Model

namespace Varnok::Devices {

using TextMap = std::map<std::string, std::string>;
using OptionalText = std::optional<std::string>;

// Maps and entries come by const reference and may be the caller's locals, as in the
// SetParametersAsync helper, so an implementation must copy whatever it uses after returning its
// future.
class IDeviceEntryDataStore {
public:
    virtual ~IDeviceEntryDataStore() = default;

    virtual std::future<OptionalText> AddAsync(const Model::Device& device, OptionalText description,
                                               const TextMap& parameters) = 0;
    virtual std::future<OptionalText> AddAsync(const Model::Device& device, OptionalText description, bool force,
                                               const TextMap& parameters) = 0;
    virtual std::future<void> ChangeStateAsync(const Model::CommandEntry& command, Model::CommandState state,
                                               OptionalText note) = 0;
    // The map has the shape of CommandEntry::SubCommandStates but is not optional; a change
    // without sub-command states goes through the overload above.
    virtual std::future<void> ChangeStateAsync(const Model::CommandEntry& command, Model::CommandState state,
                                               const std::map<std::string, Model::CommandState>& subCommandStates,
                                               OptionalText note) = 0;
    // `state` none: every state.
    virtual std::future<std::vector<std::shared_ptr<const Model::CommandEntry>>> GetCommandsAsync(
        Model::DeviceTechnology technology, Model::DeviceType type, OptionalText serialNumber,
        std::optional<Model::CommandState> state) = 0;
    // IsEmptyCommand is false for a null pointer, so a caller that needs a real command has to
    // test for null as well as for the empty command.
    virtual std::future<std::shared_ptr<const Model::CommandEntry>> GetCurrentCommandAsync(
        Model::DeviceTechnology technology, Model::DeviceType type, OptionalText serialNumber) = 0;
    // Unlike the commands, the entry is not const, so its holder can change it; SetParametersAsync
    // is the call that stores parameters.
    virtual std::future<std::shared_ptr<Model::DeviceEntry>> GetAsync(Model::DeviceTechnology technology,
                                                                      Model::DeviceType type, OptionalText serialNumber,
                                                                      bool mergeDefault) = 0;
    // Completes when the parameters are stored; a failure faults the future.
    virtual std::future<void> SetParametersAsync(Model::DeviceTechnology technology, Model::DeviceType type,
                                                 OptionalText serialNumber,
                                                 const Model::TextParameters& setParameters) = 0;
    // The two overloads differ only in the types of the last two arguments, text here and dates
    // below. Passing std::nullopt for both is ambiguous, so at least one must be given its type.
    virtual std::future<Model::ActivationStatusList> GetActivationsAsync(OptionalText customer_uuid,
                                                                         OptionalText serial_number,
                                                                         OptionalText activation_date) = 0;
    virtual std::future<std::vector<Model::ActivationStatus>> GetActivationsAsync(OptionalText customer_uuid,
                                                                                  std::optional<DateTime> start_date,
                                                                                  std::optional<DateTime> end_date) = 0;
};

namespace IDeviceEntryDataStoreExtensions {

// Passes true for `mergeDefault`; a caller that wants false has to use the interface's own
// GetAsync.
std::future<std::shared_ptr<Model::DeviceEntry>> GetAsync(IDeviceEntryDataStore& dataStore,
                                                          const Model::Device& device);
// A later pair overwrites an earlier one of the same name.
std::future<void> SetParametersAsync(IDeviceEntryDataStore& dataStore, const Model::Device& device,
                                     const std::vector<std::pair<std::string, OptionalText>>& parameters);

}  // namespace IDeviceEntryDataStoreExtensions

}  // namespace Varnok::Devices
