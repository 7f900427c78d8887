/*
 * Stores answers as text files and reports where a new answer departs from the stored one.
 * ExpectGolden lays a JSON answer out with LaidOut, adds a newline, and then writes the file or
 * compares with it, as Writing() decides. Stored goes the other way, through WithoutLayout, to
 * give back the compact answer. The pair relies on LaidOut adding nothing but spaces and newlines
 * outside strings.
 */
#include "support/golden/Golden.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <iterator>
#include <stdexcept>
#include <vector>

namespace Varnok::Testing::Golden {

namespace fs = std::filesystem;

namespace {

// A text with n newlines gives n + 1 lines, so "a\n" gives "a" and an empty one, and a missing
// last newline shows up as a difference. The views point into `text`, which must outlive them.
std::vector<std::string_view> Lines(std::string_view text) {
    std::vector<std::string_view> lines;
    while (true) {
        const auto end = text.find('\n');
        lines.push_back(text.substr(0, end));
        if (end == std::string_view::npos) return lines;
        text.remove_prefix(end + 1);
    }
}

// The index of the quote that closes the string opened at `open`, or the
// text's size when it is never closed.
std::size_t ClosingQuote(std::string_view text, std::size_t open) {
    // A backslash takes the next character with it, so an escaped quote does not close the string.
    // That step of two can pass the end of a text ending in a backslash, which the min below
    // brings back to its size.
    std::size_t i = open + 1;
    while (i < text.size() && text[i] != '"') i += text[i] == '\\' ? 2 : 1;
    return std::min(i, text.size());
}

void Indent(std::string& out, int depth) {
    out += '\n';
    out.append(static_cast<std::size_t>(depth) * 2, ' ');
}

}  // namespace

bool Writing() {
    const char* mode = std::getenv("OSTREL_CAPTURE_WRITE");
    return mode != nullptr && std::string_view(mode) == "1";
}

fs::path UnderTests(const fs::path& relative) { return fs::path(OSTREL_SOURCE_DIR) / "tests" / relative; }

std::string ReadText(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error("cannot read " + path.string());
    return std::string(std::istreambuf_iterator<char>(in), {});
}

void WriteFile(const fs::path& path, std::span<const char> bytes) {
    fs::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out) throw std::runtime_error("cannot write " + path.string());
}

// `closers` is a stack of the brackets still to come, and its size is the current depth.
// {"a":[1,{}]} becomes six lines, with the 1 and the {} indented by four spaces.
std::optional<std::string> LaidOut(std::string_view compact) {
    std::string out;
    std::string closers;
    for (std::size_t i = 0; i < compact.size(); ++i) {
        const char c = compact[i];
        switch (c) {
            case '"': {
                const std::size_t end = ClosingQuote(compact, i);
                if (end == compact.size()) return std::nullopt;
                out += compact.substr(i, end + 1 - i);
                // The string was copied whole, so the brackets, commas and colons inside it are
                // not taken for structure; the loop's own step then passes the quote.
                i = end;
                break;
            }
            case '{':
            case '[': {
                const char closer = c == '{' ? '}' : ']';
                out += c;
                // An empty object or array stays together on one line and never enters the stack.
                if (i + 1 < compact.size() && compact[i + 1] == closer) {
                    out += closer;
                    ++i;
                } else {
                    closers += closer;
                    Indent(out, static_cast<int>(closers.size()));
                }
                break;
            }
            case '}':
            case ']':
                // Refuses a bracket with nothing open as well as one of the wrong kind, such as
                // "[}".
                if (closers.empty() || closers.back() != c) return std::nullopt;
                closers.pop_back();
                Indent(out, static_cast<int>(closers.size()));
                out += c;
                break;
            case ',':
                out += c;
                Indent(out, static_cast<int>(closers.size()));
                break;
            case ':': out += ": "; break;
            case ' ':
            case '\t':
            case '\n':
            // White space already in the answer could not be told from the layout afterwards, and
            // WithoutLayout would lose it.
            case '\r': return std::nullopt;
            default: out += c;
        }
    }
    if (!closers.empty()) return std::nullopt;
    return out;
}

std::string WithoutLayout(std::string_view laidOut) {
    std::string compact;
    for (std::size_t i = 0; i < laidOut.size(); ++i) {
        if (laidOut[i] == '"') {
            const std::size_t end = ClosingQuote(laidOut, i);
            // When the quote is never closed, `end` is the text's size; substr then takes what is
            // left and the loop ends.
            compact += laidOut.substr(i, end + 1 - i);
            i = end;
        } else if (laidOut[i] != ' ' && laidOut[i] != '\n') {
            compact += laidOut[i];
        }
    }
    return compact;
}

std::string Stored(const std::string& path) {
    std::string text = ReadText(UnderTests(path));
    // Takes away one newline, the one ExpectGolden added, so an answer that ends in a newline of
    // its own keeps it.
    if (!text.empty() && text.back() == '\n') text.pop_back();
    return fs::path(path).extension() == ".json" ? WithoutLayout(text) : text;
}

std::string FirstDifference(std::string_view got, std::string_view expected) {
    const auto gotLines = Lines(got);
    const auto expectedLines = Lines(expected);
    std::size_t at = 0;
    while (at < gotLines.size() && at < expectedLines.size() && gotLines[at] == expectedLines[at]) ++at;
    constexpr std::size_t shown = 3;
    std::string text = "first difference at line " + std::to_string(at + 1) + "\n";
    const auto show = [&](const char* label, const std::vector<std::string_view>& lines) {
        for (std::size_t i = at; i < std::min(lines.size(), at + shown); ++i)
            text += std::string(label) + std::string(lines[i]) + "\n";
        if (at >= lines.size()) text += std::string(label) + "(the end)\n";
    };
    show("  got:      ", gotLines);
    show("  expected: ", expectedLines);
    return text;
}

// `where` defaults to the place of the call, so a failure points at the test's line and not into
// this function.
void ExpectGolden(const std::string& path, std::string_view answer, std::source_location where) {
    const fs::path file = UnderTests(path);
    std::string text(answer);
    if (file.extension() == ".json") {
        const auto laidOut = LaidOut(answer);
        // Checked before the mode is looked at, so a malformed answer is not written as a golden
        // either.
        if (!laidOut) {
            ADD_FAILURE_AT(where.file_name(), static_cast<int>(where.line()))
                << path << ": the answer is no compact JSON text:\n"
                << answer;
            return;
        }
        text = *laidOut;
    }
    text += '\n';
    if (Writing()) {
        WriteFile(file, text);
        std::cout << "wrote " << file.string() << " for review\n";
        return;
    }
    if (!fs::exists(file)) {
        ADD_FAILURE_AT(where.file_name(), static_cast<int>(where.line()))
            << file.string() << " is missing; OSTREL_CAPTURE_WRITE=1 writes it";
        return;
    }
    const std::string expected = ReadText(file);
    // Both sides are in the laid out form, so the line number reported is a line of the file
    // itself.
    if (text != expected)
        ADD_FAILURE_AT(where.file_name(), static_cast<int>(where.line()))
            << path << " differs from the answer; " << FirstDifference(text, expected);
}

}  // namespace Varnok::Testing::Golden
