/*
 * Checks how outcomes become answers to the host: an exception or a failed response is turned into
 * a ReactError with code, message and user data, and a successful response into resolved JSON
 * text. The conversion cases throw an error, catch it as an exception pointer and compare the
 * result; the response cases settle a promise whose callbacks write into a local record. Further
 * cases cover the JSON text itself, its key casing and member order.
 */
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "app/models/CommandResponse.hpp"
#include "app/modules/ApiException.hpp"
#include "app/modules/ReactConnectorExtensions.hpp"
#include "app/services/Json.hpp"
#include "errors/CodedErrors.hpp"
#include "errors/ForwardErrorException.hpp"
#include "viewmodel/response/ResponseKinds.hpp"

using namespace Varnok::Ostrel;
using Modules::ApiException;
using Modules::JsValue;
using Modules::ReactConnectorExtensions;
using Modules::ReactError;

namespace {

// The callbacks hold a pointer to this object, so it must stay in place and outlive the promise.
// The counter shows a second settle that the stored values alone could hide.
struct Captured {
    std::optional<std::string> resolved;
    std::optional<ReactError> rejected;
    int settles = 0;

    Modules::ReactPromise Promise() {
        return Modules::ReactPromise(
            [this](const std::string& v) {
                resolved = v;
                ++settles;
            },
            [this](const ReactError& e) {
                rejected = e;
                ++settles;
            });
    }
};

// A response as the device commands give it: a status, a coded error and its texts.
struct FakeResponse {
    int Status = 0;
    std::optional<Model::CodedError> Error;
    // The two texts differ in the quotes around the number, so an expected string shows which form
    // was used: status 1 gives "1" here and a bare 1 in the plain form.
    std::string HostJsonText() const { return "{\"Status\":\"" + std::to_string(Status) + "\"}"; }
    std::string PlainJsonText() const { return "{\"Status\":" + std::to_string(Status) + "}"; }
};

// Throws and catches the error to get an exception pointer, which keeps the thrown object alive
// after the function returns. E is the concrete type, so nothing is sliced on the way.
template <class E>
std::exception_ptr Thrown(E e) {
    try {
        throw e;
    } catch (...) {
        return std::current_exception();
    }
}

}  // namespace

TEST(ReactPromiseTest, SettlesOnceAndRefusesASecondSettle) {
    Captured c;
    auto promise = c.Promise();
    promise.Resolve("a");
    // The refusal is thrown to the caller, and neither callback runs again: the count stays 1 and
    // the first value stays.
    EXPECT_THROW(promise.Resolve("b"), Varnok::InvalidOperationException);
    EXPECT_THROW(promise.Reject({}), Varnok::InvalidOperationException);
    EXPECT_EQ(c.settles, 1);
    EXPECT_EQ(c.resolved, "a");
}

