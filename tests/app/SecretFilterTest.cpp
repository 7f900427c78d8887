#include <gtest/gtest.h>

#include "app/host/SecretFilter.hpp"

using namespace Varnok::Ostrel;
using Json = nlohmann::ordered_json;

namespace {

TEST(SecretFilterTest, ASecretHoldingAShorterOneIsMaskedWhole) {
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
    const auto masked = filter.RedactJson(userInfo);
    EXPECT_EQ(masked.dump(), R"({"response":"a***b ***quot***d*** h***r***","list":["***","***0",12,null,true],)"
                             R"("nested":{"code":"Tr******"}})");
    EXPECT_EQ(Host::SecretFilter().RedactJson(userInfo), userInfo);
}

}  // namespace
