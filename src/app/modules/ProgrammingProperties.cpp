/*
 * Recomputes dependent screen items from a JSON request, without device access or kept state. Each
 * getter decodes the request, checks the members it needs, derives a list or an item's limits, and
 * passes the result to Write, which wraps it as a property change. Bad input leaves as an
 * exception, so the first failing check decides what the caller is told.
 */
#include "app/modules/ProgrammingProperties.hpp"

#include <cmath>
#include <cstdint>
#include <limits>
#include <utility>

#include <nlohmann/json.hpp>

#include "app/modules/ApiException.hpp"
#include "core/EnumNames.hpp"
#include "core/text/JsonText.hpp"
#include "core/text/StringExtensions.hpp"
#include "domain/json/JsonExtensions.hpp"
#include "platform/model/ConversionHelper.hpp"
#include "platform/model/FlowTotalizerModel.hpp"
#include "platform/model/Units.hpp"
#include "programming/view/MeterView.hpp"

namespace Varnok::Ostrel::Modules {

namespace {

namespace Json = Domain::JsonExtensions;
using Dictionary = Json::ObjectDictionary;
using Answer = nlohmann::ordered_json;
using Varnok::Pelagon::Model::ConversionHelper;
using Varnok::Pelagon::Model::FlowTotalizerModel;
using Varnok::Pelagon::Model::MeterSize;
using Varnok::Pelagon::Model::VolumeUnit;
using View = Domain::View::MeterView;

// Returns a map by value so that getters can read members from it by pointer; text that yields no
// dictionary raises here, before any member is looked at.
Dictionary Decode(const std::optional<std::string>& args) {
    auto dictionary = Json::GetDictionary<std::any>(
        Varnok::Text::ParseJson<Json::JsonElement>(args, {.Subject = "The property request text"}));
    if (!dictionary) throw ArgumentNullException("dict");
    return std::move(*dictionary);
}

// A member map of `map`, none when `map` or the member is absent.
std::optional<Dictionary> Member(const std::optional<Dictionary>& map, const char* name) {
    return map ? Json::GetDictionary(&*map, name) : std::nullopt;
}

const Dictionary* Ptr(const std::optional<Dictionary>& map) { return map ? &*map : nullptr; }

// An integer member; none when `map` or the member is absent.
std::optional<std::int32_t> IntegerOf(const std::optional<Dictionary>& map, const char* name) {
    return map ? Json::GetInt(&*map, name) : std::nullopt;
}

// A member that is absent and one that is no enumerator raise different exceptions. The range test
// must come before the cast: with a one-byte unsigned enum, 257 would otherwise wrap to 1 and
// could pass as defined.
template <class E>
E Defined(const Dictionary& args, const char* name) {
    const auto value = Json::GetInt(&args, name);
    if (!value) throw ApiMissingParameterException(name);
    using U = std::underlying_type_t<E>;
    if (!std::in_range<U>(*value) || !IsDefined(static_cast<E>(*value))) throw ApiInvalidValueException(name);
    return static_cast<E>(*value);
}

MeterSize Size(const Dictionary& args) { return Defined<MeterSize>(args, "MeterSize"); }
VolumeUnit Unit(const Dictionary& args) { return Defined<VolumeUnit>(args, "UnitOfMeasure"); }

// "Target"/"Value": the target item's value record.
std::optional<Dictionary> TargetValue(const Dictionary& args) {
    return Member(Json::GetDictionary(&args, "Target"), "Value");
}

float TargetNumber(const std::optional<Dictionary>& target) {
    const auto value = Json::GetFloat(Ptr(target), "Value");
    if (!value) throw ApiMissingParameterException("Value");
    return *value;
}

// "Unit"/"UnitCode" of the target's value; a missing "Unit" object is a
// plain failure, as reading below an absent map is.
std::optional<std::int32_t> OldUnit(const std::optional<Dictionary>& target) {
    return Json::GetInt(Ptr(Member(target, "Unit")), "UnitCode");
}

// Ties to the even neighbour.
double Round(double value, int decimals) {
    const double scale = std::pow(10.0, decimals);
    // The negated test also returns NaN unchanged. From 1e15 up, neighbouring doubles are at least
    // 0.125 apart, so there is no fourth decimal to round. Below that, 0.03125 at four decimals
    // scales to 312.5, goes to the even 312 and gives 0.0312.
    if (!(std::fabs(value) < 1e15)) return value;
    return std::nearbyint(value * scale) / scale;
}

// The number a screen item holds as text, read independently of the process locale.
std::optional<float> TextNumber(const std::optional<std::string>& text) {
    const auto number = StringExtensions::ToDouble(text);
    if (!number) return std::nullopt;
    // Casting a finite double beyond the float range is undefined, so such a number becomes an
    // infinity of its sign first: 1e39 gives positive infinity. Infinities and NaN go straight to
    // the cast.
    if (std::isfinite(*number) && std::fabs(*number) > std::numeric_limits<float>::max())
        return *number < 0 ? -std::numeric_limits<float>::infinity() : std::numeric_limits<float>::infinity();
    return static_cast<float>(*number);
}

// The members of the item's value named, each null when the item has none.
Answer ItemMembers(const View::Item& item, std::initializer_list<const char*> names, Answer values = Answer::object()) {
    const auto json = item.Value->ToJson();
    for (const char* name : names) {
        const auto found = json.find(name);
        values[name] = found == json.end() ? Answer(nullptr) : *found;
    }
    return values;
}

// The result is compact text of the form {"Data":[{"Property":"Value","Values":{...}}]}. Invalid
// UTF-8 is replaced, where the default handler would make dump throw.
std::string Write(Answer values) {
    Answer change = Answer::object();
    change["Property"] = "Value";
    change["Values"] = std::move(values);
    Answer answer = Answer::object();
    answer["Data"] = Answer::array({std::move(change)});
    return answer.dump(-1, ' ', false, Answer::error_handler_t::replace);
}

}  // namespace

std::string ProgrammingProperties::BillingUnitsValues(const std::optional<std::string>& args) {
    const auto map = Decode(args);
    const auto size = Size(map);
    const auto unit = Unit(map);
    const auto& table = FlowTotalizerModel::BillingUnitsXref();
    // The size and the unit are each valid by now, but the table need not hold the pair; a missing
    // pair is reported with both names.
    const auto found = table.find({size, unit});
    if (found == table.end())
        throw ApiInvalidCombinationException("MeterSize", Varnok::ToString(size), "UnitOfMeasure",
                                             Varnok::ToString(unit));
    Answer selections = Answer::array();
    for (const auto& entry : *found->second) {
        Answer value = Answer::object();
        // An entry without a description leaves that member out, while "Value" is always written.
        if (!entry.Description.empty()) value["Description"] = entry.Description;
        value["Value"] = entry.Value;
        selections.push_back(std::move(value));
    }
    Answer values = Answer::object();
    values["Selections"] = std::move(selections);
    return Write(std::move(values));
}

std::string ProgrammingProperties::Meter420Properties(const std::optional<std::string>& args) {
    const auto map = Decode(args);
    const auto size = Size(map);
    const auto unit = Unit(map);
    const auto target = TargetValue(map);
    const float value = TargetNumber(target);
    // A unit object without a code counts as code 0 here, whereas MeterPulsesProperties refuses
    // it.
    const int oldUnit = OldUnit(target).value_or(0);
    const double converted =
        Round(ConversionHelper::ConvertVolume(static_cast<double>(value), oldUnit, static_cast<int>(unit)).value(), 4);
    const auto item = View::MaxMeasurement(static_cast<float>(converted), unit, size);
    Answer values = Answer::object();
    // The answer takes the rounded double, not the float given to the item: 0.1 stays 0.1, where
    // the float would widen to about 0.10000000149.
    values["Value"] = converted;
    return Write(ItemMembers(item, {"MinValue", "MaxValue", "DefaultValue", "Unit"}, std::move(values)));
}

std::string ProgrammingProperties::MeterPulsesProperties(const std::optional<std::string>& args) {
    const auto map = Decode(args);
    const auto size = Size(map);
    const auto unit = Unit(map);
    const auto target = TargetValue(map);
    const float pulses = TargetNumber(target);
    const auto oldUnit = OldUnit(target);
    if (!oldUnit) throw ApiMissingParameterException("UnitCode");
    // Pulses per volume cannot be converted directly, so the count is inverted, converted as a
    // volume and inverted back. With 10 pulses and a conversion that multiplies by 4, 0.1 becomes
    // 0.4 and the result is 2.5. Rounding to four decimals also removes the noise of the float
    // division.
    const double volumePerPulse = static_cast<double>(1.0f / pulses);
    const double converted = ConversionHelper::ConvertVolume(volumePerPulse, *oldUnit, static_cast<int>(unit)).value();
    const double newPulses = Round(1.0 / converted, 4);
    const auto item = View::NumberOfPulses(pulses, unit, size);
    Answer values = Answer::object();
    values["Value"] = newPulses;
    return Write(ItemMembers(item, {"MaxValue", "DefaultValue", "Unit"}, std::move(values)));
}

std::string ProgrammingProperties::MeterPulseWidthProperties(const std::optional<std::string>& args) {
    const auto map = Decode(args);
    const auto size = Size(map);
    const auto unit = Unit(map);
    const auto target = TargetValue(map);
    const float width = TargetNumber(target);
    const int oldUnit = OldUnit(target).value_or(0);
    // The pulse count comes from another screen item, sent under its own key. Zero is refused like
    // a missing count, because the volume per pulse is its reciprocal.
    const auto pulses = Json::GetFloat(Ptr(Member(Json::GetDictionary(&map, "0045-05"), "Value")), "Value");
    if (!pulses || *pulses == 0.0f) throw ApiMissingParameterException("NumberOfPulses");
    const auto volumePerPulse = static_cast<float>(
        ConversionHelper::ConvertVolume(static_cast<double>(1.0f / *pulses), oldUnit, static_cast<int>(unit)).value());
    const auto item = View::PulseWidth(width, volumePerPulse, unit, size);
    // The width is not converted, so the answer has no "Value", only the limits, default and unit.
    return Write(ItemMembers(item, {"MinValue", "MaxValue", "DefaultValue", "Unit"}));
}

std::string ProgrammingProperties::MeterPulseWidthMax(const std::optional<std::string>& args) {
    const auto map = Decode(args);
    const auto size = Size(map);
    // Here the unit comes from the value of another item rather than from the "UnitOfMeasure"
    // member, though an absent one is reported under that name.
    const auto unit = IntegerOf(Member(Json::GetDictionary(&map, "0030-07"), "Value"), "Value");
    if (!unit) throw ApiMissingParameterException("UnitOfMeasure");
    // This item holds its number as text. No unit conversion follows: a text of "4" gives 0.25
    // volume per pulse in the unit read above.
    const auto pulses = TextNumber(Json::GetString(Ptr(Member(Json::GetDictionary(&map, "Item"), "Value")), "Value"));
    if (!pulses || *pulses == 0.0f) throw ApiMissingParameterException("NumberOfPulses");
    const float volumePerPulse = 1.0f / *pulses;
    const float width = TargetNumber(TargetValue(map));
    const auto item = View::PulseWidth(width, volumePerPulse, static_cast<VolumeUnit>(*unit), size);
    return Write(ItemMembers(item, {"MinValue", "MaxValue", "DefaultValue"}));
}

}  // namespace Varnok::Ostrel::Modules
