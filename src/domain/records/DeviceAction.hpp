#pragma once
// An operation the front end may offer after a read: a button calling a
// native method, with its dialog texts and permission.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "domain/records/DeviceParameter.hpp"

namespace Varnok::Ostrel::Model {

class DeviceAction {
public:
    DeviceAction() = default;
    // A shallow copy: the follow-up action and the two maps stay shared with src.
    DeviceAction(const DeviceAction& src) = default;
    DeviceAction& operator=(const DeviceAction&) = default;

    std::optional<std::string> Name;
    std::optional<std::string> Group;
    std::optional<std::string> Method;
    bool Enabled = false;
    std::int32_t OrderName = 0;
    std::int32_t OrderGroup = 0;
    std::optional<std::string> Permission;
    std::optional<std::string> Tags;
    bool Cancelable = false;
    // Group = g's description, OrderGroup = g's value; never written.
    void SetGroupAndOrder(GroupAndOrder g);
    // Name = a's description, OrderName = a's value; never written.
    void SetNameAndOrder(ActionNameAndOrder a);
    std::shared_ptr<DeviceAction> Action;
    std::shared_ptr<UntypedMap> Confirmation;
    std::shared_ptr<UntypedMap> Acknowledgement;
    std::optional<std::string> Title;
    std::optional<std::string> Message;
    std::optional<std::string> ProgressEvent;

    // Tags and the last six members are left out while null.
    Json ToJson(Domain::JsonNaming naming = Domain::JsonNaming::Declared) const;
};

}  // namespace Varnok::Ostrel::Model
