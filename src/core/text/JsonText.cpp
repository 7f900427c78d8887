/*
 * Prepares JSON text for the parser and words its refusals. ParseJson first blanks comments when
 * its terms allow them, then checks the limits on the result, and calls ThrowJsonTextFault if
 * parsing fails. Both scanners track strings, because brackets, slashes and commas inside them are
 * plain text. They do not validate: malformed JSON passes through for the parser to refuse.
 */
#include "core/text/JsonText.hpp"

#include <algorithm>

#include <fmt/format.h>

#include "core/Exceptions.hpp"

namespace Varnok::Text {

std::optional<std::string> Detail::JsonTextBeyondLimits(std::string_view text) {
    if (text.size() > JsonTextLimits::MaxBytes)
        return fmt::format("the JSON text is longer than {} bytes", JsonTextLimits::MaxBytes);
    // The depth is a plain counter, so checking a deeply nested text uses no stack itself. 512
    // open brackets pass and the 513th is refused.
    std::size_t depth = 0;
    bool inString = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (inString) {
            // Skipping the escaped character keeps \" from ending the string early.
            if (c == '\\')
                ++i;
            else if (c == '"')
                inString = false;
        } else if (c == '"') {
            inString = true;
        } else if (c == '{' || c == '[') {
            if (++depth > JsonTextLimits::MaxDepth)
                return fmt::format("the JSON text nests deeper than {} levels", JsonTextLimits::MaxDepth);
        } else if ((c == '}' || c == ']') && depth > 0) {
            // The guard on `depth` keeps a stray closing bracket from wrapping the unsigned count,
            // which would look like extreme nesting.
            --depth;
        }
    }
    return std::nullopt;
}

namespace {

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

}  // namespace

std::string JsonWithoutComments(std::string_view text, bool keepPositions) {
    std::string out;
    out.reserve(text.size());
    // Index in `out` of a comma that may turn out to be trailing.
    std::size_t pendingComma = std::string::npos;
    std::size_t i = 0;
    while (i < text.size()) {
        const char c = text[i];
        if (c == '"') {
            // A string after the comma makes it a separator, so it must stay.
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
            // The newline is left for the next pass to copy, so later lines keep their numbers.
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
            // Only the latest comma is remembered: [1,,] keeps its first one, which the parser
            // then refuses.
            pendingComma = out.size();
        } else if (!IsSpace(c)) {
            pendingComma = std::string::npos;
        }
        out.push_back(c);
        ++i;
    }
    return out;
}

std::string_view GivenJsonText(const std::optional<std::string>& text, std::string_view subject) {
    if (!text) throw FormatException(fmt::format("{} is missing.", subject));
    // The view points into the caller's string, which must outlive it. An empty string is not
    // missing and is passed on.
    return *text;
}

void Detail::ThrowJsonTextFault(std::string_view subject, std::string_view text, std::size_t byte) {
    const auto blank = text.find_first_not_of(" \t\r\n");
    if (blank == std::string_view::npos) throw FormatException(fmt::format("{} is empty.", subject));
    // The parser counts the byte it failed on; past the end it failed for want of more.
    const bool ended = byte > text.size();
    const std::size_t at = std::min(byte == 0 ? 0 : byte - 1, text.size());
    std::size_t line = 1;
    std::size_t column = 1;
    for (std::size_t i = 0; i < at; ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c == '\n') {
            ++line;
            column = 1;
        } else if ((c & 0xC0) != 0x80) {
            // A column is a character: the continuation bytes of UTF-8 add none.
            ++column;
        }
    }
    if (ended)
        throw FormatException(fmt::format("{} is not valid JSON: it ends at line {}, column {}, before its value does.",
                                          subject, line, column));
    throw FormatException(fmt::format("{} is not valid JSON at line {}, column {}.", subject, line, column));
}

void Detail::ThrowJsonTextFault(std::string_view subject, std::string_view reason) {
    throw FormatException(fmt::format("{} is not valid JSON: {}.", subject, reason));
}

}  // namespace Varnok::Text
