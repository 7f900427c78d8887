// Decoding and re-encoding every status layout: a layout writes back exactly
// the bits it owns and leaves every other bit of the array alone.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "endpoint/common/Status.hpp"
#include "endpoint/zel/status/GasExtendedStatus.hpp"
#include "endpoint/zel/status/KPXExtendedStatus.hpp"
#include "endpoint/zel/status/MagMeterExtendedStatus.hpp"
#include "endpoint/zel/status/QXNExtendedStatus.hpp"
#include "endpoint/zel/status/XLCDExtendedStatus.hpp"

namespace {

using namespace Varnok::Communication::Teskar;
using namespace Varnok::Communication::Teskar::Zel::Model;
using Bytes = std::vector<std::uint8_t>;
// Bits a field owns, per byte.
using Mask = std::array<std::uint8_t, 10>;

// Needs at least two bytes and a type below 32. The top three bits of byte 1 stay random, so flags
// and bits without an owner are exercised too.
Bytes RandomStatus(std::mt19937& random, std::size_t length, std::uint8_t type) {
    Bytes bytes(length);
    for (auto& b : bytes) b = static_cast<std::uint8_t>(random());
    bytes[1] = static_cast<std::uint8_t>((bytes[1] & 0xE0) | type);
    return bytes;
}

// The register-flag bytes of the display register repeat NoUsage, ReverseFlow
// and Leak of byte 0 in bits 3 to 5; those bits are written, never read.
Bytes WithRegisterEchoes(Bytes bytes) {
    // Type 13 is expected to repeat the flags just as type 3 does.
    const bool displayRegister = (bytes[1] & 0x1F) == 3 || (bytes[1] & 0x1F) == 13;
    // Index 0 serves as "no such byte", which works because byte 0 is the source of the flags and
    // never their copy.
    const std::size_t at = bytes.size() == 3 ? 2 : bytes.size() == 10 ? 9 : 0;
    if (!displayRegister || at == 0) return bytes;
    // Two of the flags swap places: NoUsage moves from bit 4 to bit 3 and ReverseFlow from bit 3
    // to bit 4, while Leak stays at bit 5. A byte 0 of 0x08 therefore gives 0x10, and 0x30 gives
    // 0x28.
    const std::uint8_t echoes =
        static_cast<std::uint8_t>(((bytes[0] >> 4) & 1) << 3 | ((bytes[0] >> 3) & 1) << 4 | ((bytes[0] >> 5) & 1) << 5);
    // The old values of the three bits are cleared first, since the random input may have set
    // them.
    bytes[at] = static_cast<std::uint8_t>((bytes[at] & ~0x38) | echoes);
    return bytes;
}

// Covers all 32 type values, not just those the field cases use, at three lengths with 200 samples
// each: 19,200 statuses. The fixed seed makes a failure repeatable.
TEST(StatusRoundTrip, UneditedStatusesComeBackUnchanged) {
    std::mt19937 random(20240611);
    for (std::size_t length : {2u, 3u, 10u}) {
        for (std::uint8_t type = 0; type < 32; ++type) {
            for (int i = 0; i < 200; ++i) {
                const Bytes original = RandomStatus(random, length, type);
                auto status = Status::Parse(original);
                // The only difference allowed is in the repeated flag bits. The base Status in the
                // message is built just to print the input bytes, and only when the comparison
                // fails.
                ASSERT_EQ(status->ToArray(), WithRegisterEchoes(original))
                    << "type " << int(type) << " bytes " << Status(EndpointType::QXN, original).ToString();
            }
        }
    }
}

// One field to test, with its class and value type hidden behind two functions, so that fields of
// any layout fit in one list and share one test loop.
struct FieldCase {
    std::string name;
    std::size_t length;
    std::uint8_t type;
    // Includes the bits where the field is repeated, since these change along with it.
    Mask owned;
    // Changes the field of a decoded status to another value.
    std::function<void(Status&)> change;
    // Whether a status decoded again holds the changed value.
    std::function<bool(const Status&, const Status&)> sameField;
};

// Builds a case from a pointer to member. Both lambdas capture by value, so they stay valid after
// this returns. The next function must give a different value for every value that can be decoded,
// and one the layout can encode, or the test fails. Callers name T explicitly because it cannot be
// deduced from a lambda passed as a std::function.
template <class Layout, class T>
FieldCase Field(std::string name, std::size_t length, std::uint8_t type, T Layout::*member, Mask owned,
                std::function<T(T)> next) {
    return FieldCase{std::move(name),
                     length,
                     type,
                     owned,
                     [member, next](Status& s) {
                         // Layout may be a base of the parsed class, such as XLCDStatus for an
                         // extended status. An unrelated layout makes the cast throw, so a wrong
                         // type in a case cannot pass unnoticed.
                         auto& layout = dynamic_cast<Layout&>(s);
                         layout.*member = next(layout.*member);
                     },
                     [member](const Status& a, const Status& b) {
                         // Compares decoded values, not bytes, with the value type's own equality.
                         return dynamic_cast<const Layout&>(a).*member == dynamic_cast<const Layout&>(b).*member;
                     }};
}

// Negation always gives the other value, so a flag needs no next function of its own.
template <class Layout>
FieldCase Flag(std::string name, std::size_t length, std::uint8_t type, bool Layout::*member, Mask owned) {
    return Field<Layout, bool>(std::move(name), length, type, member, owned, [](bool v) { return !v; });
}

// Steps to the next code and wraps at two to the power of bits: with 3 bits, 7 goes to 0. This
// suits only fields where every code is valid, including codes that have no enumerator.
template <class T>
std::function<T(T)> Cycle(int bits) {
    return [bits](T v) { return static_cast<T>((static_cast<int>(v) + 1) % (1 << bits)); };
}

// Marks bits in one byte, or in two when a flag is repeated elsewhere. Bytes left out stay zero,
// which means the field must not touch them.
Mask At(std::size_t index, std::uint8_t bits, std::size_t index2 = 0, std::uint8_t bits2 = 0) {
    Mask m{};
    m[index] |= bits;
    if (bits2 != 0) m[index2] |= bits2;
    return m;
}

// For the three-byte counters. The mask does not show their byte order, so a swapped order is not
// found through it.
Mask Bytes5to7() {
    Mask m{};
    m[5] = m[6] = m[7] = 0xFF;
    return m;
}

// The masks state the expected bit positions by hand, independently of the layout classes. A field
// added to a layout needs an entry here to be covered.
std::vector<FieldCase> FieldCases() {
    std::vector<FieldCase> cases;
    // The common Zel flags, on every short and extended form of every variant.
    for (std::uint8_t type : {0, 1, 2, 3, 6}) {
        for (std::size_t length : {2u, 3u, 10u}) {
            // A two-byte display-register status has no byte for the repeated flags, so there
            // NoUsage owns its bit in byte 0 alone.
            const bool echo = type == 3 && length != 2;
            const std::size_t e = length == 3 ? 2 : 9;
            cases.push_back(Flag<ZelStatus>("Programmed", length, type, &ZelStatus::Programmed, At(0, 0x01)));
            cases.push_back(
                Flag<ZelStatus>("MobileModeIndicator", length, type, &ZelStatus::MobileModeIndicator, At(0, 0x40)));
            cases.push_back(Flag<ZelStatus>("LowBattery", length, type, &ZelStatus::LowBattery, At(0, 0x80)));
            // Tamper and NoUsage are named through Status, the others through ZelStatus, because
            // the pointer to member must match the class given as Layout.
            cases.push_back(Flag<Status>("Tamper", length, type, &Status::Tamper, At(0, 0x04)));
            cases.push_back(
                Flag<Status>("NoUsage", length, type, &Status::NoUsage, echo ? At(0, 0x10, e, 0x08) : At(0, 0x10)));
        }
    }
    for (std::size_t length : {2u, 3u, 10u}) {
        cases.push_back(Flag<QXNStatus>("QXN.Leak", length, 0, &QXNStatus::Leak, At(0, 0x20)));
        // Bit 0x80 of byte 1 depends on the type: IndexChanged for QXN and gas, BadEncoder for
        // KPX, MagMeter and XLCD. Bit 0x02 of byte 0 likewise is CoveralRemoval for gas and
        // EncoderError for the other types that list it.
        cases.push_back(Flag<QXNStatus>("QXN.IndexChanged", length, 0, &QXNStatus::IndexChanged, At(1, 0x80)));
        cases.push_back(Flag<KPXStatus>("KPX.EncoderError", length, 1, &KPXStatus::EncoderError, At(0, 0x02)));
        cases.push_back(Flag<KPXStatus>("KPX.ReverseFlow", length, 1, &KPXStatus::ReverseFlow, At(0, 0x08)));
        cases.push_back(Flag<KPXStatus>("KPX.Leak", length, 1, &KPXStatus::Leak, At(0, 0x20)));
        cases.push_back(Flag<KPXStatus>("KPX.BadEncoder", length, 1, &KPXStatus::BadEncoder, At(1, 0x80)));
        cases.push_back(Flag<GasStatus>("Gas.CoveralRemoval", length, 2, &GasStatus::CoveralRemoval, At(0, 0x02)));
        cases.push_back(Flag<GasStatus>("Gas.ReverseFlow", length, 2, &GasStatus::ReverseFlow, At(0, 0x08)));
        cases.push_back(Flag<GasStatus>("Gas.IndexChanged", length, 2, &GasStatus::IndexChanged, At(1, 0x80)));
        cases.push_back(
            Flag<MagMeterStatus>("Mag.EncoderError", length, 6, &MagMeterStatus::EncoderError, At(0, 0x02)));
        cases.push_back(Flag<MagMeterStatus>("Mag.ReverseFlow", length, 6, &MagMeterStatus::ReverseFlow, At(0, 0x08)));
        cases.push_back(Flag<MagMeterStatus>("Mag.Leak", length, 6, &MagMeterStatus::Leak, At(0, 0x20)));
        cases.push_back(Flag<MagMeterStatus>("Mag.BadEncoder", length, 6, &MagMeterStatus::BadEncoder, At(1, 0x80)));
        // These two XLCD flags lie in bytes 0 and 1, so they are tested at all three lengths,
        // including two bytes.
        cases.push_back(Flag<XLCDStatus>("XLCD.EncoderError", length, 3, &XLCDStatus::EncoderError, At(0, 0x02)));
        cases.push_back(Flag<XLCDStatus>("XLCD.BadEncoder", length, 3, &XLCDStatus::BadEncoder, At(1, 0x80)));
    }
    // Display-register flags: byte 2 of a 3-byte status, byte 9 of an extended one.
    for (std::size_t length : {3u, 10u}) {
        const std::size_t e = length == 3 ? 2 : 9;
        // Each of these two flags owns a pair of bits: its own in byte 0 and the copy in byte e,
        // which has to follow it.
        cases.push_back(
            Flag<XLCDStatus>("XLCD.ReverseFlow", length, 3, &XLCDStatus::ReverseFlow, At(0, 0x08, e, 0x10)));
        cases.push_back(Flag<XLCDStatus>("XLCD.Leak", length, 3, &XLCDStatus::Leak, At(0, 0x20, e, 0x20)));
        cases.push_back(Flag<XLCDStatus>("XLCD.EncoderRemoval", length, 3, &XLCDStatus::EncoderRemoval, At(e, 0x01)));
        cases.push_back(
            Flag<XLCDStatus>("XLCD.EncoderTemperature", length, 3, &XLCDStatus::EncoderTemperature, At(e, 0x02)));
        cases.push_back(
            Flag<XLCDStatus>("XLCD.EncoderEndOfLife", length, 3, &XLCDStatus::EncoderEndOfLife, At(e, 0x04)));
        cases.push_back(
            Flag<XLCDStatus>("XLCD.EncoderProgrammed", length, 3, &XLCDStatus::EncoderProgrammed, At(e, 0x40)));
        cases.push_back(Flag<XLCDStatus>("XLCD.EncoderTamper", length, 3, &XLCDStatus::EncoderTamper, At(e, 0x80)));
    }

    cases.push_back(Field<QXNExtendedStatus, MeterSizeAndType>(
        "QXN.MeterSizeAndType", 10, 0, &QXNExtendedStatus::MeterSizeAndType, At(2, 0x3F), Cycle<MeterSizeAndType>(6)));
    cases.push_back(Field<QXNExtendedStatus, UnitOfMeasure>(
        "QXN.UnitOfMeasure", 10, 0, &QXNExtendedStatus::UnitOfMeasure, At(3, 0x07), Cycle<UnitOfMeasure>(3)));

    cases.push_back(Field<KPXExtendedStatus, MeterSizeAndType>(
        "KPX.MeterSizeAndType", 10, 1, &KPXExtendedStatus::MeterSizeAndType, At(2, 0x3F), Cycle<MeterSizeAndType>(6)));
    cases.push_back(Field<KPXExtendedStatus, UnitOfMeasure>(
        "KPX.UnitOfMeasure", 10, 1, &KPXExtendedStatus::UnitOfMeasure, At(3, 0x07), Cycle<UnitOfMeasure>(3)));
    // Several codes decode to 0, so stepping through codes would not always change the value.
    // Moving to 100, or from 100 to 10,000, always does, and both have codes of their own: 2 and
    // 4.
    cases.push_back(Field<KPXExtendedStatus, std::optional<std::int32_t>>(
        "KPX.Resolution", 10, 1, &KPXExtendedStatus::Resolution, At(3, 0x78),
        [](std::optional<std::int32_t> r) -> std::optional<std::int32_t> { return r == 100 ? 10'000 : 100; }));
    // Walks up to 10 dials, then to absent, then to 7, so absent is both a start and a target. It
    // is written as code 0, which still changes the bits.
    cases.push_back(Field<KPXExtendedStatus, std::optional<std::uint8_t>>(
        "KPX.Dials", 10, 1, &KPXExtendedStatus::Dials, At(4, 0x07),
        [](std::optional<std::uint8_t> d) -> std::optional<std::uint8_t> {
            if (!d) return 7;
            if (*d == 10) return std::nullopt;
            return static_cast<std::uint8_t>(*d + 1);
        }));
    cases.push_back(Field<KPXExtendedStatus, EncoderProtocol>(
        "KPX.EncoderProtocol", 10, 1, &KPXExtendedStatus::EncoderProtocol, At(4, 0x38), Cycle<EncoderProtocol>(3)));

    cases.push_back(Field<XLCDExtendedStatus, MeterSizeAndType>("XLCD.MeterSizeAndType", 10, 3,
                                                                &XLCDExtendedStatus::MeterSizeAndType, At(2, 0x3F),
                                                                Cycle<MeterSizeAndType>(6)));
    cases.push_back(Field<XLCDExtendedStatus, UnitOfMeasure>(
        "XLCD.UnitOfMeasure", 10, 3, &XLCDExtendedStatus::UnitOfMeasure, At(3, 0x07), Cycle<UnitOfMeasure>(3)));
    // Never moves to absent, unlike the KPX case: this layout leaves the old bits in place for an
    // absent count, so nothing would change. Absent and 10 both go to 4.
    cases.push_back(Field<XLCDExtendedStatus, std::optional<std::uint8_t>>(
        "XLCD.Dials", 10, 3, &XLCDExtendedStatus::Dials, At(4, 0x07),
        [](std::optional<std::uint8_t> d) -> std::optional<std::uint8_t> {
            return static_cast<std::uint8_t>(d && *d < 10 ? *d + 1 : 4);
        }));
    cases.push_back(Field<XLCDExtendedStatus, EncoderProtocol>(
        "XLCD.EncoderProtocol", 10, 3, &XLCDExtendedStatus::EncoderProtocol, At(4, 0x38), Cycle<EncoderProtocol>(3)));
    // Adding one to each byte alters all three, even with carries: 0xFFFFFF becomes 0x010100. The
    // mask keeps the sum within the 24 bits that can be encoded.
    cases.push_back(Field<XLCDExtendedStatus, std::uint32_t>(
        "XLCD.ReverseFlowTotal", 10, 3, &XLCDExtendedStatus::ReverseFlowTotal, Bytes5to7(),
        [](std::uint32_t v) { return (v + 0x010101) & 0xFFFFFF; }));
    // Flipping every bit changes the whole byte and stays in range: -2 becomes 1.
    cases.push_back(Field<XLCDExtendedStatus, std::int8_t>("XLCD.FlowRate", 10, 3, &XLCDExtendedStatus::FlowRate,
                                                           At(8, 0xFF),
                                                           [](std::int8_t v) { return static_cast<std::int8_t>(~v); }));

    cases.push_back(Field<GasExtendedStatus, MeterDirection>(
        "Gas.MeterDirection", 10, 2, &GasExtendedStatus::MeterDirection, At(2, 0x01), Cycle<MeterDirection>(1)));
    // Together with the direction bit this fills byte 2, so a wrong shift in either field shows up
    // as a change outside its mask.
    cases.push_back(Field<GasExtendedStatus, std::uint8_t>(
        "Gas.DriveCircleIndex", 10, 2, &GasExtendedStatus::DriveCircleIndex, At(2, 0xFE), Cycle<std::uint8_t>(7)));
    // The top three bits of byte 3 belong to no gas field listed here and must come through as
    // they were.
    cases.push_back(Field<GasExtendedStatus, std::uint8_t>("Gas.PressureFactorIndex", 10, 2,
                                                           &GasExtendedStatus::PressureFactorIndex, At(3, 0x1F),
                                                           Cycle<std::uint8_t>(5)));
    cases.push_back(Field<GasExtendedStatus, std::uint8_t>(
        "Gas.CounterDenominator", 10, 2, &GasExtendedStatus::CounterDenominator, At(4, 0x0F), Cycle<std::uint8_t>(4)));
    cases.push_back(Field<GasExtendedStatus, std::uint8_t>(
        "Gas.CounterNumerator", 10, 2, &GasExtendedStatus::CounterNumerator, At(4, 0xF0), Cycle<std::uint8_t>(4)));
    cases.push_back(Field<GasExtendedStatus, std::uint32_t>("Gas.Rollover", 10, 2, &GasExtendedStatus::Rollover,
                                                            Bytes5to7(),
                                                            [](std::uint32_t v) { return (v + 0x010101) & 0xFFFFFF; }));

    using M = MagMeterExtendedStatus;
    cases.push_back(Field<M, MagMeterSize>("Mag.MeterSize", 10, 6, &M::MeterSize, At(2, 0x3F), Cycle<MagMeterSize>(6)));
    cases.push_back(Field<M, MagMeterUnitOfMeasure>("Mag.UnitOfMeasure", 10, 6, &M::UnitOfMeasure, At(3, 0x0F),
                                                    Cycle<MagMeterUnitOfMeasure>(4)));
    cases.push_back(Field<M, MagMeterProductCode>("Mag.ProductCode", 10, 6, &M::ProductCode, At(3, 0xF0),
                                                  Cycle<MagMeterProductCode>(4)));
    // All eight dial codes are values, 3 to 10, with none for absent, so 10 wraps to 3.
    cases.push_back(Field<M, std::uint8_t>("Mag.Dials", 10, 6, &M::Dials, At(4, 0x07), [](std::uint8_t d) {
        return static_cast<std::uint8_t>(d == 10 ? 3 : d + 1);
    }));
    cases.push_back(Field<M, MagMeterMeasuringMode>("Mag.MeasuringMode", 10, 6, &M::MeasuringMode, At(4, 0x08),
                                                    Cycle<MagMeterMeasuringMode>(1)));
    // Switches between absent, written as code 0, and 0.01, which is 10^(5 - 7) and so code 7. The
    // result is compared with plain equality, so decoding must give exactly the double 0.01.
    cases.push_back(Field<M, std::optional<double>>(
        "Mag.Resolution", 10, 6, &M::Resolution, At(4, 0xF0),
        [](std::optional<double> r) -> std::optional<double> { return r ? std::nullopt : std::optional(0.01); }));
    // This counter takes four bytes, one more than the XLCD and gas counters. With all 32 bits in
    // use, inverting the value needs no mask.
    Mask total{};
    total[5] = total[6] = total[7] = total[8] = 0xFF;
    cases.push_back(Field<M, std::uint32_t>("Mag.SecondaryFlowTotal", 10, 6, &M::SecondaryFlowTotal, total,
                                            [](std::uint32_t v) { return ~v; }));
    // The seven alarms take bits 0x01 to 0x40 of byte 9. Bit 0x80 has no field in this list, so it
    // must survive each of these edits.
    cases.push_back(Flag<M>("Mag.DetectorAlarm", 10, 6, &M::DetectorAlarm, At(9, 0x01)));
    cases.push_back(Flag<M>("Mag.EmptyPipe", 10, 6, &M::EmptyPipe, At(9, 0x02)));
    cases.push_back(Flag<M>("Mag.KPXRangeAlarm", 10, 6, &M::KPXRangeAlarm, At(9, 0x04)));
    cases.push_back(Flag<M>("Mag.FullScaleFlow", 10, 6, &M::FullScaleFlow, At(9, 0x08)));
    cases.push_back(Flag<M>("Mag.RolloverStatusAlarm", 10, 6, &M::RolloverStatusAlarm, At(9, 0x10)));
    cases.push_back(Flag<M>("Mag.RolloverErrorAlarm", 10, 6, &M::RolloverErrorAlarm, At(9, 0x20)));
    cases.push_back(Flag<M>("Mag.FlowSimulationStatus", 10, 6, &M::FlowSimulationStatus, At(9, 0x40)));
    return cases;
}

TEST(StatusRoundTrip, ChangingOneFieldChangesOnlyItsBits) {
    std::mt19937 random(7);
    // Each field is tried on 50 random statuses, so its neighbours hold many different values
    // while it changes.
    for (const auto& c : FieldCases()) {
        for (int i = 0; i < 50; ++i) {
            SCOPED_TRACE(c.name + " in " + std::to_string(c.length) + " bytes");
            // Once formatted, the echo bits agree with byte 0 and the bytes are a fixed point.
            const Bytes before = Status::Parse(RandomStatus(random, c.length, c.type))->ToArray();
            auto status = Status::Parse(before);
            c.change(*status);
            const Bytes after = status->ToArray();
            bool changed = false;
            for (std::size_t at = 0; at < before.size(); ++at) {
                // XOR leaves a 1 at each bit that differs, and any such bit outside the owned mask
                // fails. The mask is an upper limit: a change need not touch all of its bits.
                const auto diff = static_cast<std::uint8_t>(before[at] ^ after[at]);
                ASSERT_EQ(diff & ~c.owned[at], 0) << "byte " << at;
                changed = changed || diff != 0;
            }
            // Without this, a layout that ignored the edited field would pass the loop above, as
            // no bit would differ.
            ASSERT_TRUE(changed);
            // The right bits could still hold the wrong value, so the output is decoded afresh and
            // its field compared with the edited one.
            ASSERT_TRUE(c.sameField(*status, *Status::Parse(after)));
        }
    }
}

}  // namespace
