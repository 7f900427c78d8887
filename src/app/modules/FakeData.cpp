/*
 * Answers a method call from a JSON file instead of a device. GetFakeData drives the rest:
 * FindFile picks the file, ReadInside loads it once its resolved location is known to be within
 * the folder, and the parsed document then supplies the delay, the error or the answer, in that
 * order. AnswerText goes back to the raw text for the answer, because the parsed form would lose
 * the way numbers and nested values were written. The scanning helpers rely on that text having
 * parsed already and do not validate it themselves.
 */
#include "app/modules/FakeData.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/modules/ApiException.hpp"
#include "core/Exceptions.hpp"
#include "core/io/FileDescriptor.hpp"
#include "core/text/Ascii.hpp"
#include "core/text/JsonText.hpp"

namespace Varnok::Ostrel::Modules {

namespace fs = std::filesystem;
using JsonValue = nlohmann::ordered_json;

namespace {

bool EndsWithIgnoreCase(std::string_view text, std::string_view suffix) {
    // The length test has to come first: with a shorter text the subtraction would wrap and substr
    // would throw.
    return text.size() >= suffix.size() &&
           Text::Ascii::EqualsIgnoreCase(text.substr(text.size() - suffix.size()), suffix);
}

// The name becomes part of a file name, so separators, ".." and NUL are refused before the folder
// is searched. An empty name is refused as well, as it would otherwise match files such as
// ".json".
void CheckName(std::string_view name) {
    if (name.empty() || name.find('/') != std::string_view::npos || name.find('\\') != std::string_view::npos ||
        name.find("..") != std::string_view::npos || name.find('\0') != std::string_view::npos) {
        throw ArgumentException(fmt::format("'{}' is not a name inside the local folder.", name), "methodName");
    }
}

// Raw-text scanning of a document that has already parsed.
std::size_t SkipSpace(std::string_view text, std::size_t i) {
    while (i < text.size() && Text::Ascii::IsSpace(text[i])) ++i;
    return i;
}

// Takes the index of the opening quote and returns the one just past the closing quote. A
// backslash skips the character after it, so the quote in "a\"b" does not end the string. Without
// a closing quote the result is the text's length.
std::size_t SkipString(std::string_view text, std::size_t i) {
    for (++i; i < text.size(); ++i) {
        if (text[i] == '\\') {
            ++i;
        } else if (text[i] == '"') {
            return i + 1;
        }
    }
    return text.size();
}

// Returns the index just past the value that starts at i. Brackets are counted without matching
// their kinds, which is enough for parsed text, and strings are jumped over whole: in {"a":"}"}
// the quoted brace is not counted, and the result is i + 9.
std::size_t SkipValue(std::string_view text, std::size_t i) {
    if (i >= text.size()) return i;
    if (text[i] == '"') return SkipString(text, i);
    if (text[i] == '{' || text[i] == '[') {
        int depth = 0;
        while (i < text.size()) {
            const char c = text[i];
            if (c == '"') {
                i = SkipString(text, i);
                continue;
            }
            if (c == '{' || c == '[') ++depth;
            if (c == '}' || c == ']') {
                if (--depth == 0) return i + 1;
            }
            ++i;
        }
        return i;
    }
    while (i < text.size() && text[i] != ',' && text[i] != '}' && text[i] != ']' && !Text::Ascii::IsSpace(text[i])) ++i;
    return i;
}

// The raw text of the root object's last member of that name.
std::optional<std::string_view> RawMember(std::string_view text, std::string_view name) {
    std::optional<std::string_view> found;
    std::size_t i = SkipSpace(text, 0);
    if (i >= text.size() || text[i] != '{') return found;
    ++i;
    for (;;) {
        i = SkipSpace(text, i);
        if (i >= text.size() || text[i] != '"') return found;
        const std::size_t keyEnd = SkipString(text, i);
        const std::string key = JsonValue::parse(text.substr(i, keyEnd - i)).get<std::string>();
        i = SkipSpace(text, keyEnd);
        if (i >= text.size() || text[i] != ':') return found;
        i = SkipSpace(text, i + 1);
        const std::size_t valueEnd = SkipValue(text, i);
        // The scan goes on after a match, so a repeated name ends with its last value.
        if (key == name) found = text.substr(i, valueEnd - i);
        i = SkipSpace(text, valueEnd);
        if (i >= text.size() || text[i] != ',') return found;
        ++i;
    }
}

// Compares whole path components, so /data/local2 is not inside /data/local, which a plain text
// prefix would accept. The folder itself does not count as inside.
bool IsInside(const fs::path& path, const fs::path& folder) {
    const auto [f, p] = std::mismatch(folder.begin(), folder.end(), path.begin(), path.end());
    return f == folder.end() && p != path.end();
}

// The file's text, read only when the file, links resolved, lies inside the
// folder: a link in the local folder must not hand out files from elsewhere.
std::string ReadInside(const fs::path& file, const fs::path& folder) {
    const std::string name = file.filename().string();
    std::error_code ec;
    const fs::path target = fs::canonical(file, ec);
    const fs::path root = fs::canonical(folder, ec);
    // The second canonical call resets ec, so a failure of the first one shows only as an empty
    // target.
    if (ec || target.empty() || !IsInside(target, root)) {
        throw IOException(fmt::format("'{}' leads out of the local folder.", name));
    }
    // The target named by its own path, not through a link that could be
    // swapped since, and never waiting on a FIFO put there.
    try {
        return IO::ReadRegular(target);
    } catch (const IOException&) {
        throw IOException(fmt::format("Unable to read '{}'.", name));
    }
}

}  // namespace

std::optional<fs::path> FakeData::FindFile(std::string_view methodName, const fs::path& folder) {
    CheckName(methodName);
    const std::string prefix = std::string(methodName) + ".";
    const std::string exact = std::string(methodName) + ".json";
    std::vector<std::string> variants;
    std::optional<std::string> plain;
    std::error_code ec;
    // A folder that is missing or unreadable ends the loop through ec and not through an
    // exception, and the search goes on with what was found so far.
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        std::error_code typeError;
        if (!it->is_regular_file(typeError)) continue;
        const std::string name = it->path().filename().string();
        // The exact name is tested first because it also fits the variant pattern: "M.json" begins
        // with "M." and ends with ".json".
        if (Text::Ascii::EqualsIgnoreCase(name, exact)) {
            plain = name;
        } else if (Text::Ascii::StartsWithIgnoreCase(name, prefix) && EndsWithIgnoreCase(name, ".json")) {
            variants.push_back(name);
        }
    }
    // Directory order is not fixed, so the smallest name is taken to make the choice repeatable:
    // of M.b.json, M.a.json and M.json the answer is M.a.json. The comparison here is by bytes, so
    // upper case sorts before lower case.
    if (!variants.empty()) return folder / *std::min_element(variants.begin(), variants.end());
    if (plain) return folder / *plain;
    return std::nullopt;
}

