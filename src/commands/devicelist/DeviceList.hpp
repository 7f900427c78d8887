#pragma once
// The home screen's answer: a card per kind of device the tool handles, with
// what can be started without reading a device, the expert-mode card and
// the left navigation.
#include <memory>
#include <string>
#include <vector>

#include "viewmodel/response/ResponseKinds.hpp"

namespace Varnok::Ostrel::Commands {

class DeviceList : public ViewModel::ReactResponse {
public:
    DeviceList() = default;

    std::vector<std::shared_ptr<ViewModel::ReadResponse>> Devices;
    std::shared_ptr<ViewModel::ReadResponse> ExpertMode;
    ViewModel::ActionList LeftNavActions;

    // Indented, names as declared, enumeration values by name; the list's own
    // members before the envelope's.
    std::string Json() const override;
    static ViewModel::JsonForm Form();

protected:
    void WriteKindMembers(ViewModel::JsonValue& json, const ViewModel::JsonForm& form) const override;
};

}  // namespace Varnok::Ostrel::Commands
