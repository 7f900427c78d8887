#pragma once
// Whole answers kept as files beside their tests, each compared with the
// answer a reviewer accepted.
//
//   ExpectGolden("commands/golden/ZelRead.json", response.ToJsonText(...));
//
// The path is under tests/. A .json golden holds a compact JSON answer laid
// out a member per line (two-space indent, the answer's own characters
// otherwise), so that a change reads as a diff; the answer must be compact,
// and is compared as the golden with that layout taken away. A golden of any
// other kind holds the answer as it is. Either file ends in one newline.
//
// With OSTREL_CAPTURE_WRITE=1 in the environment the tests write each golden
// (as the captures write their expected files) instead of comparing: review
// the difference before committing it.
#include <filesystem>
#include <optional>
#include <source_location>
#include <span>
#include <string>
#include <string_view>

namespace Varnok::Testing::Golden {

// OSTREL_CAPTURE_WRITE=1: the expected files are written, not compared.
bool Writing();

// A path under tests/ of the source tree.
std::filesystem::path UnderTests(const std::filesystem::path& relative);

std::string ReadText(const std::filesystem::path& path);
void WriteFile(const std::filesystem::path& path, std::span<const char> bytes);

// A compact JSON text laid out a member and an element per line; nothing when
// the text has white space outside its strings or its brackets do not pair.
std::optional<std::string> LaidOut(std::string_view compact);

// The compact text a laid out one came from: white space outside strings taken away.
std::string WithoutLayout(std::string_view laidOut);

// The answer a golden holds: the file without its last newline and, for a
// .json golden, without its layout.
std::string Stored(const std::string& path);

// The first lines where two texts differ, a few of each, for a failure message.
std::string FirstDifference(std::string_view got, std::string_view expected);

void ExpectGolden(const std::string& path, std::string_view answer,
                  std::source_location where = std::source_location::current());

}  // namespace Varnok::Testing::Golden

namespace Varnok::Testing {
using Golden::ExpectGolden;
}  // namespace Varnok::Testing
