#pragma once
// What the parameter factories of the key models build: single displayed parameters.
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "core/text/Ascii.hpp"

#include "domain/records/DeviceParameter.hpp"

namespace Varnok::Ostrel::Models {

using ParameterPtr = std::shared_ptr<Model::SingleDeviceParameter>;

// A parameter of the group (its description and order) with that name and value, of value type "string"
// unless another is given.
ParameterPtr StringParameter(Model::GroupAndOrder group, std::string_view name, std::optional<std::string> value,
                             std::string_view valueType = "string");

// None, empty or white space only.
using Varnok::Text::Ascii::IsBlank;

}  // namespace Varnok::Ostrel::Models
