/*
 * Canned answers are read from JSON files in the local folder, found by the name of the method
 * called. Each test writes such files, asks for a method through Get and checks the text that
 * comes back, the exception thrown or the time waited. Delays run on a manual clock, so the tests
 * compare exact milliseconds. The later tests cover faulty files, names and links that lead out of
 * the folder, and error messages that must not quote a file's contents.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "AppFixture.hpp"
#include "app/modules/ApiException.hpp"
#include "app/modules/FakeData.hpp"
#include "core/Exceptions.hpp"
#include "support/core/DeepJson.hpp"
#include "support/core/ManualClock.hpp"

using namespace Varnok::Ostrel;
using Modules::FakeData;

namespace {

class FakeDataTest : public Testing::LocalFolderTest {
protected:
    // An empty optional means that no file fits the method, which differs from an empty string:
    // that is the answer of a file whose data is null.
    std::optional<std::string> Get(const std::string& method) {
        return FakeData::GetFakeData(method, clock, folder, shutdown);
    }
    // Milliseconds the clock has moved since the test began.
    std::int64_t Waited() const { return (clock.Now() - start).count(); }
    Varnok::Testing::ManualClock clock;
    // Must be declared after clock, from which it is initialised.
    const Varnok::Services::Milliseconds start = clock.Now();
    Host::ShutdownSignal shutdown;
};

// The same file is overwritten for each row, so a row also shows that nothing is kept from the one
// before.
TEST_F(FakeDataTest, AnswerTextOfTheDataMember) {
    struct Row {
        const char* file;
        std::optional<std::string> answer;
    };
    // Objects, arrays and numbers come back as they stand in the file: 1.50 keeps its zero and the
    // double blank stays. Strings lose their quotes, booleans are capitalised and null gives an
    // empty text. Comments and trailing commas are accepted; in the last row the comma after the 2
    // turns into a blank, hence "[1, 2 ]".
    const Row rows[] = {
        {R"({"data": {"b": 1.50,  "a": [1,2]}})", R"({"b": 1.50,  "a": [1,2]})"},
        {R"({"data": "plain text"})", "plain text"},
        {R"({"data": 12.0})", "12.0"},
        {R"({"data": true})", "True"},
        {R"({"data": false})", "False"},
        {R"({"data": null})", ""},
        {"// canned\n{\n  \"delay\": 0, /* none */\n  \"data\": [1, 2,],\n}\n", "[1, 2 ]"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.file);
        WriteFile("Read.json", row.file);
        EXPECT_EQ(Get("Read"), row.answer);
    }
    EXPECT_EQ(Waited(), 0);
}

// A file fits when its name is the method, a dot and the rest, whatever the case. "ReadMore.json"
// therefore does not answer "Read", and "Read" files do not answer "ForceRead". The variant wins
// as soon as it exists, although the plain file is still there.
TEST_F(FakeDataTest, VariantsComeBeforeThePlainNameAndCaseDoesNotMatter) {
    EXPECT_FALSE(Get("Read"));
    WriteFile("read.JSON", R"({"data": "plain"})");
    WriteFile("ReadMore.json", R"({"data": "other method"})");
    EXPECT_EQ(Get("Read"), "plain");
    WriteFile("READ.slow.json", R"({"data": "variant"})");
    EXPECT_EQ(Get("Read"), "variant");
    EXPECT_FALSE(Get("ForceRead"));
}

TEST_F(FakeDataTest, DelayThenInjectedError) {
    WriteFile("GetPorts.json", R"({"delay": 2000, "error": {"code": "DI-113", "message": "no port"}})");
    try {
        Get("GetPorts");
        FAIL() << "no error";
    } catch (const Modules::ApiException& e) {
        EXPECT_EQ(e.code, "DI-113");
        EXPECT_EQ(e.message, "no port");
        EXPECT_FALSE(e.userInfo);
    }
    // The delay has run in full before the error was thrown.
    EXPECT_EQ(Waited(), 2000);

    WriteFile("GetPorts.json", R"({"delay": -5, "error": {"code": null}})");
    try {
        Get("GetPorts");
        FAIL() << "no error";
    } catch (const Modules::ApiException& e) {
        EXPECT_FALSE(e.code);
        EXPECT_FALSE(e.message);
    }
    // Still the 2000 of the first call: a delay of -5 adds nothing and is not an error. A code of
    // null and a missing message both leave their field empty.
    EXPECT_EQ(Waited(), 2000);
}