std::optional<std::string> FakeData::GetStringValue(const JsonValue& parent, std::string_view property) {
    return Varnok::Text::JsonMemberAs<std::string>(
        parent, property,
        [](std::string_view name, const JsonValue&) {
            return InvalidCastException(fmt::format("The member \"{}\" must be a string.", name));
        },
        Varnok::Text::JsonNull::Absent);
}

std::int32_t FakeData::GetIntValue(const JsonValue& parent, std::string_view property) {
    const auto refusal = [](std::string_view name, const JsonValue& value) {
        // Thrown on the spot because the lambda can return just one exception type, the one for
        // numbers that do not fit.
        if (!value.is_number()) throw InvalidCastException(fmt::format("The member \"{}\" must be a number.", name));
        return FormatException(fmt::format("The member \"{}\" is not a whole 32-bit number.", name));
    };
    return Varnok::Text::JsonMemberAs<std::int32_t>(parent, property, refusal, Varnok::Text::JsonNull::Refused, true)
        .value_or(0);
}

std::string FakeData::AnswerText(std::string_view text) {
    const std::string normalised = Varnok::Text::JsonWithoutComments(text);
    const auto document = Varnok::Text::ParseJson<JsonValue>(text, {.Subject = "The fake-data text", .Comments = true});
    const auto* data = Varnok::Text::JsonMember(document, "data");
    if (data == nullptr) {
        throw KeyNotFoundException("The given key 'data' was not present in the dictionary.");
    }
    // A string is answered decoded and without its quotes, null as empty text, and booleans
    // capitalised, unlike their JSON spelling.
    if (data->is_string()) return data->get<std::string>();
    if (data->is_null()) return {};
    if (data->is_boolean()) return data->get<bool>() ? "True" : "False";
    // The raw slice keeps 1.50 as 1.50, where dump would print 1.5. The dump is the fallback for
    // when the scan finds no such member.
    const auto raw = RawMember(normalised, "data");
    return raw ? std::string(*raw) : data->dump();
}

std::optional<std::string> FakeData::GetFakeData(std::string_view methodName, Services::IClock& clock,
                                                 const fs::path& folder, Host::ShutdownSignal& shutdown) {
    const auto file = FindFile(methodName, folder);
    if (!file) return std::nullopt;
    const std::string text = ReadInside(*file, folder);
    JsonValue document;
    try {
        document = Varnok::Text::ParseJson<JsonValue>(text, {.Subject = "The fake-data file", .Comments = true});
    } catch (const FormatException&) {
        // The parser's message quotes the file's text.
        throw FormatException(fmt::format("'{}' is not valid JSON.", file->filename().string()));
    }
    if (!document.is_object()) throw InvalidCastException("The fake-data file must hold a JSON object.");

    // The wait comes before the error test, so a canned failure is delayed just like a canned
    // answer. Zero, negative and absent delays do not wait.
    const std::int32_t delay = GetIntValue(document, "delay");
    if (delay > 0) shutdown.Wait(clock, Services::Milliseconds(delay));

    // An error member wins over data, so a file with an error needs no data member.
    if (const auto* error = Varnok::Text::JsonMember(document, "error")) {
        if (!error->is_object()) throw InvalidCastException("The member \"error\" must be an object.");
        throw ApiException(GetStringValue(*error, "code"), GetStringValue(*error, "message"));
    }
    return AnswerText(text);
}

}  // namespace Varnok::Ostrel::Modules
