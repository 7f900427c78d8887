#include "app/services/Json.hpp"

#include "core/Exceptions.hpp"
#include "core/text/JsonText.hpp"
#include "domain/json/JsonNaming.hpp"

namespace Varnok::Ostrel::HostServices {

Json::Value Json::CamelCased(const Value& value) {
    if (value.is_object()) {
        Value result = Value::object();
        for (const auto& [key, member] : value.items()) {
            result[Domain::JsonName(key, Domain::JsonNaming::CamelCase)] = CamelCased(member);
        }
        return result;
    }
    if (value.is_array()) {
        Value result = Value::array();
        for (const auto& item : value) result.push_back(CamelCased(item));
        return result;
    }
    return value;
}

std::string Json::Dump(const Value& value) { return value.dump(2, ' ', false, Value::error_handler_t::replace); }

std::string Json::Serialize(const Value& value) { return Dump(CamelCased(value)); }

namespace {

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

}  // namespace

std::string JsonDocumentOptions::Normalise(std::string_view text, bool keepPositions) {
    std::string out;
    out.reserve(text.size());
    // Index in `out` of a comma that may turn out to be trailing.
    std::size_t pendingComma = std::string::npos;
    std::size_t i = 0;
    while (i < text.size()) {
        const char c = text[i];
        if (c == '"') {
            pendingComma = std::string::npos;
            out.push_back(c);
            ++i;
            while (i < text.size()) {
                const char s = text[i++];
                out.push_back(s);
                if (s == '\\' && i < text.size()) {
                    out.push_back(text[i++]);
                } else if (s == '"') {
                    break;
                }
            }
            continue;
        }
        if (c == '/' && i + 1 < text.size() && text[i + 1] == '/') {
            while (i < text.size() && text[i] != '\n') ++i;
            continue;
        }
        if (c == '/' && i + 1 < text.size() && text[i + 1] == '*') {
            const auto end = text.find("*/", i + 2);
            if (end == std::string_view::npos) throw FormatException("The JSON text has an unterminated comment.");
            if (keepPositions) {
                // A fault after the comment is then shown where it is in the text given.
                for (std::size_t k = i; k < end + 2; ++k) out.push_back(text[k] == '\n' ? '\n' : ' ');
            } else {
                out.push_back(' ');
            }
            i = end + 2;
            continue;
        }
        if ((c == '}' || c == ']') && pendingComma != std::string::npos) {
            out[pendingComma] = ' ';
            pendingComma = std::string::npos;
        } else if (c == ',') {
            pendingComma = out.size();
        } else if (!IsSpace(c)) {
            pendingComma = std::string::npos;
        }
        out.push_back(c);
        ++i;
    }
    return out;
}

nlohmann::ordered_json JsonDocumentOptions::Parse(std::string_view text, std::string_view subject) {
    const std::string normalised = Normalise(text, true);
    return Varnok::Text::ParseJsonArgument<nlohmann::ordered_json>(std::string_view(normalised), subject);
}

}  // namespace Varnok::Ostrel::HostServices
