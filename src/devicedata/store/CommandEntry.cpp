/*
 * Recognises an empty command by its missing DeviceId alone, so any entry without one counts, not
 * just the shared instance from NullCommandEntry.
 */
#include "devicedata/store/CommandEntry.hpp"

namespace Varnok::Devices::Model {

const std::shared_ptr<const CommandEntry>& CommandEntry::NullCommandEntry() {
    static const std::shared_ptr<const CommandEntry> entry = std::make_shared<const CommandEntry>();
    return entry;
}

bool CommandEntryExtensions::IsEmptyCommand(const CommandEntry* entry) { return entry != nullptr && !entry->DeviceId; }

}  // namespace Varnok::Devices::Model
