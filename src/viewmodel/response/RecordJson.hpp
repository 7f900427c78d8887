#pragma once
// The domain records inside a response, written under a form's rules.
#include <memory>
#include <optional>

#include "errors/CodedError.hpp"
#include "domain/records/DeviceAction.hpp"
#include "domain/records/DeviceParameter.hpp"
#include "domain/records/Message.hpp"
#include "viewmodel/response/PolymorphicWriteOnlyJsonConverter.hpp"

namespace Varnok::Ostrel::ViewModel {

// Every member, nulls included; the stack trace and the source are always
// written as null, so no internal detail reaches the screen.
JsonValue WriteCodedError(const std::optional<Model::CodedError>& error, const JsonForm& form);

// {"severity", "message"}: these names are the same in every form.
JsonValue WriteMessage(const Model::Message& message, const JsonForm& form);

JsonValue WriteAction(const Model::DeviceAction* action, const JsonForm& form);

// A parameter's own kind's members come first, then those of DeviceParameter.
template <>
struct PolymorphicWriter<Model::DeviceParameter> {
    static JsonValue Write(const Model::DeviceParameter& parameter, const JsonForm& form);
};

}  // namespace Varnok::Ostrel::ViewModel
