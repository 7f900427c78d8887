/*
 * Cuts the text of a modem's AT reply into names and values. One reader turns a reply of several
 * lines into a map of field lists, and the other takes the prefix off a single reply. The pieces
 * are views into the caller's text until they are copied into the strings that are returned.
 */
#include "programming/Helpers.hpp"

#include <fmt/format.h>

#include "core/Exceptions.hpp"
#include "core/text/Ascii.hpp"

namespace Varnok::Ostrel::Domain::Model::Pelagon::Data {

namespace {

std::string_view TrimChars(std::string_view text, std::string_view chars) {
    const auto first = text.find_first_not_of(chars);
    if (first == std::string_view::npos) return {};
    const auto last = text.find_last_not_of(chars);
    return text.substr(first, last - first + 1);
}

// Empty parts are kept, so "a,,b" gives three parts and a field keeps its index when one before it
// is blank. A "\r\n" pair gives an empty part too, which the line loop skips.
std::vector<std::string_view> Split(std::string_view text, std::string_view separators) {
    std::vector<std::string_view> parts;
    std::size_t start = 0;
    while (true) {
        const auto at = text.find_first_of(separators, start);
        parts.push_back(text.substr(start, at == std::string_view::npos ? std::string_view::npos : at - start));
        if (at == std::string_view::npos) return parts;
        start = at + 1;
    }
}

}  // namespace

std::map<std::string, std::vector<std::string>> Helpers::ParseAtCommands(std::string_view atCommand) {
    std::map<std::string, std::vector<std::string>> commands;
    for (const auto line : Split(Text::Ascii::TrimSpace(atCommand), "\r\n")) {
        if (line.empty() || (line.front() != '+' && line.front() != '#')) continue;
        const auto colon = line.find(':');
        if (colon == std::string_view::npos)
            throw FormatException(fmt::format("AT reply line without a ':': {}", line));
        std::string name(Text::Ascii::TrimSpace(line.substr(1, colon - 1)));
        std::vector<std::string> fields;
        // The line +COPS: 0,0,"Net",7 is stored under COPS as 0, 0, Net and 7.
        for (const auto field : Split(Text::Ascii::TrimSpace(line.substr(colon + 1)), ","))
            fields.emplace_back(TrimChars(field, "\" \r\n\t"));
        if (!commands.emplace(name, std::move(fields)).second)
            throw FormatException(fmt::format("AT reply names {} twice", name));
    }
    return commands;
}

std::string Helpers::TrimAtCommand(std::string_view atCommand) {
    const auto trimmed = Text::Ascii::TrimSpace(atCommand);
    const auto colon = trimmed.find(':');
    // Only a leading '+' is cut: "+CCID: 89" gives " 89", while a reply starting with '#' comes
    // back with its name.
    if (!trimmed.empty() && trimmed.front() == '+' && colon != std::string_view::npos)
        return std::string(trimmed.substr(colon + 1));
    return std::string(trimmed);
}

}  // namespace Varnok::Ostrel::Domain::Model::Pelagon::Data
