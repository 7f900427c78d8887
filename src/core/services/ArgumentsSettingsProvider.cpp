/*
 * Turns command-line words into settings and records which options a program asks for. The
 * constructor passes each word through Split and uses the number of parts to tell a loose value,
 * an option name and a complete option apart. The words stay available by position, while the
 * options go into a sorted map under lower-case names. The help provider sits on top of a settings
 * provider: each lookup first notes the option and then forwards the question, so the help text
 * covers just the options requested before it is generated.
 */
#include "core/services/ArgumentsSettingsProvider.hpp"

#include "core/Exceptions.hpp"
#include "core/text/Ascii.hpp"
#include "core/text/StringExtensions.hpp"

namespace Varnok::Services {

namespace {

std::string Lower(std::string_view text) {
    std::string result(text);
    for (char& c : result) c = Text::Ascii::ToLower(c);
    return result;
}

// Drops one leading and one trailing quote, single or double.
std::string RemoveQuotes(std::string_view word) {
    // The two ends are tested separately and need not match, so 'abc" also loses both. The second
    // emptiness test matters for a word that is a single quote: the first step has already emptied
    // it.
    auto isQuote = [](char c) { return c == '\'' || c == '"'; };
    if (!word.empty() && isQuote(word.front())) word.remove_prefix(1);
    if (!word.empty() && isQuote(word.back())) word.remove_suffix(1);
    return std::string(word);
}

void AppendChunks(std::string& out, const std::string& text, std::int32_t size, std::string_view indent) {
    for (const std::string& piece : StringExtensions::Chunk(text, size)) {
        out += indent;
        out += piece;
        out += '\n';
    }
}

}  // namespace

// Cuts at a leading "--", "-" or "/" and at the first "=" or ":" after it. "--name=value" gives
// {"", "name", "value"}, "-name" gives {"", "name"} and a plain "value" gives {"value"}; the empty
// first part marks a prefix.
std::vector<std::string> ArgumentsSettingsProvider::Split(std::string_view word) {
    std::vector<std::string> parts;
    std::size_t start = 0;
    std::size_t at = 0;
    // Stopping at two finished parts keeps later separators inside the value: "--url=a:b" gives
    // {"", "url", "a:b"}.
    while (at < word.size() && parts.size() < 2) {
        std::size_t length = 0;
        if (at == 0 && word[0] == '-')
            length = word.size() > 1 && word[1] == '-' ? 2 : 1;
        else if (at == 0 && word[0] == '/')
            length = 1;
        else if (word[at] == '=' || word[at] == ':')
            length = 1;
        if (length == 0) {
            ++at;
            continue;
        }
        parts.emplace_back(word.substr(start, at - start));
        at += length;
        start = at;
    }
    parts.emplace_back(word.substr(start));
    return parts;
}

ArgumentsSettingsProvider::ArgumentsSettingsProvider(const std::vector<std::string>& args, std::int32_t startIndex) {
    // A negative start index counts as 0, and one at or past the end leaves both the word list and
    // the map empty.
    const std::size_t from = startIndex < 0 ? 0 : static_cast<std::size_t>(startIndex);
    if (from < args.size()) raw_.assign(args.begin() + static_cast<std::ptrdiff_t>(from), args.end());
    // The name of an option that has not yet met its value; empty when none is waiting.
    std::string pending;
    // An option followed by another option, or by the end of the words, has no value and becomes
    // "true". try_emplace leaves an earlier value of the same name alone.
    auto settle = [&] {
        if (!pending.empty()) parameters_.try_emplace(pending, "true");
        pending.clear();
    };
    for (const std::string& word : raw_) {
        const std::vector<std::string> parts = Split(word);
        if (parts.size() == 1) {
            // A loose word completes the waiting option, as in "/name value". With none waiting it
            // stays out of the map and can be reached only by position.
            if (!pending.empty()) parameters_.try_emplace(pending, RemoveQuotes(word));
            pending.clear();
        } else if (parts.size() == 2) {
            settle();
            pending = Lower(parts[1]);
        } else {
            settle();
            parameters_.try_emplace(Lower(parts[1]), RemoveQuotes(parts[2]));
        }
    }
    // Without this last call, an option at the very end, such as a closing "--flag", would be
    // lost.
    settle();
}

std::optional<std::string> ArgumentsSettingsProvider::Get(std::int32_t index) {
    // This test must precede the cast below: as an unsigned number, -1 would be huge and pass for
    // a position past the end.
    if (index < 0) throw ArgumentOutOfRangeException("index");
    if (static_cast<std::size_t>(index) >= raw_.size()) return std::string();
    return raw_[static_cast<std::size_t>(index)];
}

std::string ArgumentsSettingsProvider::Get(std::int32_t index, std::string_view defaultValue) {
    const auto value = Get(index);
    // Past the end the other form gives an empty text rather than nullopt, so the emptiness test
    // is what brings in the default.
    return value && !value->empty() ? *value : std::string(defaultValue);
}

// Tells a missing option (nullopt) from one given as "--name=", which is stored as an empty text.
// The form with a default treats both alike.
std::optional<std::string> ArgumentsSettingsProvider::Get(std::string_view key) {
    const auto it = parameters_.find(Lower(key));
    if (it == parameters_.end()) return std::nullopt;
    return it->second;
}

std::string ArgumentsSettingsProvider::Get(std::string_view key, std::string_view defaultValue) {
    const auto value = Get(key);
    return value && !value->empty() ? *value : std::string(defaultValue);
}

std::vector<Setting> ArgumentsSettingsProvider::Settings() {
    std::vector<Setting> result;
    // The map yields the settings sorted by lower-case name, not in command-line order.
    for (const auto& [key, value] : parameters_) result.emplace_back(key, value, "Arguments");
    return result;
}

ArgumentsHelpProvider::ArgumentsHelpProvider(std::shared_ptr<ISettingsProvider> settings)
    : ArgumentsHelpProvider(std::nullopt, std::move(settings)) {}

ArgumentsHelpProvider::ArgumentsHelpProvider(std::optional<ConsoleTaskHelp> type,
                                             std::shared_ptr<ISettingsProvider> settings)
    : settings_(std::move(settings)), type_(std::move(type)) {
    // The member is tested because the parameter has already been moved from.
    if (!settings_) throw ArgumentNullException("settings");
}

std::string ArgumentsHelpProvider::Get(std::string_view key) { return Get(key, "", ""); }

std::string ArgumentsHelpProvider::Get(std::string_view key, std::string_view defaultValue) {
    return Get(key, defaultValue, "");
}

std::string ArgumentsHelpProvider::Get(std::string_view key, std::string_view defaultValue, std::string_view help) {
    // Each call adds an entry, even for a name asked before, so a repeated lookup shows up twice
    // in the help. The shorter forms end here too, with empty texts for what they lack.
    help_.push_back({std::string(key), std::string(defaultValue), std::string(help)});
    return settings_->Get(key, defaultValue);
}

std::string ArgumentsHelpProvider::GenerateHelpText() const {
    std::string out;
    if (type_) {
        if (!type_->Name.empty()) out += "CONSOLE TASK NAME: " + type_->Name + "\n\n";
        if (type_->Description && !type_->Description->empty()) {
            out += "DESCRIPTION\n";
            AppendChunks(out, *type_->Description, 95, "\t");
            out += "\n";
        }
    }
    if (!help_.empty()) {
        out += "OPTIONS\n";
        // Entries appear in the order they were asked for. A "retry" option with default "3"
        // prints as "retry 3 (default)" after one tab, with its help text below at two tabs.
        for (const HelpTextEntry& entry : help_) {
            out += "\t" + entry.Name;
            if (!entry.DefaultValue.empty()) out += " " + entry.DefaultValue + " (default)";
            out += "\n";
            if (!entry.HelpText.empty()) AppendChunks(out, entry.HelpText, 90, "\t\t");
        }
    }
    return out;
}

}  // namespace Varnok::Services
