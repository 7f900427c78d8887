/*
 * Turns stored captures into test cases and holds each decode against its accepted answer. Cases
 * walks the family folders and pairs every .hex file with its family; Check takes one such pair,
 * parses the hex, runs the family's decoder and then either rewrites the expected files or
 * compares with them, as Writing() decides. CheckFolders looks from the disk back to the table of
 * families, so that a file or folder no test reads shows up as a failure.
 */
#include "support/captures/Captures.hpp"

#include "support/golden/Golden.hpp"

#include <algorithm>
#include <cctype>
#include <exception>
#include <set>
#include <sstream>
#include <stdexcept>

namespace Varnok::Testing::Captures {

namespace fs = std::filesystem;
using Golden::ReadText;
using Golden::WriteFile;
using Golden::Writing;

namespace {

const fs::path& TestsRoot() {
    static const fs::path root = fs::path(OSTREL_SOURCE_DIR) / "tests";
    return root;
}

const fs::path& CorpusRoot() {
    static const fs::path root = fs::path(OSTREL_SOURCE_DIR) / "fuzz" / "corpus";
    return root;
}

// Drops the whole run of line ends, so a file saved with CRLF or with extra blank lines at its end
// still compares equal.
std::string WithoutTrailingNewlines(std::string text) {
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
    return text;
}

// Brings both ways of refusing into one shape: a Refusal the decoder returns passes through, and a
// std::exception it throws becomes a Refusal with the same text as what(). Check then needs to
// look at the variant alone.
Answer Run(const Family& family, std::span<const std::uint8_t> bytes) {
    try {
        return family.Decoder(bytes);
    } catch (const std::exception& e) {
        return Refusal{e.what()};
    }
}

fs::path Expected(const fs::path& hex, const char* extension) {
    fs::path path = hex;
    return path.replace_extension(extension);
}

}  // namespace

void PrintTo(const Case& c, std::ostream* os) { *os << fs::relative(c.Hex, TestsRoot()).string(); }

// Pairs digits through `high`, which holds the first digit of a byte, or -1 between bytes. Pairs
// may touch or be spaced, so "0aFF" and "0a ff" both give 10, 255. The text may be empty, which
// gives no bytes.
Bytes ParseHex(const std::string& text) {
    Bytes bytes;
    std::istringstream lines(text);
    std::string line;
    for (int number = 1; std::getline(lines, line); ++number) {
        // The comment is cut before the digits are looked at; otherwise letters such as the "a" in
        // a comment would be read as hex.
        if (const auto comment = line.find('#'); comment != std::string::npos) line.erase(comment);
        int high = -1;
        for (const char c : line) {
            if (std::isspace(static_cast<unsigned char>(c))) {
                // The two digits of a byte must be adjacent: "a b" is refused here rather than
                // read as 0xab, so a dropped digit cannot shift all the bytes after it.
                if (high >= 0) throw std::runtime_error("line " + std::to_string(number) + ": a lone hex digit");
                continue;
            }
            if (!std::isxdigit(static_cast<unsigned char>(c)))
                throw std::runtime_error("line " + std::to_string(number) + ": '" + std::string(1, c) +
                                         "' is no hex digit");
            // Letters of either case count from 10: 'C' is lowered to 'c', and 'c' - 'a' + 10 is
            // 12.
            const int digit = std::isdigit(static_cast<unsigned char>(c))
                                  ? c - '0'
                                  : std::tolower(static_cast<unsigned char>(c)) - 'a' + 10;
            if (high < 0) {
                high = digit;
            } else {
                // The shift binds before the or: for "3f", 3 << 4 is 48, and 48 | 15 is 63.
                bytes.push_back(static_cast<std::uint8_t>(high << 4 | digit));
                high = -1;
            }
        }
        // getline has removed the newline, so a digit left over at the end of a line never meets
        // the white space check above. Without this test it would be lost when `high` is set anew.
        if (high >= 0) throw std::runtime_error("line " + std::to_string(number) + ": a lone hex digit");
    }
    return bytes;
}

Bytes ReadCapture(const std::string& path) { return ParseHex(ReadText(TestsRoot() / path)); }

std::string Hex(std::span<const std::uint8_t> bytes) {
    static const char* const digits = "0123456789abcdef";
    std::string text;
    for (const std::uint8_t b : bytes) {
        text += digits[b >> 4];
        text += digits[b & 15];
    }
    return text;
}

std::vector<Case> Cases(const std::vector<Family>& families) {
    std::vector<Case> cases;
    for (const auto& family : families) {
        const fs::path folder = TestsRoot() / family.Folder;
        if (!fs::is_directory(folder)) continue;  // CheckFolders reports it
        std::vector<fs::path> hexes;
        for (const auto& entry : fs::directory_iterator(folder))
            if (entry.path().extension() == ".hex") hexes.push_back(entry.path());
        // A directory is listed in no specified order; sorting keeps the order of the tests the
        // same on every machine.
        std::sort(hexes.begin(), hexes.end());
        // The case keeps the address of the family inside the caller's vector, so that vector must
        // outlive the tests and must not be resized meanwhile.
        for (const auto& hex : hexes) cases.push_back({&family, hex});
    }
    return cases;
}

// googletest takes only letters, digits and underscores in a parameter name, and no name twice in
// a suite. "transport/captures/ir_short" with "day-1.hex" gives "ir_short_day_1"; a file
// "day_1.hex" beside it would give the same name.
std::string CaseName(const testing::TestParamInfo<Case>& info) {
    std::string name = fs::path(info.param.Owner->Folder).filename().string() + "_" + info.param.Hex.stem().string();
    for (char& c : name)
        if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
    return name;
}

void Check(const Case& c) {
    Bytes bytes;
    try {
        bytes = ParseHex(ReadText(c.Hex));
    } catch (const std::exception& e) {
        FAIL() << c.Hex.string() << ": " << e.what();
    }
    const Answer answer = Run(*c.Owner, bytes);
    const fs::path json = Expected(c.Hex, ".json");
    const fs::path error = Expected(c.Hex, ".error");
    const auto& seeds = c.Owner->Seeds;
    const fs::path seedPath = seeds ? CorpusRoot() / seeds->Target / c.Hex.stem() : fs::path();

    if (Writing()) {
        // Both files go first: when a decode turns from fields into a refusal, the old .json would
        // otherwise stay beside the new .error, and the next comparing run would reject the pair.
        // Removing a file that is not there is no error.
        fs::remove(json);
        fs::remove(error);
        if (const auto* fields = std::get_if<Json>(&answer)) {
            const std::string text = fields->dump(2) + "\n";
            WriteFile(json, text);
        } else {
            const std::string text = std::get<Refusal>(answer).Text + "\n";
            WriteFile(error, text);
        }
        if (seeds) {
            // The corpus gets the parsed bytes, not the hex text, under the capture's name without
            // extension.
            WriteFile(seedPath, std::span(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
        }
        std::cout << "wrote the expected decode of " << c.Hex.string() << " for review\n";
        return;
    }

    const bool haveJson = fs::exists(json);
    const bool haveError = fs::exists(error);
    ASSERT_TRUE(haveJson || haveError) << c.Hex.string()
                                       << " has no expected file (.json or .error); OSTREL_CAPTURE_WRITE=1 writes one";
    ASSERT_FALSE(haveJson && haveError) << c.Hex.string() << " has both a .json and an .error";
    if (haveJson) {
        Json expected;
        try {
            expected = Json::parse(ReadText(json));
        } catch (const std::exception& e) {
            FAIL() << json.string() << ": " << e.what();
        }
        const auto* fields = std::get_if<Json>(&answer);
        // The message is evaluated only when the assertion fails, that is, when the variant does
        // hold a Refusal, so std::get cannot throw here.
        ASSERT_NE(fields, nullptr) << "refused: " << std::get<Refusal>(answer).Text;
        // Comparing the dumps makes member order count, and tells 1 from 1.0. The layout of the
        // stored file does not matter, since it was parsed first.
        EXPECT_EQ(fields->dump(2), expected.dump(2));
    } else {
        const auto* refusal = std::get_if<Refusal>(&answer);
        ASSERT_NE(refusal, nullptr) << "decoded where a refusal was expected:\n" << std::get<Json>(answer).dump(2);
        EXPECT_EQ(refusal->Text, WithoutTrailingNewlines(ReadText(error)));
    }
    if (seeds) {
        ASSERT_TRUE(fs::exists(seedPath))
            << seedPath.string() << ": the capture is missing from its corpus; OSTREL_CAPTURE_WRITE=1 adds it";
        const std::string seed = ReadText(seedPath);
        EXPECT_EQ(Bytes(seed.begin(), seed.end()), bytes) << seedPath.string() << " differs from its capture";
    }
}

// Uses checks that do not end the function, so one run reports every misplaced file and folder.
void CheckFolders(const std::string& subsystem, const std::vector<Family>& families) {
    std::set<fs::path> registered;
    for (const auto& family : families) {
        const fs::path folder = TestsRoot() / family.Folder;
        EXPECT_TRUE(registered.insert(folder).second) << family.Folder << " is registered twice";
        if (!fs::is_directory(folder)) {
            ADD_FAILURE() << family.Folder << ": a registered family without its folder";
            // Iterating a folder that does not exist would throw and hide the findings for the
            // families after it.
            continue;
        }
        bool any = false;
        for (const auto& entry : fs::directory_iterator(folder)) {
            const auto& path = entry.path();
            const auto extension = path.extension();
            if (extension == ".hex") {
                any = true;
            } else if (extension == ".json" || extension == ".error") {
                EXPECT_TRUE(fs::exists(Expected(path, ".hex")))
                    << path.string() << ": an expected file without its capture";
            } else {
                ADD_FAILURE() << path.string() << ": neither a capture nor an expected file";
            }
        }
        EXPECT_TRUE(any) << family.Folder << " holds no capture";
    }
    // The reverse check compares paths as spelled: a family's Folder has to read
    // "<subsystem>/captures/<name>", without a trailing slash, to match the entry found on disk.
    const fs::path root = TestsRoot() / subsystem / "captures";
    if (!fs::is_directory(root)) return;
    for (const auto& entry : fs::directory_iterator(root))
        EXPECT_TRUE(!entry.is_directory() || registered.contains(entry.path()))
            << entry.path().string() << ": a capture folder no family of the suite reads";
}

}  // namespace Varnok::Testing::Captures
