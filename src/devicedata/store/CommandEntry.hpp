#pragma once
// A command queued for a device, and the shared empty command that stands for none.
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "core/EnumNames.hpp"

namespace Varnok::Devices::Model {

VARNOK_ENUM(CommandState, std::int32_t, Pending = 0, Active = 1, Completed = 2, Canceled = 3, Failed = 4);

struct CommandEntry {
    // None marks the empty command.
    std::optional<std::string> DeviceId;
    std::optional<std::string> Description;
    std::optional<std::string> Issued;
    CommandState State = CommandState::Pending;
    bool Forced = false;
    std::optional<std::string> SentInPacket;
    std::optional<std::string> ParentKey;
    std::int32_t Retries = 0;
    std::map<std::string, std::string> Parameters;
    std::optional<std::map<std::string, CommandState>> SubCommandStates;

    // Created once, on first use.
    static const std::shared_ptr<const CommandEntry>& NullCommandEntry();
};

namespace CommandEntryExtensions {
// True for an entry without a device; false for none.
bool IsEmptyCommand(const CommandEntry* entry);
inline bool IsEmptyCommand(const std::shared_ptr<const CommandEntry>& entry) { return IsEmptyCommand(entry.get()); }
}  // namespace CommandEntryExtensions

}  // namespace Varnok::Devices::Model