TEST(ApiExceptionTest, CodesMessagesAndUserData) {
    struct Row {
        ApiException error;
        const char* code;
        const char* message;
        const char* userInfo;  // dump, or "none"
    };
    // User data is compared as dumped text, so member order matters too: radio comes before link.
    const Row rows[] = {
        {ApiException::NoIrComPort(), "DI-113", "The IR COM Port has not been configured", R"({"link":"Settings"})"},
        {ApiException::BadSerialNumber("12A"), "DI-142", "'12A is not a valid Serial Number.", "none"},
        {ApiException::MobileReadsNotRunning(), "DI-143", "Mobile Reads (Quick Read) is not running.", "none"},
        {ApiException::RadioInitFailure(true), "DI-147", "Unable to initialize XCVR",
         R"({"radio":"Vor","link":"Support"})"},
        {ApiException::RadioInitFailure(false), "DI-147", "Unable to initialize XCVR",
         R"({"radio":"Zel","link":"Support"})"},
        {ApiException::MissingSerialNumber(), "DI-148", "Missing serial number", "none"},
        {ApiException::ZelRadioNotListening(), "DI-149", "Zel Radio not listening", "none"},
        {ApiException::CannotReadExtendedStatus(), "DI-150", "Cannot read extended status", "none"},
        {ApiException::CannotReadMobileConfiguration(), "DI-151", "Cannot read mobile configuration", "none"},
        {ApiException::CannotReadIntervalHistory(), "DI-152", "Cannot read interval history", "none"},
        {Modules::DownloadFolderSelectionCanceled(), "RNWC-100", "Download directory selection canceled.", "none"},
        {Modules::ApiMissingParameterException("json"), "RNWC-101", "Missing parameter: json", "none"},
        {Modules::ApiInvalidValueException("interval"), "RNWC-102", "Invalid Value: interval", "none"},
        {Modules::ApiInvalidCombinationException<int, std::string>("a", 5, "b", "x"), "RNWC-103",
         "Invalid Combination: a=5, b=x", "none"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.code);
        const auto error = ReactConnectorExtensions::ToReactError(Thrown(row.error));
        EXPECT_EQ(error.Code, row.code);
        EXPECT_EQ(error.Message, row.message);
        // A missing map is compared as the word none, which sets it apart from an empty map,
        // dumped as {}.
        EXPECT_EQ(error.UserInfo ? error.UserInfo->dump() : "none", row.userInfo);
    }
}

TEST(ToReactErrorTest, ExceptionRules) {
    // Wrapped ApiException: its own code, message and data.
    std::exception_ptr wrapped;
    try {
        try {
            throw ApiException::NoIrComPort();
        } catch (...) {
            // Nests the ApiException inside a runtime_error. The conversion has to look through
            // the outer error, or the answer would lose the code and carry the text "task failed".
            std::throw_with_nested(std::runtime_error("task failed"));
        }
    } catch (...) {
        wrapped = std::current_exception();
    }
    auto e = ReactConnectorExtensions::ToReactError(wrapped);
    EXPECT_EQ(e.Code, "DI-113");
    EXPECT_EQ(e.UserInfo->dump(), R"({"link":"Settings"})");

    // A forwarded coded error without data: an empty map, not none.
    using Domain::Communication::ForwardErrorException;
    Model::CodedError plain;
    plain.Code = "DI-140";
    plain.Message = "bad port";
    e = ReactConnectorExtensions::ToReactError(Thrown(ForwardErrorException(plain)));
    EXPECT_EQ(e.Code, "DI-140");
    EXPECT_EQ(e.Message, "bad port");
    ASSERT_TRUE(e.UserInfo);
    EXPECT_EQ(e.UserInfo->dump(), R"({})");
    e = ReactConnectorExtensions::ToReactError(Thrown(ForwardErrorException(Model::CodedErrors::NoComPort())));
    EXPECT_EQ(e.UserInfo->dump(), R"({"link":"Settings"})");

    // Anything else: no code, the message, no data.
    e = ReactConnectorExtensions::ToReactError(Thrown(std::runtime_error("disk full")));
    EXPECT_FALSE(e.Code);
    EXPECT_EQ(e.Message, "disk full");
    EXPECT_FALSE(e.UserInfo);

    // A canned error without code or message leaves both to the host's defaults.
    e = ReactConnectorExtensions::ToReactError(Thrown(ApiException(std::nullopt, std::nullopt)));
    EXPECT_FALSE(e.Code);
    EXPECT_FALSE(e.Message);
}

