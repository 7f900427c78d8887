/*
 * Turns a value into a JSON object for display. The caller fills the fields and ToJson writes them
 * in a fixed order, applying one naming choice to the outer keys and to those of each selection.
 */
#pragma once
// A value with its units, choices and input mask, for the front end.
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "domain/json/JsonNaming.hpp"

namespace Varnok::Ostrel::Model {

template <class T>
struct ComplexValueSelection {
    // Takes a plain string, so a selection built here starts with a description, even if it is an
    // empty one.
    ComplexValueSelection(T value, std::string description)
        : Value(std::move(value)), Description(std::move(description)) {}

    T Value;
    std::optional<std::string> Description;
};

template <class T>
struct ComplexValue {
    T Value{};
    std::optional<std::string> Units;
    std::optional<std::vector<ComplexValueSelection<T>>> Selections;
    std::optional<std::string> Mask;

    // Units, Selections and Mask are left out while null.
    nlohmann::ordered_json ToJson(Domain::JsonNaming naming = Domain::JsonNaming::Declared) const {
        using Domain::JsonName;
        nlohmann::ordered_json json = nlohmann::ordered_json::object();
        json[JsonName("Value", naming)] = Value;
        if (Units) json[JsonName("Units", naming)] = *Units;
        // An engaged but empty list still writes "Selections": [].
        if (Selections) {
            // The reference stays valid because no key is added to json until the loop ends.
            auto& list = json[JsonName("Selections", naming)] = nlohmann::ordered_json::array();
            for (const auto& selection : *Selections) {
                nlohmann::ordered_json item = nlohmann::ordered_json::object();
                item[JsonName("Value", naming)] = selection.Value;
                // The key stays, with null, when there is no description.
                item[JsonName("Description", naming)] =
                    selection.Description ? nlohmann::ordered_json(*selection.Description) : nullptr;
                list.push_back(std::move(item));
            }
        }
        if (Mask) json[JsonName("Mask", naming)] = *Mask;
        return json;
    }
};

}  // namespace Varnok::Ostrel::Model
