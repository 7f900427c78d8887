/*
 * Turns a status byte into alarm flags and back. A table of field descriptors ties bits to members
 * and drives both the decoding in the constructor and the rewriting in Format. The decoded flags
 * are raw: UpdateFromSerialNumber reinterprets them for the endpoint type and serial number, and
 * since it clears flags it has read, it belongs once after construction. Format folds EncoderError
 * back into the two flags it came from.
 */
#include "endpoint/vor/VorStatus.hpp"

#include <array>
#include <optional>
#include <utility>

#include "core/Exceptions.hpp"
#include "endpoint/common/StatusFields.hpp"

namespace Varnok::Communication::Teskar::Vor {

namespace {

using namespace StatusFields;
using SI = StatusIndicator;
using ET = Teskar::EndpointType;

// The 3-bit type code and the endpoint type it stands for.
constexpr std::array<ET, 8> TypeOfCode{ET::QXN,     ET::KPX,           ET::Gas,         ET::Unknown,
                                       ET::Unknown, ET::RepeatedWater, ET::RepeatedGas, ET::YKT};

// The argument is the raw 3-bit code carried in the enum type, so it is range-checked and used as
// an index: code 2 gives Gas.
ET TypeOf(ET code) {
    const auto value = static_cast<std::int32_t>(code);
    return value >= 0 && value < 8 ? TypeOfCode[static_cast<std::size_t>(value)] : ET::Unknown;
}

std::optional<std::uint32_t> CodeOf(ET type) {
    // Codes 3 and 4 both decode as Unknown: no code says which.
    if (type == ET::Unknown) return std::nullopt;
    for (std::uint32_t code = 0; code < TypeOfCode.size(); ++code) {
        if (TypeOfCode[code] == type) return code;
    }
    return std::nullopt;
}

// Bits 0-2: written from EndpointType, never read back (the constructor's
// code argument sets the type).
struct TypeCode {
    Bits At{0, 0, 3};
    constexpr std::size_t End() const { return At.End(); }
    void Decode(VorStatus&, std::span<const std::uint8_t>, std::size_t) const {}
    // The second value tells whether there is a code to write. The 0 beside a false is a filler,
    // as 0 itself is the code for QXN.
    Encoded Encode(const VorStatus& layout, std::span<const std::uint8_t>, std::size_t) const {
        const auto code = CodeOf(layout.EndpointType);
        return {code.value_or(0), code.has_value()};
    }
};

// A flag the encoder error is also written into, as the endpoint signals it.
template <class Owner>
struct OrEncoderError {
    bool Owner::*Member;
    Bits At;
    constexpr std::size_t End() const { return At.End(); }
    void Decode(VorStatus& layout, std::span<const std::uint8_t> data, std::size_t at) const {
        layout.*Member = At.Read(data, at) != 0;
    }
    Encoded Encode(const VorStatus& layout, std::span<const std::uint8_t>, std::size_t) const {
        return {layout.*Member || layout.EncoderError ? 1u : 0u, true};
    }
};

// In byte 0x29, bits 0-2 hold 1 (KPX) and bits 3 and 5 set NoUsage and Leak, the pair that
// UpdateFromSerialNumber may turn into EncoderError.
constexpr auto Layout =
    Fields(TypeCode{}, OrEncoderError<Status>{&Status::NoUsage, {0, 3, 1}}, FlagAt(&VorStatus::ReverseFlow, 0, 4),
           OrEncoderError<VorStatus>{&VorStatus::Leak, {0, 5, 1}}, FlagAt(&VorStatus::LowBattery, 0, 6),
           FlagAt(&Status::Tamper, 0, 7));

constexpr std::array<Shows<VorStatus>, 4> Indicators{{
    {&VorStatus::EncoderError, SI::EncoderError},
    {&VorStatus::Leak, SI::Leak},
    {&VorStatus::ReverseFlow, SI::ReverseFlow},
    {&VorStatus::LowBattery, SI::LowBattery},
}};

using G = VorGasStatus;
constexpr auto GasLayout = Fields(NumberAt(&G::CounterNumerator, 1, 0, 8, "CounterNumerator"),
                                  NumberAt(&G::CounterDenominator, 2, 0, 8, "CounterDenominator"),
                                  LittleEndianAt(&G::Rollover, 3, 4, "Rollover"));

// Passing the buffer through lets the check run in the initializer list, before the base class
// receives the bytes. Gas needs 7 bytes; otherwise 1 is accepted too.
std::vector<std::uint8_t> CheckLength(std::vector<std::uint8_t> rawData, bool gas) {
    const auto size = rawData.size();
    if (size != 7 && (gas || size != 1)) throw ArgumentException("rawData", "rawData");
    return rawData;
}

}  // namespace

VorStatus::VorStatus(Teskar::EndpointType endpointType, std::vector<std::uint8_t> rawData)
    : Status(endpointType, CheckLength(std::move(rawData), false)) {
    // The base class was given the raw code as its type; this replaces it with the type the code
    // stands for.
    EndpointType = TypeOf(endpointType);
    Layout.Decode(*this, RawData);
}

void VorStatus::UpdateFromSerialNumber(std::uint32_t serialNumber) {
    const bool repeated = EndpointType == ET::RepeatedWater || EndpointType == ET::RepeatedGas;
    if (EndpointType == ET::YKT) {
        ReverseFlow = false;
        NoUsage = false;
        Leak = false;
    } else if (serialNumber >= 70'000'000 && serialNumber <= 79'999'999) {
        ReverseFlow = false;
        // Has to come before NoUsage is cleared, whose value it keeps for repeaters.
        if (repeated) StaleReading = NoUsage;
        NoUsage = false;
        if (EndpointType == ET::Gas || EndpointType == ET::RepeatedGas) Leak = false;
    } else if (EndpointType == ET::KPX) {
        // A KPX endpoint in the 70 million range takes the branch above and gets no EncoderError.
        EncoderError = Leak && NoUsage;
        if (EncoderError) {
            NoUsage = false;
            Leak = false;
        }
    }
    // Applies whatever the type: serial numbers from 90,000,000 to 99,999,999 keep the decoded
    // LowBattery, the rest lose it.
    if (serialNumber < 90'000'000 || serialNumber > 99'999'999) LowBattery = false;
}

std::uint32_t VorStatus::EstimatedRollover() const { return EndpointType == ET::QXN ? 10'000'000 : 1'000'000; }

void VorStatus::CollectStatusIncators(std::vector<StatusIndicator>& indicators) const {
    StatusFields::Collect(Indicators, *this, indicators);
    Status::CollectStatusIncators(indicators);
}

void VorStatus::Format() {
    Layout.Format(*this, [this] { Status::Format(); });
}

VorGasStatus::VorGasStatus(Teskar::EndpointType endpointType, std::vector<std::uint8_t> rawData)
    : VorStatus(endpointType, CheckLength(std::move(rawData), true)) {
    GasLayout.Decode(*this, RawData);
}

// Read from bytes 3 to 6 instead of estimated from the type; a stored 0 is returned as 0.
std::uint32_t VorGasStatus::EstimatedRollover() const { return Rollover; }

}  // namespace Varnok::Communication::Teskar::Vor
