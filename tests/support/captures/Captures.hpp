#pragma once
// Device captures kept as files, each checked against the decode a reviewer
// accepted. A capture is tests/<subsystem>/captures/<family>/NAME.hex (hex
// bytes; whitespace and `#` comments free) beside its expected decode:
// NAME.json (the decoded fields, member order included) or NAME.error (the
// exact text the decoder refuses the bytes with).
//
// A subsystem's test executable registers a table of its families, each a
// folder and the decode that turns its bytes into an answer:
//
//   const std::vector<Family>& Families() { static const std::vector<Family> t{...}; return t; }
//   OSTREL_CAPTURE_SUITE(TransportCaptures, "transport", Families())
//
// Every capture is then a test of its own, named after its family and file.
// With OSTREL_CAPTURE_WRITE=1 in the environment the tests write each
// capture's expected file (and its fuzz corpus copy) from the decode instead
// of comparing: review the difference before committing it.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <ostream>
#include <span>
#include <string>
#include <variant>
#include <vector>

namespace Varnok::Testing::Captures {

using Bytes = std::vector<std::uint8_t>;
using Json = nlohmann::ordered_json;

// The text a decoder refuses a capture with.
struct Refusal {
    std::string Text;
};

// A decode answers the decoded fields or a refusal; an exception it lets out
// counts as a refusal with the exception's text.
using Answer = std::variant<Json, Refusal>;
using Decode = std::function<Answer(std::span<const std::uint8_t>)>;

// A fuzz target whose corpus holds a copy of each capture of the family, as
// fuzz/corpus/<Target>/NAME. The family's captures are therefore in the
// target's input form: where the target takes a selector before the device's
// bytes (a path, a start byte), the .hex starts with it on a commented line.
struct Corpus {
    std::string Target;
};

struct Family {
    // The folder under tests/, e.g. "transport/captures/ir_short".
    std::string Folder;
    Decode Decoder;
    std::optional<Corpus> Seeds;
};

struct Case {
    const Family* Owner;
    std::filesystem::path Hex;
};

void PrintTo(const Case& c, std::ostream* os);

// The bytes of a .hex text; a stray character or an odd digit count is a
// std::runtime_error naming its line.
Bytes ParseHex(const std::string& text);
// A capture's bytes by its path under tests/ (e.g. "endpoint/captures/history/daily_capture.hex").
Bytes ReadCapture(const std::string& path);

template <class T>
Json OrNull(const std::optional<T>& value) {
    return value ? Json(*value) : Json(nullptr);
}

// Lower case hex of the bytes, no separators: how the decodes show byte fields.
std::string Hex(std::span<const std::uint8_t> bytes);

std::vector<Case> Cases(const std::vector<Family>& families);
std::string CaseName(const testing::TestParamInfo<Case>& info);
void Check(const Case& c);
// Every folder under tests/<subsystem>/captures is a registered family and
// every registered family a folder; every expected file has its capture.
void CheckFolders(const std::string& subsystem, const std::vector<Family>& families);

}  // namespace Varnok::Testing::Captures

#define OSTREL_CAPTURE_SUITE(Suite, subsystem, families)                                                         \
    class Suite : public ::testing::TestWithParam<::Varnok::Testing::Captures::Case> {};                         \
    TEST_P(Suite, DecodesAsExpected) { ::Varnok::Testing::Captures::Check(GetParam()); }                         \
    INSTANTIATE_TEST_SUITE_P(Captures, Suite, ::testing::ValuesIn(::Varnok::Testing::Captures::Cases(families)), \
                             ::Varnok::Testing::Captures::CaseName);                                             \
    TEST(Suite##Folders, EveryFolderIsAFamilyAndEveryExpectedFileHasItsCapture) {                                \
        ::Varnok::Testing::Captures::CheckFolders(subsystem, families);                                          \
    }