TEST(HandleResponseTest, SuccessResolvesOthersRejectWithTheResponse) {
    {
        Captured c;
        auto promise = c.Promise();
        FakeResponse response{2, std::nullopt};
        // Status 2 counts as success and resolves with the host text, seen from the quoted 2.
        ReactConnectorExtensions::HandleResponse(promise, response);
        EXPECT_EQ(c.resolved, R"({"Status":"2"})");
    }
    {
        Captured c;
        auto promise = c.Promise();
        FakeResponse response{1, Model::CodedErrors::ActionNotSupported()};
        ReactConnectorExtensions::HandleResponse(promise, response);
        ASSERT_TRUE(c.rejected);
        EXPECT_EQ(c.rejected->Code, "DI-135");
        EXPECT_EQ(c.rejected->Message, Model::CodedErrors::ActionNotSupported().Message);
        // The response travels as one string inside the user data, hence the escaped quotes; it is
        // the host form, with the status quoted.
        EXPECT_EQ(c.rejected->UserInfo->dump(), R"({"response":"{\"Status\":\"1\"}"})");
    }
    {
        // No error object: the defaults; an explicit status shows in the plain text.
        FakeResponse response{0, std::nullopt};
        // The last argument is written into the response before its text is made: the status goes
        // from 0 to 1, and the text shows 1.
        const auto e = ReactConnectorExtensions::ToReactError(response, std::nullopt, std::nullopt, std::nullopt, 1);
        EXPECT_EQ(e.Code, "DI-103");
        EXPECT_EQ(e.Message, "Unknown Error");
        EXPECT_EQ(response.Status, 1);
        EXPECT_EQ(e.UserInfo->dump(), R"({"response":"{\"Status\":1}"})");
    }
}

TEST(CommandResponseTest, StatusMessagesAndExtensionEntries) {
    Models::CommandResponse response;
    response.Status = Models::CommandResponse::Statuses::Success;
    response.Add("History", JsValue{{"LastRead", 5}, {"ID", "x"}});
    // A name already added is refused rather than overwritten; the text below still holds the
    // first value.
    EXPECT_THROW(response.Add("History", 1), Varnok::ArgumentException);
    // The entry name History keeps its capital, while the names inside it become camel case:
    // LastRead gives lastRead and ID gives id.
    EXPECT_EQ(response.Json(),
              "{\n  \"status\": \"success\",\n  \"History\": {\n    \"lastRead\": 5,\n    \"id\": \"x\"\n  }\n}");
    // AddMessage returns the response itself, so the status set through the result belongs to the
    // same object.
    response.AddMessage(Model::Message::Severity::warning, "low battery").Status =
        Models::CommandResponse::Statuses::Failed;
    // Parsing and dumping drops the line breaks and indents but keeps the member order, with
    // messages ahead of status.
    EXPECT_EQ(
        JsValue::parse(response.Json()).dump(),
        R"({"messages":[{"severity":"warning","message":"low battery"}],"status":"failed","History":{"lastRead":5,"id":"x"}})");
}

TEST(JsonOptionsTest, CamelCaseNamesAndKeys) {
    const JsValue value{{"Status", "success"}, {"Map", {{"Key", 1}, {"URLValue", 2}}}};
    // A run of capitals is lowered up to the one that starts the next word: URLValue gives
    // urlValue, not uRLValue. Map keys are treated like member names.
    EXPECT_EQ(JsValue::parse(HostServices::Json::Serialize(value)).dump(),
              R"({"status":"success","map":{"key":1,"urlValue":2}})");
}

TEST(HandleResponseTest, TheResponseEnvelopeAnswersInTheHostsForm) {
    ViewModel::IrCommandResponse response;
    response.Status = ViewModel::ResponseStatus::Failed;
    response.Error = Model::CodedErrors::ActionNotSupported();
    Captured c;
    auto promise = c.Promise();
    ReactConnectorExtensions::HandleResponse(promise, response);
    ASSERT_TRUE(c.rejected);
    EXPECT_EQ(c.rejected->Code, "DI-135");
    const std::string text = c.rejected->UserInfo->at("response").get<std::string>();
    // HandleResponse passes the host form, in which the status is the name Failed.
    EXPECT_EQ(text, response.ToJsonText(ViewModel::JsonForm::Host()));
    EXPECT_NE(text.find("\"Status\":\"Failed\""), std::string::npos);

    // Without a text given, the rejection carries the plain form: the status as its number.
    const auto plain = ReactConnectorExtensions::ToReactError(response);
    EXPECT_NE(plain.UserInfo->at("response").get<std::string>().find("\"Status\":1"), std::string::npos);
}
