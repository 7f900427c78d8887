#pragma once
// What the parameter factories of the key models build: single displayed parameters.
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "domain/records/DeviceParameter.hpp"

namespace Varnok::Ostrel::Models {

using ParameterPtr = std::shared_ptr<Model::SingleDeviceParameter>;

// A "string" parameter of the group (its description and order) with that name and value.
ParameterPtr StringParameter(Model::GroupAndOrder group, std::string_view name, std::optional<std::string> value);

// None, empty or white space only.
bool IsBlank(const std::optional<std::string>& text);

}  // namespace Varnok::Ostrel::Models
