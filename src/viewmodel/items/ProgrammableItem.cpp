/*
 * Builds the JSON objects for programmable items and their units. An item's member names and its
 * parameter type go through the given JsonForm, while a unit uses fixed names. Name, NameOrder and
 * Locked are written every time; the other members are left out when they hold nothing.
 */
#include "viewmodel/items/ProgrammableItem.hpp"

#include "domain/extensions/EnumExtensions.hpp"

namespace Varnok::Ostrel::ViewModel {

namespace Detail {
JsonValue ScalarJson(const ItemScalar& value) {
    // The type held at run time picks the ValueJson overload.
    return std::visit([](const auto& v) { return ValueJson(v); }, value);
}
}  // namespace Detail

JsonValue ProgrammableItemUnit::ToJson() const {
    JsonValue json = JsonValue::object();
    json["UnitName"] = Detail::ValueJson(UnitName);
    json["UnitCode"] = UnitCode;
    return json;
}

void ProgrammableItem::SetGroupAndOrder(Model::GroupAndOrder g) {
    Group = Domain::Extensions::GetDescription(g);
    // The enum's own number becomes the order, so renumbering its members changes the JSON.
    GroupOrder = static_cast<std::int32_t>(g);
}

JsonValue ProgrammableItem::ToJson(const JsonForm& form) const {
    using Converter = PolymorphicWriteOnlyJsonConverter<ProgrammableItemValue<>>;
    JsonValue json = JsonValue::object();
    // Absence is decided by the value's own conversion to bool, and an absent member gets no key
    // at all, not a null.
    auto optional = [&](const char* name, const auto& value) {
        if (value) json[form.Name(name)] = Detail::ValueJson(value);
    };
    json[form.Name("Name")] = Detail::ValueJson(Name);
    json[form.Name("NameOrder")] = NameOrder;
    optional("Group", Group);
    optional("GroupOrder", GroupOrder);
    optional("Id", Id);
    optional("HwVersion", HwVersion);
    // Has no empty state, so Undefined plays that part.
    if (ParameterType != ProgrammableItemParameterType::Undefined) {
        json[form.Name("ParameterType")] = form.Enum(ParameterType);
    }
    json[form.Name("Locked")] = Locked;
    optional("Enabled", Enabled);
    optional("BannerText", BannerText);
    optional("Tags", Tags);
    optional("Permission", Permission);
    if (OnChange) json[form.Name("OnChange")] = *OnChange;
    optional("ChannelId", ChannelId);
    optional("GroupEnabledDefault", GroupEnabledDefault);
    optional("GroupEnabledDefaultSkip", GroupEnabledDefaultSkip);
    optional("ScreenGroup", ScreenGroup);
    optional("Default", Default);
    // These three hold polymorphic values, so they go through the converter, which also receives
    // the form.
    if (Value) json[form.Name("Value")] = Converter::Write(Value, form);
    if (HighValue) json[form.Name("HighValue")] = Converter::Write(HighValue, form);
    if (LowValue) json[form.Name("LowValue")] = Converter::Write(LowValue, form);
    return json;
}

}  // namespace Varnok::Ostrel::ViewModel
