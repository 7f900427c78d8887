/*
 * Checks the files that Logger writes and the connector calls that touch the log, the clipboard
 * and user storage. The logger tests use the factory directly and compare raw bytes on disk, so
 * the byte order mark and line ends count. The others send a call through the bridge and read the
 * reply with Answer. A clipboard call takes two steps: the host first emits a hostRequest, and
 * only a hostResponse with the same id, or the end of the input, settles the call.
 */
#include <gtest/gtest.h>

#include <sstream>

#include <nlohmann/json.hpp>

#include "HostedModules.hpp"
#include "app/modules/ReactConnector.hpp"
#include "app/services/Logger.hpp"
#include "core/Exceptions.hpp"
#include "errors/ForwardErrorException.hpp"

using namespace Varnok::Ostrel;
using HostServices::Logger;

namespace {

class LoggerTest : public Testing::HostedModulesTest {};

TEST_F(LoggerTest, EachOperationGetsAFileOfItsOwnWithTheMarkAndLfLines) {
    ChooseFolder(downloads);
    const std::string name = "ActivationLog.12345678.2024-03-05.log";
    auto first = Logger::Factory(name);
    // The first logger is still open under this name, so the second must get another name that
    // keeps the .log ending.
    auto second = Logger::Factory(name);
    EXPECT_EQ(first->LogFileName(), name);
    EXPECT_NE(second->LogFileName(), name);
    EXPECT_TRUE(second->LogFileName().ends_with(".log")) << second->LogFileName();

    // Write adds no line end and WriteLine adds one LF, so the three calls give two lines, the
    // second being "raw line".
    first->WriteLine("2024-03-05 10:00:00 Connecting").Write("raw ").WriteLine("line");
    // Each write is on disk when it returns, before the logger is closed.
    EXPECT_EQ(Bytes(downloads / name),
              "\xEF\xBB\xBF"
              "2024-03-05 10:00:00 Connecting\nraw line\n");
    // A second Dispose must do nothing, while a write after it throws.
    first->Dispose();
    first->Dispose();
    EXPECT_THROW(first->WriteLine("late"), Varnok::ObjectDisposedException);

    // Created and closed without a write: an empty file.
    const std::string secondName = second->LogFileName();
    // Destroying the logger closes its file. The mark comes with the first write rather than at
    // creation, so this file holds no bytes at all.
    second.reset();
    EXPECT_EQ(Bytes(downloads / secondName), "");
    EXPECT_EQ(Names(downloads).size(), 2u);
}

TEST_F(LoggerTest, NoFolderOrANameThatIsNotPlainIsRefusedBeforeAnyFile) {
    // No folder is chosen yet, so even a plain name fails, with the coded error and not with an
    // ArgumentException.
    try {
        Logger::Factory("ActivationLog.1.2024-03-05.log");
        FAIL() << "no error";
    } catch (const Domain::Communication::ForwardErrorException& e) {
        EXPECT_EQ(e.Error.Code, "DI-137");
    }
    ChooseFolder(downloads);
    // Parent steps, an absolute path, a subfolder, an empty name and a bare ".." must each be
    // refused before a file is created in or outside the chosen folder.
    for (const char* name : {"../escape.log", "/tmp/abs.log", "sub/dir.log", "", ".."})
        EXPECT_THROW(Logger::Factory(name), Varnok::ArgumentException) << name;
    EXPECT_TRUE(Names(downloads).empty());
    EXPECT_FALSE(std::filesystem::exists(folder / "escape.log"));
}

TEST_F(LoggerTest, TestUserStorageUniqueMakesANewFileEachTime) {
    ChooseFolder(downloads);
    // The answer's value is itself JSON text, hence the second parse. One call passes a text and
    // the next passes none, and both must write the same contents.
    Call("TestActionModule", "testUserStorageUnique", Json::array({"unused"}));
    const auto first = Json::parse(Answer()["value"].get<std::string>());
    Call("TestActionModule", "testUserStorageUnique");
    const auto second = Json::parse(Answer()["value"].get<std::string>());
    EXPECT_EQ(first.dump(), R"({"name":"test.txt"})");
    EXPECT_NE(first["name"], second["name"]);
    for (const auto& name : {first["name"], second["name"]})
        EXPECT_EQ(Bytes(downloads / name.get<std::string>()),
                  "\xEF\xBB\xBF"
                  "hello world");
}

TEST_F(LoggerTest, TestUserStorageUniqueWithoutAFolderRejects) {
    Call("TestActionModule", "testUserStorageUnique");
    const auto answer = Answer();
    EXPECT_EQ(answer["type"], "reject");
    EXPECT_EQ(answer["code"], "DI-137");
}

TEST_F(LoggerTest, CopyToClipboardHandsTheTextToTheFrontEnd) {
    // An empty text is still handed over as a request, not skipped.
    for (const std::string text : {"support info \"quoted\"\n", ""}) {
        Call("ReactConnector", "copyToClipboard", Json::array({text}));
        const auto request = Answer();
        ASSERT_EQ(request["type"], "hostRequest");
        EXPECT_EQ(request["kind"], "copyToClipboard");
        EXPECT_EQ(request["data"], text);
        Send(Json{{"type", "hostResponse"}, {"id", request["id"]}}.dump());
        const auto answer = Answer();
        EXPECT_EQ(answer["type"], "resolve");
        EXPECT_EQ(answer["value"], R"({"Status":"OK"})");
    }
}

// The answer waits for the front end's, and a text that did not arrive is a rejection.
TEST_F(LoggerTest, CopyToClipboardAnswersAfterTheFrontEnd) {
    struct Case {
        const char* response;
        const char* rejection;  // none: resolved
    };
    // An absent error and a null one both mean success. A string is appended to the message, while
    // any other value, here true, rejects without a reason.
    const Case cases[] = {
        {R"({})", nullptr},
        {R"({"error":null})", nullptr},
        {R"({"error":"The clipboard is busy."})",
         "The front end could not take the clipboard text: The clipboard is busy."},
        {R"({"error":true})", "The front end could not take the clipboard text."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.response);
        Call("ReactConnector", "copyToClipboard", Json::array({"text"}));
        const auto request = Answer();
        ASSERT_EQ(request["type"], "hostRequest");
        EXPECT_TRUE(Lines().empty()) << "no answer before the front end's";
        Json response = Json::parse(c.response);
        response["type"] = "hostResponse";
        // The response is matched to its waiting call by this id.
        response["id"] = request["id"];
        Send(response.dump());
        const auto answer = Answer();
        if (c.rejection == nullptr) {
            EXPECT_EQ(answer["type"], "resolve");
            EXPECT_EQ(answer["value"], R"({"Status":"OK"})");
        } else {
            EXPECT_EQ(answer["type"], "reject");
            EXPECT_EQ(answer["code"], "EUNSPECIFIED");
            EXPECT_EQ(answer["message"], c.rejection);
        }
    }
    // The input ends while the request waits.
    Call("ReactConnector", "copyToClipboard", Json::array({"text"}));
    ASSERT_EQ(Answer()["type"], "hostRequest");
    std::istringstream none;
    // An empty stream ends the input at once, which must settle the waiting call instead of
    // leaving it open.
    bridge.Run(host, none);
    Idle();
    const auto answer = Answer();
    EXPECT_EQ(answer["type"], "reject");
    EXPECT_EQ(answer["message"], "There is no front end to take the clipboard text.");
}

TEST_F(LoggerTest, CopyToClipboardWithNoFrontEndLeftRejects) {
    std::istringstream none;
    bridge.Run(host, none);
    // Drops whatever the ended run put out, so that Answer below reads the reply to the new call.
    Lines();
    Call("ReactConnector", "copyToClipboard", Json::array({"lost"}));
    const auto answer = Answer();
    EXPECT_EQ(answer["type"], "reject");
    EXPECT_EQ(answer["message"], "There is no front end to take the clipboard text.");
}

TEST_F(LoggerTest, TheLogMethodAnswersTheLoggingResponse) {
    Call("ReactConnector", "log", Json::array({"x"}));
    const auto answer = Answer();
    EXPECT_EQ(answer["value"], R"({"Status":2,"Error":null})");
    // No folder chosen: the local folder.
    EXPECT_TRUE(Bytes(folder / Modules::ReactConnector::LogFileName()).ends_with(": x\n"));
}

}  // namespace
