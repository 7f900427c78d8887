/*
 * Gives a key its displayed parameter. Registration wraps the group, name, value type and decoding
 * function in a per-key mapper; mapping a reply then runs that function on the rewound value and
 * adds its text to the response. A missing or empty value adds nothing.
 */
#include "domain/mapping/PelagonParameterMapper.hpp"

namespace Varnok::Ostrel::Mapping {

void SimplePelagonParameterMapper::Map(const ParameterPtr& parameter, IReadResponse& response) {
    auto* data = Detail::RewoundData(parameter);
    if (data == nullptr) return;
    auto result = std::make_shared<Model::SingleDeviceParameter>();
    result->ValueType = "string";
    result->SetGroupAndOrder(group);
    result->Name = name;
    // Decoding comes before the add, so a getValue that throws leaves no half-filled parameter in
    // the response.
    result->Value = getValue(*data);
    result->ValueType = valueType;
    response.Parameters().Add(std::move(result));
}

PelagonParameterMapper& PelagonParameterMapper::AddParameter(const PelagonKey& key, Model::GroupAndOrder group,
                                                             std::string name,
                                                             std::function<std::string(IO::StreamBase&)> getValue,
                                                             std::string valueType) {
    return AddMapper(key, std::make_shared<SimplePelagonParameterMapper>(group, std::move(name), std::move(getValue),
                                                                         std::move(valueType)));
}

}  // namespace Varnok::Ostrel::Mapping
