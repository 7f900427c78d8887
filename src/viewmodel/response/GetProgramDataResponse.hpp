#pragma once
// The answer of the programming screen and of the active-alarms read.
#include <memory>
#include <string>
#include <vector>

#include "viewmodel/items/ProgrammableItem.hpp"
#include "viewmodel/response/ResponseKinds.hpp"

namespace Varnok::Ostrel::ViewModel {

class GetProgramDataResponse : public ReactResponse {
public:
    GetProgramDataResponse() = default;

    std::vector<ProgrammableItem> Data;
    ActionList Actions;
    // Names to values of any kind, written by their run-time kind.
    Model::UntypedMap ExtraData;
    // Left out of JSON while null.
    std::shared_ptr<DrissellcdData> Drissellcd;

    // The programming form.
    std::string Json() const override;

protected:
    void WriteKindMembers(JsonValue& json, const JsonForm& form) const override;
};

}  // namespace Varnok::Ostrel::ViewModel
