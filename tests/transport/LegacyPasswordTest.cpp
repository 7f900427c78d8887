// The sign-on password: Triple DES known answers through the whole path, the
// master key read scrambled from settings.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/Exceptions.hpp"
#include "transport/LegacyPasswordGenerator.hpp"

namespace {

using Varnok::Communication::LegacyPasswordGenerator;
using Bytes = std::vector<uint8_t>;

// Checks the password generator from settings lookup through key unscrambling to the cipher's
// result. MapSettings is an in-memory settings source, and WithKey stores a text in it under the
// name the generator looks up. Scramble produces the form the generator has to undo, so a known
// answer matches only when lookup, decoding and encryption all work. The last test passes the key
// text directly, since that overload overwrites the caller's string.
class MapSettings : public Varnok::Services::ISettingsProvider {
public:
    std::map<std::string, std::string, std::less<>> values;
    // Lookups by number find nothing, so a master key can come only through the text key.
    std::optional<std::string> Get(std::int32_t) override { return std::nullopt; }
    std::string Get(std::int32_t, std::string_view defaultValue) override { return std::string(defaultValue); }
    std::optional<std::string> Get(std::string_view key) override {
        auto it = values.find(key);
        if (it == values.end()) return std::nullopt;
        return it->second;
    }
    std::string Get(std::string_view key, std::string_view defaultValue) override {
        return Get(key).value_or(std::string(defaultValue));
    }
};

Bytes FromHex(const std::string& hex) {
    Bytes out;
    // Two digits make one byte, and an odd digit at the end is ignored.
    for (std::size_t i = 0; i + 1 < hex.size(); i += 2)
        out.push_back(static_cast<uint8_t>(std::stoi(hex.substr(i, 2), nullptr, 16)));
    return out;
}

// The scrambled form of a key: byte i shifted left by 1, 3, 5, 7, 1, ... bits,
// with filler in the bits that the shift leaves unused.
std::string Scramble(const Bytes& key) {
    std::string text;
    int shift = -1;
    char digits[5];
    for (uint8_t b : key) {
        // Starting from -1, the shifts run 1, 3, 5, 7 and then return to 1.
        shift = shift == 7 ? 1 : shift + 2;
        // The mask clears the eight bits the key byte will occupy. For 0x01 shifted by 1 the
        // filler is A401 and the word A403; for 0x23 shifted by 3 they are A005 and A11D.
        const unsigned filler = 0xA5A5u & ~(0xFFu << shift);
        std::snprintf(digits, sizeof digits, "%04X", (static_cast<unsigned>(b) << shift | filler) & 0xFFFF);
        text += digits;
    }
    return text;
}

// The value is stored unchecked, so tests can also plant malformed keys.
std::shared_ptr<MapSettings> WithKey(const std::string& value) {
    auto settings = std::make_shared<MapSettings>();
    settings->values[std::string(LegacyPasswordGenerator::MasterKeySetting)] = value;
    return settings;
}

TEST(LegacyPasswordTest, TripleDesKnownAnswers) {
    struct Case {
        const char* source;
        std::string key;
        std::string challenge;
        std::string password;
    };
    // Each key is 24 bytes, three DES keys in a row. When all three are equal, the decryption in
    // the middle cancels one encryption, which is why single DES answers apply.
    const std::vector<Case> cases{
        // NIST SP 800-67, three independent keys.
        {"SP 800-67", "0123456789ABCDEF23456789ABCDEF01456789ABCDEF0123", "5468652071756663", "A85D6D0D9301E417"},
        // Equal keys: single DES (FIPS 81 "Now is t"; the classic 133457799BBCDFF1 example).
        {"FIPS 81", "0123456789ABCDEF0123456789ABCDEF0123456789ABCDEF", "4E6F772069732074", "3FA40E8A984D4815"},
        {"single DES", "133457799BBCDFF1133457799BBCDFF1133457799BBCDFF1", "0123456789ABCDEF", "85E813540F0AB405"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.source);
        LegacyPasswordGenerator generator(WithKey(Scramble(FromHex(c.key))));
        EXPECT_EQ(generator.GetKey(FromHex(c.challenge)), FromHex(c.password));
    }
}

TEST(LegacyPasswordTest, OnlyTheFirstEightChallengeBytesCount) {
    LegacyPasswordGenerator generator(WithKey(Scramble(FromHex("0123456789ABCDEF23456789ABCDEF01456789ABCDEF0123"))));
    const Bytes padded{0x54, 0x68, 0x65, 0x00, 0x00, 0x00, 0x00, 0x00};
    const auto expected = generator.GetKey(padded);
    // A short challenge counts as if filled with zero bytes up to eight.
    EXPECT_EQ(generator.GetKey(Bytes{0x54, 0x68, 0x65}), expected);
    EXPECT_EQ(generator.GetKey(Bytes{0x54, 0x68, 0x65, 0, 0, 0, 0, 0, 0xFF, 0xEE}), expected);
    EXPECT_EQ(generator.GetKey(Bytes{}), generator.GetKey(Bytes(8, 0x00)));
    // Changing one of the first eight bytes must change the password; otherwise the equalities
    // above would also hold for a constant result.
    EXPECT_NE(generator.GetKey(Bytes{0x54, 0x68, 0x66}), expected);

    // Blanks between the words are allowed; the words are what count.
    std::string spaced;
    const auto plain = Scramble(FromHex("0123456789ABCDEF23456789ABCDEF01456789ABCDEF0123"));
    // This also leaves a blank after the last word, so trailing blanks are covered too.
    for (std::size_t i = 0; i < plain.size(); i += 4) spaced += plain.substr(i, 4) + " ";
    EXPECT_EQ(LegacyPasswordGenerator(WithKey(spaced)).GetKey(padded), expected);
}

TEST(LegacyPasswordTest, MissingOrMalformedMasterKeyFailsWithoutShowingIt) {
    const std::string good = Scramble(Bytes(24, 0x3C));
    const std::vector<std::pair<const char*, std::shared_ptr<MapSettings>>> cases{
        {"no settings", nullptr},
        {"absent", std::make_shared<MapSettings>()},
        {"empty", WithKey("")},
        {"one word short", WithKey(good.substr(0, good.size() - 4))},
        {"one word long", WithKey(good + "ABCD")},
        {"half a word", WithKey(good + "AB")},
        {"not hexadecimal", WithKey(good.substr(0, good.size() - 1) + "G")},
    };
    for (const auto& [name, settings] : cases) {
        SCOPED_TRACE(name);
        // A null entry selects the default constructor, giving a generator with no settings
        // source. Construction stays outside the try block because a bad key must surface in
        // GetKey, not here.
        LegacyPasswordGenerator generator = settings ? LegacyPasswordGenerator(settings) : LegacyPasswordGenerator();
        try {
            generator.GetKey(Bytes(8, 0x01));
            ADD_FAILURE() << "a password without a valid master key";
        } catch (const Varnok::InvalidOperationException& e) {
            const std::string message = e.Message();
            EXPECT_NE(message.find("VNK.LegacyPasswordGenerator.MasterKey"), std::string::npos) << message;
            // The first eight digits are the first two scrambled words; finding them in the
            // message would mean it leaks key text.
            EXPECT_EQ(message.find(good.substr(0, 8)), std::string::npos) << message;
        }
    }
}

TEST(LegacyPasswordTest, TheKeyTextIsWipedHoweverTheCallEnds) {
    const std::string good = Scramble(FromHex("0123456789ABCDEF23456789ABCDEF01456789ABCDEF0123"));
    const Bytes challenge = FromHex("5468652071756663");
    struct Case {
        const char* name;
        std::string text;
        bool valid;
    };
    // The bad digit sits in the third word, after two good ones, so wiping must also cover a text
    // that is only partly well formed.
    const std::vector<Case> cases{
        {"valid", good, true},
        {"one word short", good.substr(0, good.size() - 4), false},
        {"one word long", good + "ABCD", false},
        {"not hexadecimal", good.substr(0, 10) + "G" + good.substr(11), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The call overwrites its argument, so it gets a copy and c.text keeps the original length
        // for the check below.
        std::string text = c.text;
        if (c.valid) {
            EXPECT_EQ(LegacyPasswordGenerator::GetKey(challenge, text), FromHex("A85D6D0D9301E417"));
        } else {
            EXPECT_THROW(LegacyPasswordGenerator::GetKey(challenge, text), Varnok::InvalidOperationException);
        }
        // Every character must become zero with the length unchanged; merely clearing the string
        // would fail here.
        EXPECT_EQ(text, std::string(c.text.size(), '\0'));
    }
}

}  // namespace
