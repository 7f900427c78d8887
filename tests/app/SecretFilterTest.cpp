/*
 * Checks how secrets are replaced by three asterisks, both in plain text and in the values of a
 * JSON tree. A secret counts only where it stands on its own, and the tree keeps its names and
 * shape. Each filter gets its secrets when it is built and is then only asked.
 */
#include <gtest/gtest.h>

#include "app/host/SecretFilter.hpp"

using namespace Varnok::Ostrel;
using Json = nlohmann::ordered_json;

namespace {

TEST(SecretFilterTest, ASecretHoldingAShorterOneIsMaskedWhole) {
    // The same secrets in both orders, so the result cannot depend on which one the filter was
    // given first.
    for (const auto& secrets :
         {std::vector<std::string>{"ABCDEF", "xxABCDEFyy"}, std::vector<std::string>{"xxABCDEFyy", "ABCDEF"}}) {
        const Host::SecretFilter filter(secrets);
        EXPECT_EQ(filter.Redact("key xxABCDEFyy, word ABCDEF."), "key ***, word ***.");
    }
}

TEST(SecretFilterTest, UserDataKeepsItsNamesAndShapeWhateverTheSecret) {
    const Host::SecretFilter filter({"\\", "e", "\"", "4711"});
    const auto userInfo = Json::parse(R"({"response": "a\\b \"quoted\" here", "list": [4711, 47110, 12, null, true],
                                          "nested": {"code": "Tree"}})");
    // Masking the parsed values, not the written text, lets even a quote or backslash be a secret
    // without breaking the JSON. The number 4711 becomes a text; 47110 stays.
    const auto masked = filter.RedactJson(userInfo);
    EXPECT_EQ(masked.dump(), R"({"response":"a***b ***quoted*** here","list":["***",47110,12,null,true],)"
                             R"("nested":{"code":"Tree"}})");
    EXPECT_EQ(Host::SecretFilter().RedactJson(userInfo), userInfo);
}

// A short secret inside an ordinary word is not the secret: masking it there
// would garble the text and show where the secret's letters are.
TEST(SecretFilterTest, ASecretIsMaskedOnlyWhereItStandsOnItsOwn) {
    struct Case {
        std::string secret;
        std::string text;
        std::string masked;
    };
    // Letters beyond ASCII and the underscore also join a word, and two secrets written together
    // hide each other.
    const Case cases[] = {
        {"S", "Settings", "Settings"},
        {"S", "RNScreens loaded", "RNScreens loaded"},
        {"S", "salt S, key=S;S", "salt ***, key=***;***"},
        {"S", "S", "***"},
        {"S", "_S SÃ ÃS", "_S SÃ ÃS"},
        {"K3y9", "K3y9", "***"},
        {"K3y9", "word K3y9.", "word ***."},
        {"K3y9", "xK3y9 K3y9x K3y99 0K3y9", "xK3y9 K3y9x K3y99 0K3y9"},
        {"K3y9", "K3y9K3y9 (K3y9)K3y9", "K3y9K3y9 (***)***"},
        {"K3y9", "\"K3y9\":\"K3y9\"", "\"***\":\"***\""},
        // An end that is no letter joins no word.
        {"=K3y", "a=K3y b=K3yc", "a*** b=K3yc"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.secret + " in " + c.text);
        const Host::SecretFilter filter({c.secret});
        EXPECT_EQ(filter.Redact(c.text), c.masked);
        EXPECT_EQ(filter.RedactJson(Json{{"link", c.text}}), (Json{{"link", c.masked}}));
    }
}

}  // namespace
