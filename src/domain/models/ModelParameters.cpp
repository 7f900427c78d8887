/*
 * Builds the basic parameter object that the other factories start from and then adjust.
 */
#include "domain/models/ModelParameters.hpp"

#include "core/text/Ascii.hpp"

namespace Varnok::Ostrel::Models {

ParameterPtr StringParameter(Model::GroupAndOrder group, std::string_view name, std::optional<std::string> value,
                             std::string_view valueType) {
    auto parameter = std::make_shared<Model::SingleDeviceParameter>();
    parameter->Name = std::string(name);
    parameter->SetGroupAndOrder(group);
    parameter->ValueType = std::string(valueType);
    // An absent value is stored as it is, so the parameter still exists without one; callers that
    // want none must check first.
    parameter->Value = std::move(value);
    return parameter;
}

}  // namespace Varnok::Ostrel::Models
