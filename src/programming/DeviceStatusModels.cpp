/*
 * Reads single device values from parameters (status flags, up time, temperature, battery voltage
 * and consumption) and turns them into texts and endpoint parameters. ReadValue does the decoding
 * for each model: it rewinds the value, reads one integer and leaves the field absent when there
 * is no data. The status model can also be built from a JSON list, where Member checks each level
 * on the way down. The nested ParameterFactory types wrap a model's value for the endpoint's read
 * view, and they differ in what they do when it is absent.
 */
#include "programming/DeviceStatusModels.hpp"

#include <algorithm>

#include <fmt/format.h>

#include "core/EnumNames.hpp"
#include "core/Exceptions.hpp"
#include "core/text/JsonText.hpp"
#include "domain/extensions/EnumExtensions.hpp"
#include "domain/json/JsonExtensions.hpp"
#include "domain/models/ModelParameters.hpp"
#include "domain/records/GroupAndOrder.hpp"
#include "domain/vocabulary/Parameters.hpp"
#include "programming/ProgrammingJsonParseException.hpp"

namespace Varnok::Ostrel::Domain::Model::Pelagon::Data {

using Varnok::Ostrel::Model::GroupAndOrder;
using Varnok::Ostrel::Model::SingleDeviceParameter;
using Varnok::Pelagon::Model::PropertyVisitor;
using Varnok::Pelagon::Model::ToProperty;
using Vocabulary = Varnok::Ostrel::Parameters;

namespace {

// The parameter of an endpoint's read view: group "Endpoint", order 1100.
ParameterPtrOut EndpointParameter(std::string_view name, std::string valueType, std::string value) {
    // StringParameter takes the value before its type, the reverse of this helper's own order;
    // both are texts, so take care when changing a call.
    return Varnok::Ostrel::Models::StringParameter(GroupAndOrder::Endpoint, name, std::move(value), valueType);
}

// Rewinds the parameter's value and reads it; nothing for a parameter without one.
template <class T, class Read>
void ReadValue(const PelagonData::ParameterPtr& parameter, std::optional<T>& into, Read read) {
    // The target keeps what it held before, so a field never set stays absent rather than becoming
    // 0.
    if (!parameter || !parameter->Data) return;
    parameter->Data->SeekToBeginning();
    into = read(*parameter->Data);
}

// The names are static, so the returned reference stays valid after the call. Booleans are split
// into "True" and "False" by value, and whatever matches no test is reported as "Null".
const std::string& ElementKind(const JsonExtensions::JsonElement& element) {
    static const std::string names[] = {"Object", "Array", "String", "Number", "True", "False", "Null"};
    if (element.is_object()) return names[0];
    if (element.is_array()) return names[1];
    if (element.is_string()) return names[2];
    if (element.is_number()) return names[3];
    if (element.is_boolean()) return element.get<bool>() ? names[4] : names[5];
    return names[6];
}

// Gives a reference rather than a copy, so the parsed document must outlive its use. Checking for
// an object first keeps a wrong type and a missing key apart as two different exceptions.
const JsonExtensions::JsonElement& Member(const JsonExtensions::JsonElement& element, const char* name) {
    if (!element.is_object())
        throw InvalidOperationException(fmt::format(
            "The requested operation requires an element of type 'Object', but the target element has type '{}'.",
            ElementKind(element)));
    if (const auto* found = Varnok::Text::JsonMember(element, name)) return *found;
    throw KeyNotFoundException("The given key was not present in the dictionary.");
}

}  // namespace

// ---- DeviceStatusModel ----

void DeviceStatusModel::ProcessParameter(const ParameterPtr& parameter) {
    ReadValue(parameter, StatusRaw, [](IO::StreamBase& s) { return s.ReadUInt16(); });
    PelagonData::ProcessParameter(parameter);
}

std::optional<std::vector<DeviceStatusModel::Statuses>> DeviceStatusModel::StatusList() const {
    if (!StatusRaw) return std::nullopt;
    std::vector<Statuses> list;
    for (const auto& entry : EnumNames<Statuses>::Entries) {
        const auto bits = static_cast<uint16_t>(entry.Value);
        // A member of value 0 would match any status, so it is excluded. A member with several
        // bits needs them all: for 0x0006, raw 0x0007 matches and raw 0x0002 does not.
        if (bits != 0 && (*StatusRaw & bits) == bits) list.push_back(entry.Value);
    }
    return list;
}

bool DeviceStatusModel::HasActiveStatuses() const {
    const auto list = StatusList();
    // False covers three cases: no status was read, the status is 0, or its set bits match no
    // member.
    return list && !list->empty();
}

std::optional<std::vector<std::string>> DeviceStatusModel::StatusDescriptions() const {
    const auto list = StatusList();
    if (!list) return std::nullopt;
    std::vector<std::string> descriptions;
    for (const auto status : *list) descriptions.push_back(Extensions::GetDescription(status).value_or(""));
    return descriptions;
}

std::optional<std::string> DeviceStatusModel::StatusString() const {
    auto descriptions = StatusDescriptions();
    if (!descriptions) return std::nullopt;
    // Ordered by text, unlike StatusList, which keeps the order of the enum's entries. A status
    // without flags gives an empty string, a missing one no value.
    std::sort(descriptions->begin(), descriptions->end());
    return fmt::format("{}", fmt::join(*descriptions, ", "));
}

// Builds the raw status from the items' flags. With setStatus false, each named item sets its flag
// whatever its "Value" says; with setStatus true, only items whose value is false do. For item A
// with true and item B with false, the first gives A and B, the second B alone.
std::shared_ptr<DeviceStatusModel> DeviceStatusModel::GetDeviceStatusFromJson(const std::string& json, bool setStatus) {
    auto model = std::make_shared<DeviceStatusModel>();
    const auto root = Varnok::Text::ParseJson<JsonExtensions::JsonElement>(json);
    const auto& data = Member(root, "Data");
    if (!data.is_array())
        throw InvalidOperationException(fmt::format(
            "The requested operation requires an element of type 'Array', but the target element has type '{}'.",
            ElementKind(data)));
    uint16_t status = 0;
    for (const auto& element : data) {
        try {
            const auto name = JsonExtensions::GetString(element, "Name");
            // An item without a name is skipped before its "Value" is looked at, so a bad value
            // there raises no error.
            if (!name) continue;
            (void)JsonExtensions::GetValueAsBool(element, "Enabled");
            // The flag must sit two levels down, as in {"Value": {"Value": true}}. A bare boolean
            // in "Value" is refused by the outer Member call, since it is not an object.
            const auto& inner = Member(Member(element, "Value"), "Value");
            if (!inner.is_boolean())
                throw InvalidOperationException(fmt::format(
                    "The requested operation requires an element of type 'True', but the target element has type "
                    "'{}'.",
                    ElementKind(inner)));
            const auto member = Extensions::GetValueFromDescription<Statuses>(*name);
            // Bitwise: an item named twice must not carry into the next flag.
            if (!setStatus || !inner.get<bool>()) status |= static_cast<uint16_t>(member);
        } catch (const ProgrammingJsonParseException&) {
            // Passed on unchanged, so an error that already names its JSON element is not wrapped
            // a second time.
            throw;
        } catch (...) {
            throw ProgrammingJsonParseException("Deserializing alarms", element, std::current_exception());
        }
    }
    // Set even when no item contributed: an empty list gives status 0, so StatusList is empty
    // rather than absent.
    model->StatusRaw = status;
    return model;
}

void DeviceStatusModel::VisitProperties(const PropertyVisitor& visit) const {
    PelagonData::VisitProperties(visit);
    visit("StatusRaw", ToProperty(StatusRaw));
    visit("HasActiveStatuses", ToProperty(HasActiveStatuses()));
    visit("StatusString", ToProperty(StatusString()));
}

// ---- DeviceUptimeModel ----

DeviceUptimeModel::DeviceUptimeModel(const ParameterPtr& parameter) : PelagonData(Key) {
    PelagonData::ProcessParameter(parameter);
    // ReadValue rewinds first, so the number is read from the first byte wherever the base class
    // left the stream.
    ReadValue(parameter, UpTime, [](IO::StreamBase& s) { return s.ReadUInt32(); });
}

std::string DeviceUptimeModel::Format(const Formatter& formatter) const {
    // Callers must check UpTime first or be ready for this exception; FormattedUpTime passes it
    // on.
    if (!UpTime) throw InvalidOperationException("Nullable object must have a value.");
    const int64_t total = *UpTime;
    // Splits by repeated division. 93784 seconds are 1 day with 7384 left, then 2 hours with 184
    // left, then 3 minutes and 4 seconds, which FormattedUpTime shows as "1:02:03:04". Days are
    // not capped or padded.
    const int64_t days = total / 86400;
    int64_t rest = total % 86400;
    const int64_t hours = rest / 3600;
    rest %= 3600;
    return formatter(total, days, hours, rest / 60, rest % 60);
}

std::string DeviceUptimeModel::FormattedUpTime() const {
    return Format([](int64_t, int64_t days, int64_t hours, int64_t minutes, int64_t seconds) {
        return fmt::format("{:01}:{:02}:{:02}:{:02}", days, hours, minutes, seconds);
    });
}

ParameterPtrOut DeviceUptimeModel::ParameterFactory::UpTime() const {
    // Without an up time this throws from FormattedUpTime, whereas the temperature factory returns
    // null for a missing reading.
    return EndpointParameter(Vocabulary::EndpointUpTime, "string", Model->FormattedUpTime());
}

void DeviceUptimeModel::VisitProperties(const PropertyVisitor& visit) const {
    PelagonData::VisitProperties(visit);
    visit("UpTime", ToProperty(UpTime));
    // The check keeps a model without an up time visitable: the property is then reported as empty
    // instead of the formatting throwing.
    visit("FormattedUpTime", UpTime ? ToProperty(FormattedUpTime()) : std::monostate{});
}

// ---- DeviceTemperature ----

DeviceTemperature::DeviceTemperature(const ParameterPtr& parameter) : PelagonData(Key) {
    PelagonData::ProcessParameter(parameter);
    ReadValue(parameter, RawTemperature, [](IO::StreamBase& s) { return s.ReadInt16(); });
}

std::optional<double> DeviceTemperature::TemperatureC() const {
    if (!RawTemperature) return std::nullopt;
    return static_cast<double>(*RawTemperature / 10);
}

ParameterPtrOut DeviceTemperature::ParameterFactory::EndpointTemperature() const {
    if (Model == nullptr) return nullptr;
    const auto celsius = Model->TemperatureC();
    // No reading means no parameter at all, so callers must expect null here.
    if (!celsius) return nullptr;
    return EndpointParameter(Vocabulary::EndpointTemperature, "string", fmt::format("{} \u00B0C", *celsius));
}

void DeviceTemperature::VisitProperties(const PropertyVisitor& visit) const {
    PelagonData::VisitProperties(visit);
    visit("RawTemperature", ToProperty(RawTemperature));
    visit("TemperatureC", ToProperty(TemperatureC()));
}

// ---- battery ----

PrimaryBatteryVoltageModel::PrimaryBatteryVoltageModel(const ParameterPtr& parameter) : PelagonData(Key) {
    PelagonData::ProcessParameter(parameter);
    ReadValue(parameter, Voltage, [](IO::StreamBase& s) { return s.ReadUInt16(); });
}

ParameterPtrOut PrimaryBatteryVoltageModel::ParameterFactory::Voltage() const {
    const auto& voltage = Model->Voltage;
    // A missing voltage still yields a parameter, with empty text. It goes under the same name as
    // the consumption parameter below; the value types "string" and "battery-life" tell the two
    // apart.
    return EndpointParameter(Vocabulary::EndpointBatteryLife, "string", voltage ? std::to_string(*voltage) : "");
}

void PrimaryBatteryVoltageModel::VisitProperties(const PropertyVisitor& visit) const {
    PelagonData::VisitProperties(visit);
    visit("Voltage", ToProperty(Voltage));
}

BatteryConsumptionModel::BatteryConsumptionModel(const ParameterPtr& parameter) : PelagonData(Key) {
    PelagonData::ProcessParameter(parameter);
    ReadValue(parameter, ConsumptionRaw, [](IO::StreamBase& s) { return s.ReadUInt32(); });
}

ParameterPtrOut BatteryConsumptionModel::ParameterFactory::Consumption() const {
    // Passes on the text of Consumption(), not the raw number that the constructor read.
    return EndpointParameter(Vocabulary::EndpointBatteryLife, "battery-life", Model->Consumption());
}

void BatteryConsumptionModel::VisitProperties(const PropertyVisitor& visit) const {
    PelagonData::VisitProperties(visit);
    visit("ConsumptionRaw", ToProperty(ConsumptionRaw));
    visit("Consumption", ToProperty(Consumption()));
}

}  // namespace Varnok::Ostrel::Domain::Model::Pelagon::Data
