#pragma once
// Parameter ids of the programming screen to the routines that take their
// item into the programming model; an id without an entry gets one that does
// nothing.
#include <functional>
#include <initializer_list>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <nlohmann/json_fwd.hpp>

namespace Varnok::Ostrel::Domain::Model::Pelagon {
class KavloProgrammingModel;
}

namespace Varnok::Ostrel::Domain::Programmers {

class ParserMappings {
public:
    using Parser = std::function<void(const nlohmann::ordered_json&,
                                      Varnok::Ostrel::Domain::Model::Pelagon::KavloProgrammingModel&)>;
    using Entry = std::pair<std::string, Parser>;

    // Does nothing.
    static const Parser& NoOp();

    ParserMappings() = default;
    ParserMappings(std::initializer_list<Entry> entries);

    // A later entry for an id replaces the earlier one, keeping its place.
    void Add(std::string id, Parser parser);
    bool Contains(std::string_view id) const;
    // The id's parser, or NoOp.
    const Parser& operator[](std::string_view id) const;

    std::size_t size() const { return entries_.size(); }
    std::vector<Entry>::const_iterator begin() const { return entries_.begin(); }
    std::vector<Entry>::const_iterator end() const { return entries_.end(); }

private:
    const Entry* Find(std::string_view id) const;

    std::vector<Entry> entries_;
};

}  // namespace Varnok::Ostrel::Domain::Programmers
