#pragma once
// One setting of the programming screen: its name, group and value with limits.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/EnumNames.hpp"
#include "domain/records/GroupAndOrder.hpp"
#include "viewmodel/items/ProgrammableItemValue.hpp"

namespace Varnok::Ostrel::ViewModel {

VARNOK_ENUM(ProgrammableItemParameterType, std::int32_t,
    Undefined = 0,
    Alarm = 1,
    Encoder = 2,
    Endpoint = 3,
    Other = 4,
    Screen = 5);

class ProgrammableItem {
public:
    ProgrammableItem() = default;

    std::optional<std::string> Name;
    std::int32_t NameOrder = 0;
    // Group = g's description (absent for a number that is no member),
    // GroupOrder = g's number; the group itself is not kept and never written.
    void SetGroupAndOrder(Model::GroupAndOrder g);
    std::optional<std::string> Group;
    std::optional<std::int32_t> GroupOrder;
    std::optional<std::string> Id;
    std::optional<std::string> HwVersion;
    ProgrammableItemParameterType ParameterType = ProgrammableItemParameterType::Undefined;
    bool Locked = false;
    std::optional<bool> Enabled;
    std::optional<std::string> BannerText;
    std::optional<std::string> Tags;
    std::optional<std::string> Permission;
    std::optional<std::vector<OnChangeRule>> OnChange;
    std::optional<std::uint8_t> ChannelId;
    std::optional<bool> GroupEnabledDefault;
    std::optional<bool> GroupEnabledDefaultSkip;
    std::optional<std::string> ScreenGroup;
    std::optional<bool> Default;
    ProgrammableItemValuePtr Value;
    ProgrammableItemValuePtr HighValue;
    ProgrammableItemValuePtr LowValue;

    // Names as declared, enumeration values by name; the three values by run-time kind.
    JsonValue ToJson(const JsonForm& form = JsonForm::Programming()) const;
};

// The programming model's record of one electronic-meter alarm; never written.
class AlarmWithDurationData {
public:
    AlarmWithDurationData() = default;
    AlarmWithDurationData(std::string name, bool enabled, std::uint8_t key,
                          std::optional<std::uint32_t> duration = std::nullopt)
        : Name(std::move(name)), Value(enabled), Key(key), Duration(duration) {}

    std::string Name;
    // True when the alarm is enabled.
    bool Value = false;
    std::uint8_t Key = 0;
    std::optional<std::uint32_t> Duration;
};

}  // namespace Varnok::Ostrel::ViewModel
