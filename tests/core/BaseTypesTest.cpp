/*
 * Checks two groups of basics: objects that release their resources once, and enumerations that
 * convert to and from text. The disposal tests derive small probes from the shared base, count how
 * often the release hook runs, and reach it by explicit call, by destruction, after a failure and
 * from competing threads. The enumeration tests pin stored numbers, then send names and digits
 * through formatting and parsing in both directions. Enumerations declared here with the project's
 * macros add narrow, unsigned, flag and nested cases.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "core/BaseDisposable.hpp"
#include "core/ConsoleTaskHelp.hpp"
#include "core/DisposeOrder.hpp"
#include "core/EnumNames.hpp"
#include "core/Error.hpp"
#include "core/EventArgs.hpp"
#include "core/devices/DeviceTechnology.hpp"
#include "core/devices/DeviceType.hpp"
#include "core/text/StringExtensions.hpp"

using namespace Varnok;
using Varnok::Devices::Model::DeviceTechnology;
using Varnok::Devices::Model::DeviceType;

namespace {

// Records what the hook saw. disposedDuringHook starts as true, so a later false proves that the
// hook ran and found the object not yet marked.
class Resource : public BaseDisposable {
public:
    int managed = 0;
    bool disposedDuringHook = true;
    bool throwInHook = false;
    bool IsDisposed() const { return Disposed(); }

protected:
    void DisposeManaged() override {
        ++managed;
        disposedDuringHook = Disposed();
        // Thrown after the counter and the state are stored, so a failed run is still counted.
        if (throwInHook) throw std::runtime_error("release failed");
    }
};

// Keeps its count outside the object, so that it can be read after destruction. The counter must
// outlive the object and is atomic because several threads may reach the hook.
class Counted : public BaseDisposable {
public:
    explicit Counted(std::atomic<int>& calls, bool throwInHook = false) : calls_(calls), throwInHook_(throwInHook) {}
    // The call belongs in this destructor: once the base destructor runs, virtual dispatch no
    // longer reaches this class's DisposeManaged.
    ~Counted() override { DisposeOnDestruction(); }

protected:
    void DisposeManaged() override {
        ++calls_;
        if (throwInHook_) throw std::runtime_error("release failed");
    }

private:
    std::atomic<int>& calls_;
    bool throwInHook_;
};

}  // namespace

TEST(BaseDisposableTest, ManagedHookRunsOnceAndMarksTheObject) {
    Resource r;
    EXPECT_FALSE(r.IsDisposed());
    r.Dispose();
    EXPECT_TRUE(r.IsDisposed());
    EXPECT_FALSE(r.disposedDuringHook) << "the object counts as disposed only once the hook is done";
    r.Dispose();
    EXPECT_EQ(r.managed, 1);
}

// One counter runs through all the blocks, so each expectation is a total: 1 after the first
// object, 2 after the early Dispose, still 2 after its destruction, 3 after the failing one.
TEST(BaseDisposableTest, DestructionReleasesWhatAnEarlyDisposeDidNot) {
    std::atomic<int> calls{0};
    { Counted never(calls); }
    EXPECT_EQ(calls.load(), 1) << "destroyed without Dispose()";
    {
        Counted early(calls);
        early.Dispose();
        EXPECT_EQ(calls.load(), 2);
    }
    EXPECT_EQ(calls.load(), 2) << "disposed early: destruction has nothing left to release";
    { Counted failing(calls, true); }
    EXPECT_EQ(calls.load(), 3) << "a failing release on destruction is swallowed";
}

// The first caller receives the exception, yet the object counts as disposed; the second Dispose
// neither throws nor retries the release.
TEST(BaseDisposableTest, AFailingHookIsNotRunAgain) {
    Resource r;
    r.throwInHook = true;
    EXPECT_THROW(r.Dispose(), std::runtime_error);
    EXPECT_TRUE(r.IsDisposed());
    r.Dispose();
    EXPECT_EQ(r.managed, 1);
}

TEST(BaseDisposableTest, ConcurrentDisposalRunsTheHookOnce) {
    std::atomic<int> calls{0};
    for (int round = 0; round < 20; ++round) {
        Counted c(calls);
        std::vector<std::thread> threads;
        // The threads hold c by reference, so they must be joined before the round ends and
        // destroys it.
        for (int i = 0; i < 4; ++i) threads.emplace_back([&] { c.Dispose(); });
        for (auto& t : threads) t.join();
    }
    // Twenty rounds of four threads make 80 Dispose calls, and each round's destructor asks once
    // more, but the hook runs once per object.
    EXPECT_EQ(calls.load(), 20);
}

TEST(BaseTypesTest, AttributesAndRecords) {
    // The default order is a present 0, not an empty optional.
    EXPECT_EQ(DisposeOrder().Order, std::optional<std::int32_t>(0));
    EXPECT_EQ(DisposeOrder(5).Order, std::optional<std::int32_t>(5));
    const ConsoleTaskHelp nameOnly("sync");
    EXPECT_EQ(nameOnly.Name, "sync");
    EXPECT_FALSE(nameOnly.Description.has_value());
    const ConsoleTaskHelp both("sync", "Synchronises the meters");
    EXPECT_EQ(both.Description, "Synchronises the meters");

    const Error e(ErrorType::Warning, "Low battery");
    EXPECT_EQ(e.Type(), ErrorType::Warning);
    EXPECT_EQ(e.Message(), "Low battery");

    EventArgs<std::vector<std::uint8_t>> received{{0x01, 0x02}};
    received.Value.push_back(0x03);
    EXPECT_EQ(received.Value.size(), 3u);
}

TEST(BaseTypesTest, EnumerationValuesAreFixed) {
    EXPECT_EQ(static_cast<std::int32_t>(ErrorType::GenericError), 0);
    EXPECT_EQ(static_cast<std::int32_t>(ErrorType::None), 3);
    EXPECT_EQ(static_cast<std::int32_t>(DeviceType::Meter), 4);
    EXPECT_EQ(static_cast<std::int32_t>(DeviceTechnology::Pelagon), 13);
    EXPECT_EQ(static_cast<std::int32_t>(DeviceTechnology::NA), std::numeric_limits<std::int32_t>::max());
    // The text is digits, not a name: ToEnum accepts either.
    EXPECT_EQ(StringExtensions::ToEnum<DeviceTechnology>("2147483647"), DeviceTechnology::NA);
    EXPECT_EQ(ToString(DeviceTechnology::NA), "NA");
    // 14 belongs to no member, yet its digits still parse and it prints as digits. Code that needs
    // a real member has to ask IsDefined as well.
    EXPECT_FALSE(IsDefined(static_cast<DeviceTechnology>(14)));
    EXPECT_EQ(StringExtensions::ToEnum<DeviceTechnology>("14"), static_cast<DeviceTechnology>(14));
    EXPECT_EQ(ToString(static_cast<DeviceTechnology>(14)), "14");
}

namespace {

// Every member's name read back in three letter cases gives the member.
template <NamedEnum E>
void ExpectNamesRoundTrip() {
    for (const auto& entry : EnumNames<E>::Entries) {
        std::string name = ToString(entry.Value);
        // Formatting gives one name per number, so two differently named members sharing a number
        // would fail here.
        EXPECT_EQ(name, entry.Name);
        std::string upper = name, lower = name;
        // The cast to unsigned char matters because toupper and tolower are undefined for negative
        // char values other than EOF.
        for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        for (const std::string& text : {name, upper, lower}) {
            // TryParseEnum is told to ignore case, while ToEnum has no such argument and must do
            // so by itself.
            EXPECT_EQ(TryParseEnum<E>(text, true), entry.Value) << text;
            EXPECT_EQ(StringExtensions::ToEnum<E>(text), entry.Value) << text;
        }
    }
}

}  // namespace

TEST(BaseTypesTest, MemberNamesParseBackWhateverTheCase) {
    ExpectNamesRoundTrip<ErrorType>();
    ExpectNamesRoundTrip<DeviceType>();
    ExpectNamesRoundTrip<DeviceTechnology>();
    EXPECT_EQ(EnumNames<DeviceTechnology>::Entries.size(), 15u);
}

namespace DeclaredEnums {

// Spans the whole int8_t range, so a number one step outside it must be refused. Next becomes
// -127.
VARNOK_ENUM(Signed, std::int8_t,
    Low = -128,
    // A member without a number follows the one before it.
    Next,
    High = 127, );

// Top uses the highest of the 16 bits, and bit 0x0002 is left without a name for the IsDefined
// check.
VARNOK_FLAGS_ENUM(Bits, std::uint16_t,
    None = 0,
    One = 0x0001,
    Top = 0x8000);

// Declared inside a class, with a first value above the int32_t maximum of 2147483647 and a second
// one that is smaller.
struct Holder {
    VARNOK_CLASS_ENUM(Inner, std::uint32_t,
        First = 4000000000u,
        Second = 1);
};

}  // namespace DeclaredEnums

TEST(BaseTypesTest, DeclaredEnumerationsCarryTheirOwnNames) {
    using namespace DeclaredEnums;
    // These hold at compile time: a wrong underlying type, flag marking or entry count stops the
    // build instead of failing a test.
    static_assert(std::is_same_v<std::underlying_type_t<Signed>, std::int8_t>);
    static_assert(std::is_same_v<std::underlying_type_t<Holder::Inner>, std::uint32_t>);
    static_assert(static_cast<int>(Signed::Next) == -127);
    static_assert(!EnumText::IsFlags<Signed>() && EnumText::IsFlags<Bits>() && !EnumText::IsFlags<Holder::Inner>());
    static_assert(EnumNames<Signed>::Entries.size() == 3 && EnumNames<Bits>::Entries.size() == 3);

    EXPECT_EQ(ToString(Signed::Low), "Low");
    EXPECT_EQ(ToString(Signed::Next), "Next");
    EXPECT_EQ(ToString(static_cast<Signed>(0)), "0");
    EXPECT_EQ(TryParseEnum<Signed>("high", true), Signed::High);
    EXPECT_EQ(TryParseEnum<Signed>("-127", false), Signed::Next);

    // 0x8001 is 0x8000 | 0x0001, so both names appear. A combination counts as defined when its
    // bits belong to members, which 0x0002 does not; when parsing, the order of the names is free.
    EXPECT_EQ(ToString(static_cast<Bits>(0x8001)), "One, Top");
    EXPECT_TRUE(IsDefined(static_cast<Bits>(0x8001)));
    EXPECT_FALSE(IsDefined(static_cast<Bits>(0x0002)));
    EXPECT_EQ(TryParseEnum<Bits>("Top, One", false), static_cast<Bits>(0x8001));

    EXPECT_EQ(ToString(Holder::Inner::First), "First");
    EXPECT_EQ(TryParseEnum<Holder::Inner>("4000000000", false), Holder::Inner::First);
    EXPECT_EQ(TryParseEnum<Holder::Inner>("second", true), Holder::Inner::Second);
}

TEST(BaseTypesTest, EnumerationTextRulesForSignsWhiteSpaceAndCase) {
    using namespace DeclaredEnums;
    struct Case {
        const char* text;
        bool ignoreCase;
        std::optional<int> signedValue;              // as Signed (int8_t)
        std::optional<std::uint32_t> unsignedValue;  // as Holder::Inner (uint32_t)
    };
    // Each text is read as both types, and nullopt means refused. "128" is too large for int8_t
    // but fits uint32_t, and 4294967296 is one past the uint32_t maximum. "-0" is accepted even
    // for the unsigned type, while "-1" is not. Some literals are split because a hex escape would
    // otherwise swallow the hex digit that follows.
    const Case cases[] = {
        {" \t127\r\n", false, 127, 127u},
        {"\v1\f", false, 1, 1u},
        {"+1", false, 1, 1u},
        {"-0", false, 0, 0u},
        {"-1", false, -1, std::nullopt},
        {"--1", false, std::nullopt, std::nullopt},
        {"+-1", false, std::nullopt, std::nullopt},
        {"+", false, std::nullopt, std::nullopt},
        {"128", false, std::nullopt, 128u},
        {"-128", false, -128, std::nullopt},
        {"-129", false, std::nullopt, std::nullopt},
        {"4294967296", false, std::nullopt, std::nullopt},
        {"1 2", false, std::nullopt, std::nullopt},
        {"\xA0"
         "1",
         false, std::nullopt, std::nullopt},  // no-break space is no ASCII white space
        {" HIGH ", true, 127, std::nullopt},
        {"HIGH", false, std::nullopt, std::nullopt},
        {"SECOND", true, std::nullopt, 1u},
        {"Second", false, std::nullopt, 1u},
        {"Secon", true, std::nullopt, std::nullopt},
        {"S\xC3\xA9"
         "cond",
         true, std::nullopt, std::nullopt},
    };
    for (const auto& c : cases) {
        const auto s = TryParseEnumValue<Signed>(c.text, c.ignoreCase);
        const auto u = TryParseEnumValue<Holder::Inner>(c.text, c.ignoreCase);
        // Converted to plain integers to match the table's types; a refused text stays nullopt,
        // distinct from a parsed 0.
        EXPECT_EQ(s ? std::optional<int>(static_cast<int>(*s)) : std::nullopt, c.signedValue) << c.text;
        EXPECT_EQ(u ? std::optional<std::uint32_t>(static_cast<std::uint32_t>(*u)) : std::nullopt, c.unsignedValue)
            << c.text;
    }
}
