/*
 * Converts errors, messages, actions and parameters to JSON for the response writers. Names follow
 * the form except in messages, where they are fixed. Parameters also get their members reordered,
 * since their own ToJson does not take care of the order wanted here.
 */
#include "viewmodel/response/RecordJson.hpp"

#include <array>
#include <string_view>

#include "domain/json/JsonValues.hpp"

namespace Varnok::Ostrel::ViewModel {

using Domain::JsonValues::Nullable;

JsonValue WriteCodedError(const std::optional<Model::CodedError>& error, const JsonForm& form) {
    if (!error) return JsonValue(nullptr);
    JsonValue json = JsonValue::object();
    json[form.Name("Code")] = Nullable(error->Code);
    json[form.Name("Message")] = Nullable(error->Message);
    json[form.Name("Action")] = Nullable(error->Action);
    json[form.Name("Reason")] = Nullable(error->Reason);
    json[form.Name("Severity")] = Nullable(error->Severity);
    json[form.Name("ExceptionMessage")] = Nullable(error->ExceptionMessage);
    json[form.Name("StackTrace")] = nullptr;
    json[form.Name("Source")] = nullptr;
    if (error->Data) {
        JsonValue data = JsonValue::object();
        // The keys of the error's data are renamed by the form like declared members; the values
        // are written unchanged.
        for (const auto& [key, value] : *error->Data) data[form.Name(key)] = value;
        json[form.Name("Data")] = std::move(data);
    } else {
        json[form.Name("Data")] = nullptr;
    }
    return json;
}

JsonValue WriteMessage(const Model::Message& message, const JsonForm& form) {
    JsonValue json = JsonValue::object();
    json["severity"] = form.Enum(message.MessageSeverity);
    json["message"] = message.MessageText;
    return json;
}

JsonValue WriteAction(const Model::DeviceAction* action, const JsonForm& form) {
    if (action == nullptr) return JsonValue(nullptr);
    return action->ToJson(form.Naming);
}

// Renders the parameter once, then copies it in two passes: first the members not listed as base,
// then the base ones. Each pass keeps the rendered order, so Name, Limit, Group would become
// Limit, Name, Group.
JsonValue PolymorphicWriter<Model::DeviceParameter>::Write(const Model::DeviceParameter& parameter,
                                                           const JsonForm& form) {
    // A member that DeviceParameter writes but this list lacks would be placed among the kind's
    // own members.
    static constexpr std::array<std::string_view, 7> BaseMembers{"Name",      "Group", "OrderName", "OrderGroup",
                                                                 "ValueType", "Tags",  "Permission"};
    // Kept in a named variable because items() refers to it throughout both loops.
    const JsonValue written = parameter.ToJson(form.Naming);
    auto isBase = [&](const std::string& key) {
        for (auto name : BaseMembers) {
            // The rendered keys already follow the form's naming, so the declared name must be
            // converted before comparing.
            if (form.Name(name) == key) return true;
        }
        return false;
    };
    JsonValue json = JsonValue::object();
    for (const auto& [key, value] : written.items()) {
        if (!isBase(key)) json[key] = value;
    }
    for (const auto& [key, value] : written.items()) {
        if (isBase(key)) json[key] = value;
    }
    return json;
}

}  // namespace Varnok::Ostrel::ViewModel
