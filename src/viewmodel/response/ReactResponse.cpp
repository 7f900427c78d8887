/*
 * Keeps decoded models grouped by key and turns the response into JSON. AddValue and RemoveValues
 * change the one shared store, which Find and AllValues read. On output, ToJsonText goes through
 * ToJsonValue, which lets the run-time kind write its members before the envelope's.
 */
#include "viewmodel/response/ReactResponse.hpp"

#include <nlohmann/json.hpp>

#include "viewmodel/response/RecordJson.hpp"

namespace Varnok::Ostrel::ViewModel {

void ReactResponse::AddValue(const DataPtr& data) {
    if (!data) return;
    // A linear search keeps one entry per key in first-filed order. Filing A1, B1, A2 gives A:
    // [A1, A2] and B: [B1], so AllValues returns A1, A2, B1.
    for (auto& [key, list] : values) {
        if (key == data->Key) {
            list.push_back(data);
            return;
        }
    }
    values.emplace_back(data->Key, std::vector<DataPtr>{data});
}

void ReactResponse::AddValues(const std::vector<DataPtr>& list) {
    for (const auto& data : list) AddValue(data);
}

std::vector<ReactResponse::DataPtr> ReactResponse::AllValues() const {
    std::vector<DataPtr> all;
    for (const auto& entry : values) all.insert(all.end(), entry.second.begin(), entry.second.end());
    return all;
}

void ReactResponse::RemoveValues(const Pelagon::PelagonKey& key) {
    // A key filed again after removal goes to the end of the order.
    std::erase_if(values, [&](const auto& entry) { return entry.first == key; });
}

// The pointer leads into the store, so use it before the next AddValue or RemoveValues, which may
// invalidate it.
const std::vector<ReactResponse::DataPtr>* ReactResponse::Find(const Pelagon::PelagonKey& key) const {
    for (const auto& [filed, list] : values) {
        if (filed == key) return &list;
    }
    return nullptr;
}

ReactResponse& ReactResponse::AddMessage(const std::optional<Message>& message) {
    if (!message) return *this;
    if (!Messages) Messages.emplace();
    Messages->push_back(*message);
    return *this;
}

ReactResponse& ReactResponse::AddMessage(Message::Severity severity, std::string message) {
    return AddMessage(Message(severity, std::move(message)));
}

std::string ReactResponse::Json() const { return ToJsonText(JsonForm::Envelope()); }

JsonValue ReactResponse::ToJsonValue(const JsonForm& form) const {
    JsonValue json = JsonValue::object();
    // JsonValue keeps insertion order, so this call must precede the envelope's for the kind's
    // members to come first.
    if (form.OwnKind) WriteKindMembers(json, form);
    WriteEnvelopeMembers(json, form);
    return json;
}

std::string ReactResponse::ToJsonText(const JsonForm& form) const { return form.Dump(ToJsonValue(form)); }

void ReactResponse::WriteKindMembers(JsonValue&, const JsonForm&) const {}

void ReactResponse::WriteEnvelopeMembers(JsonValue& json, const JsonForm& form) const {
    json[form.Name("Status")] = form.Enum(Status);
    if (Device) json[form.Name("Device")] = *Device;
    if (ProductCode) json[form.Name("ProductCode")] = *ProductCode;
    if (SerialNumber) json[form.Name("SerialNumber")] = *SerialNumber;
    json[form.Name("Error")] = WriteCodedError(Error, form);
    if (Messages) {
        JsonValue list = JsonValue::array();
        for (const auto& message : *Messages) list.push_back(WriteMessage(message, form));
        // The name is a literal and stays the same in every form. A list that exists but is empty
        // is written as [].
        json["messages"] = std::move(list);
    }
}

}  // namespace Varnok::Ostrel::ViewModel
