/*
 * Keeps the entries in a vector in insertion order and searches it linearly, which also gives
 * iteration that order. Adding looks for the id first, so ids stay unique, and lookups share one
 * search.
 */
#include "programming/endpoint/ParserMappings.hpp"

#include <algorithm>

namespace Varnok::Ostrel::Domain::Programmers {

const ParserMappings::Parser& ParserMappings::NoOp() {
    // Static, so the returned reference stays valid after the call.
    static const Parser noOp = [](const nlohmann::ordered_json&,
                                  Varnok::Ostrel::Domain::Model::Pelagon::KavloProgrammingModel&) {};
    return noOp;
}

ParserMappings::ParserMappings(std::initializer_list<Entry> entries) {
    for (const auto& [id, parser] : entries) Add(id, parser);
}

void ParserMappings::Add(std::string id, Parser parser) {
    const auto found = std::find_if(entries_.begin(), entries_.end(), [&](const Entry& e) { return e.first == id; });
    if (found != entries_.end()) {
        found->second = std::move(parser);
        return;
    }
    entries_.emplace_back(std::move(id), std::move(parser));
}

const ParserMappings::Entry* ParserMappings::Find(std::string_view id) const {
    const auto found = std::find_if(entries_.begin(), entries_.end(), [&](const Entry& e) { return e.first == id; });
    return found == entries_.end() ? nullptr : &*found;
}

bool ParserMappings::Contains(std::string_view id) const { return Find(id) != nullptr; }

const ParserMappings::Parser& ParserMappings::operator[](std::string_view id) const {
    const Entry* entry = Find(id);
    // An entry holding an empty function also falls back to NoOp, since calling an empty
    // std::function throws. The reference points into the vector, so a later Add may invalidate
    // it.
    return entry != nullptr && entry->second ? entry->second : NoOp();
}

}  // namespace Varnok::Ostrel::Domain::Programmers