TEST_F(FakeDataTest, TheHostsEndCutsTheDelayShort) {
    WriteFile("GetPorts.json", R"({"delay": 2147483647, "data": "late"})");
    // Raised before the call, so the longest delay an int can hold ends at once and the clock does
    // not move.
    shutdown.Raise();
    try {
        Get("GetPorts");
        FAIL() << "no error";
    } catch (const Varnok::InvalidOperationException& e) {
        EXPECT_STREQ(e.what(), "The host is shutting down.");
    }
    EXPECT_EQ(Waited(), 0);
}

// Wrong in turn: a delay that is text, a fraction or 2^32, which no 32-bit int holds; an error
// that is null; a code that is a number; neither data nor error; a text cut off; and an array at
// the top. Only the common base exception is asked for.
TEST_F(FakeDataTest, FaultsOfTheFile) {
    for (const char* file :
         {R"({"delay": "10", "data": 1})", R"({"delay": 1.5, "data": 1})", R"({"delay": 4294967296, "data": 1})",
          R"({"error": null, "data": 1})", R"({"error": {"code": 113}})", R"({"delay": 1})", R"({"data": )", "[1]"}) {
        SCOPED_TRACE(file);
        WriteFile("Read.json", file);
        EXPECT_THROW(Get("Read"), Varnok::Exception);
    }
}

TEST_F(FakeDataTest, NamesStayInsideTheLocalFolder) {
    std::filesystem::create_directory(folder / "sub");
    // This file exists, so "sub/Read" is refused for its shape and not for want of a file. The
    // last check shows that subfolders are not searched either.
    WriteFile("sub/Read.json", R"({"data": "from below"})");
    for (const char* name : {"../Read", "sub/Read", "..", "", "a\\b"}) {
        SCOPED_TRACE(name);
        EXPECT_THROW(Get(name), Varnok::ArgumentException);
    }
    EXPECT_FALSE(Get("Read"));
}

TEST_F(FakeDataTest, LinksOutOfTheLocalFolderAreNotFollowed) {
    // Has to be a writable array, since mkdtemp replaces the X's in place.
    char pattern[] = "/tmp/ostrel-outside-XXXXXX";
    const std::filesystem::path outside = ::mkdtemp(pattern);
    std::ofstream(outside / "private.json") << R"({"data": "from outside"})";
    std::filesystem::create_symlink(outside / "private.json", folder / "Read.json");
    std::filesystem::create_directory_symlink(outside, folder / "elsewhere");
    // The target of this link looks local; only the folder link "elsewhere" on the way takes it
    // outside. Looking at the link's own text would not be enough to notice it.
    std::filesystem::create_symlink("elsewhere/private.json", folder / "Read.a.json");
    try {
        Get("Read");
        FAIL() << "the link was followed";
    } catch (const Varnok::IOException& e) {
        // The variant is tried first, so it is the one named. Once it is removed, the direct link
        // Read.json is reached and refused too.
        EXPECT_STREQ(e.what(), "'Read.a.json' leads out of the local folder.");
    }
    std::filesystem::remove(folder / "Read.a.json");
    EXPECT_THROW(Get("Read"), Varnok::IOException);

    // A link that stays inside is followed.
    std::filesystem::remove(folder / "Read.json");
    std::filesystem::create_directory(folder / "canned");
    WriteFile("canned/answer", R"({"data": "inside"})");
    std::filesystem::create_symlink("canned/answer", folder / "Read.json");
    EXPECT_EQ(Get("Read"), "inside");
    std::filesystem::remove_all(outside);
}

// The texts are a bare word, an unquoted value, an empty file and a very deeply nested value. The
// exact comparison below leaves no room for a piece of the text in the message.
TEST_F(FakeDataTest, ATextThatIsNotJsonIsNamedButNotQuoted) {
    for (const std::string& file : {std::string("S3cr3tToken rest"), std::string("{\"data\": S3cr3tToken}"),
                                    std::string(), "{\"data\":" + Varnok::Testing::DeepJsonValue() + ",\"delay\":1}"}) {
        // Cut to 40 characters because the nested text is long.
        SCOPED_TRACE(file.substr(0, 40));
        WriteFile("Read.json", file);
        try {
            Get("Read");
            FAIL() << "no error";
        } catch (const Varnok::FormatException& e) {
            EXPECT_STREQ(e.what(), "'Read.json' is not valid JSON.");
        }
    }
}

}  // namespace
