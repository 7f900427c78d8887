#pragma once
// A displayed parameter whose value is a map of names to values of any kind.
// It holds the map itself, so it needs the whole JSON library, unlike the
// other parameters.
#include <optional>

#include <nlohmann/json.hpp>

#include "domain/json/JsonNaming.hpp"
#include "domain/records/DeviceParameter.hpp"

namespace Varnok::Ostrel::Model {

class DeviceParameterMultiValue : public DeviceParameter {
public:
    std::optional<UntypedMap> Value;

    Json ToJson(Domain::JsonNaming naming = Domain::JsonNaming::Declared) const override;
};

}  // namespace Varnok::Ostrel::Model
