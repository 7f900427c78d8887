/*
 * Lowers the leading run of capitals in a member name, stopping before the capital that starts the
 * next word.
 */
#include "domain/json/JsonNaming.hpp"

#include "core/text/Ascii.hpp"

namespace Varnok::Ostrel::Domain {

namespace {
constexpr bool IsUpper(char c) { return c >= 'A' && c <= 'Z'; }
}  // namespace

std::string JsonName(std::string_view declared, JsonNaming naming) {
    std::string name(declared);
    if (naming != JsonNaming::CamelCase || name.empty() || !IsUpper(name[0])) return name;
    for (std::size_t i = 0; i < name.size(); ++i) {
        // A lone leading capital ends here, so "A1B" gives "a1B" and not "a1b".
        if (i == 1 && !IsUpper(name[i])) break;
        const bool hasNext = i + 1 < name.size();
        if (i > 0 && hasNext && !IsUpper(name[i + 1])) {
            // The last capital before a space still belongs to the run: "ID Value" gives "id
            // Value".
            if (name[i + 1] == ' ') name[i] = Text::Ascii::ToLower(name[i]);
            break;
        }
        name[i] = Text::Ascii::ToLower(name[i]);
    }
    return name;
}

}  // namespace Varnok::Ostrel::Domain
