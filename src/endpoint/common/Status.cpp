/*
 * Turns raw status bytes into the status object whose layout matches them, and supplies the
 * behaviour the layouts inherit. Parse chooses by length first, then by a type code in the bytes;
 * Parse868 accepts one length and uses its own table. The tables map an endpoint type to a creator
 * function, and the created object receives its own copy of the bytes. Output through ToArray and
 * WriteTo runs the virtual Format first, so edited fields reach the bytes before they leave.
 */
#include "endpoint/common/Status.hpp"

#include <utility>

#include "core/ByteArrayExtensions.hpp"
#include "core/Exceptions.hpp"
#include "core/collections/LazyDictionary.hpp"
#include "endpoint/common/StatusEditions.hpp"
#include "endpoint/zel/status/GasExtendedStatus.hpp"
#include "endpoint/zel/status/GasStatus.hpp"
#include "endpoint/zel/status/KPXExtendedStatus.hpp"
#include "endpoint/zel/status/KPXStatus.hpp"
#include "endpoint/zel/status/MagMeterExtendedStatus.hpp"
#include "endpoint/zel/status/MagMeterStatus.hpp"
#include "endpoint/zel/status/QXNExtendedStatus.hpp"
#include "endpoint/zel/status/QXNStatus.hpp"
#include "endpoint/zel/status/XLCDExtendedStatus.hpp"
#include "endpoint/zel/status/XLCDStatus.hpp"

namespace Varnok::Communication::Teskar {

namespace {

using Creator = std::shared_ptr<Status> (*)(EndpointType, std::vector<std::uint8_t>);
using CreatorTable = Collections::LazyDictionary<EndpointType, Creator>;

template <class Layout>
std::shared_ptr<Status> Make(EndpointType endpointType, std::vector<std::uint8_t> rawData) {
    // Each instantiation has the same signature whatever the layout, which lets plain function
    // pointers fill the tables.
    return std::make_shared<Layout>(endpointType, std::move(rawData));
}

// A type without a layout is no error: it decodes as a plain status of that type.
CreatorTable Table(std::initializer_list<std::pair<EndpointType, Creator>> entries) {
    // The fallback serves keys with no row: RepeatedGas (21), for example, yields a base Status
    // that keeps its type and bytes.
    CreatorTable table([](const EndpointType&) -> Creator { return &Make<Status>; });
    for (const auto& [key, creator] : entries) table.Add(key, creator);
    return table;
}

// Function-local statics: built once on first use, then only read, so
// parsing is safe from several threads.
const CreatorTable& ZelMobileStatusCreators() {
    using namespace Zel::Model;
    // Single and dual forms share a layout, and the type passed to the creator keeps them apart. A
    // new endpoint type needs a row here and in the extended table, or it decodes as a plain
    // status.
    static const CreatorTable table = Table({
        {EndpointType::QXN, &Make<QXNStatus>},
        {EndpointType::DualQXN, &Make<QXNStatus>},
        {EndpointType::ReedSwitch, &Make<QXNStatus>},
        {EndpointType::DualReedSwitch, &Make<QXNStatus>},
        {EndpointType::KPX, &Make<KPXStatus>},
        {EndpointType::DualKPX, &Make<KPXStatus>},
        {EndpointType::Permalog, &Make<KPXStatus>},
        {EndpointType::DualPermalog, &Make<KPXStatus>},
        {EndpointType::Drissel, &Make<KPXStatus>},
        {EndpointType::DualDrissel, &Make<KPXStatus>},
        {EndpointType::GasIntegral, &Make<GasStatus>},
        {EndpointType::GasRemote, &Make<GasStatus>},
        {EndpointType::DualGasRemote, &Make<GasStatus>},
        {EndpointType::XLCD, &Make<XLCDStatus>},
        {EndpointType::DualXLCD, &Make<XLCDStatus>},
        {EndpointType::MagMeter, &Make<MagMeterStatus>},
        {EndpointType::DualMagMeter, &Make<MagMeterStatus>},
    });
    return table;
}

const CreatorTable& ZelExtendedStatusCreators() {
    using namespace Zel::Model;
    static const CreatorTable table = Table({
        {EndpointType::QXN, &Make<QXNExtendedStatus>},
        {EndpointType::DualQXN, &Make<QXNExtendedStatus>},
        {EndpointType::ReedSwitch, &Make<QXNExtendedStatus>},
        {EndpointType::DualReedSwitch, &Make<QXNExtendedStatus>},
        {EndpointType::KPX, &Make<KPXExtendedStatus>},
        {EndpointType::DualKPX, &Make<KPXExtendedStatus>},
        {EndpointType::Permalog, &Make<KPXExtendedStatus>},
        {EndpointType::DualPermalog, &Make<KPXExtendedStatus>},
        {EndpointType::Drissel, &Make<KPXExtendedStatus>},
        {EndpointType::DualDrissel, &Make<KPXExtendedStatus>},
        {EndpointType::GasIntegral, &Make<GasExtendedStatus>},
        {EndpointType::GasRemote, &Make<GasExtendedStatus>},
        {EndpointType::DualGasRemote, &Make<GasExtendedStatus>},
        {EndpointType::XLCD, &Make<XLCDExtendedStatus>},
        {EndpointType::DualXLCD, &Make<XLCDExtendedStatus>},
        {EndpointType::MagMeter, &Make<MagMeterExtendedStatus>},
        {EndpointType::DualMagMeter, &Make<MagMeterExtendedStatus>},
    });
    return table;
}

const CreatorTable& InternationalExtendedStatusCreators() {
    // The dual forms have no rows, so DualKPX (11) becomes a plain status here although KPX (1)
    // gets its own layout.
    static const CreatorTable table = Table({
        {EndpointType::KPX, &StatusEditions::CreateQRVInternationalExtendedStatus},
        {EndpointType::XLCD, &StatusEditions::CreateXLCDInternationalExtendedStatus},
    });
    return table;
}

// The low five bits of byte 1.
EndpointType TypeKey(std::span<const std::uint8_t> rawData) {
    // Needs at least two bytes, which the callers ensure by checking the length first. A byte 1 of
    // 0x2F gives 0x0F, that is 15, DualGasRemote; the upper three bits do not affect the choice.
    // The result is 0 to 31, so the negative endpoint types cannot come from here.
    return static_cast<EndpointType>(ByteArrayExtensions::ReadData(rawData, 1, 0, 5));
}

std::shared_ptr<Status> Create(const CreatorTable& table, std::span<const std::uint8_t> rawData) {
    const EndpointType key = TypeKey(rawData);
    // The copy frees the status from the lifetime of the caller's buffer, which the span only
    // borrows.
    return table[key](key, std::vector<std::uint8_t>(rawData.begin(), rawData.end()));
}

}  // namespace

Status::Status(Teskar::EndpointType endpointType, std::vector<std::uint8_t> rawData)
    : EndpointType(endpointType), RawData(std::move(rawData)) {}

bool Status::IsDual() const {
    const auto value = static_cast<std::int32_t>(EndpointType);
    // The upper bound keeps out the repeater values 20 to 23, which also exceed 10.
    return value >= 10 && value <= 19;
}

bool Status::IsMobileStatus() const { return RawData.size() < 10; }

std::int32_t Status::EstimatedDials() const { return 7; }

// Ten to the power of the seven dials above; a layout that overrides one should keep the two in
// step.
std::uint32_t Status::EstimatedRollover() const { return 10'000'000; }

void Status::CollectStatusIncators(std::vector<StatusIndicator>& indicators) const {
    // The same flag is reported under one of two names, never both.
    if (Tamper) {
        indicators.push_back(EndpointTypeExtensions::IsGas(EndpointType) ? StatusIndicator::MagneticTamper
                                                                         : StatusIndicator::Tamper);
    }
    if (NoUsage) indicators.push_back(StatusIndicator::NoUsage);
}

// A plain status has no decoded layout to write back, so its bytes go out as they came in.
void Status::Format() {}

// Format is not run here, so field edits show only once something has formatted them into RawData.
std::string Status::ToString() const { return ByteArrayExtensions::ToHexString(RawData, '-'); }

std::vector<StatusIndicator> Status::GetIndicators() const {
    std::vector<StatusIndicator> indicators;
    // The virtual call lets a derived layout add its own indicators to the same list.
    CollectStatusIncators(indicators);
    return indicators;
}

std::vector<std::uint8_t> Status::ToArray() {
    // Must precede the copy, or the caller would get bytes from before the latest field edits. If
    // a layout's Format throws, nothing is returned.
    Format();
    return RawData;
}

void Status::WriteTo(IO::Stream& stream) {
    Format();
    stream.Write(std::span<const std::uint8_t>(RawData));
}

std::shared_ptr<Status> Status::Parse(std::span<const std::uint8_t> rawData) {
    switch (rawData.size()) {
        case 1:
            // These two lengths carry their type in the low three bits of byte 0: 0x2D & 7 is 5,
            // GasRemote.
            return StatusEditions::CreateVorStatus(rawData[0] & 7,
                                                   std::vector<std::uint8_t>(rawData.begin(), rawData.end()));
        case 7:
            return StatusEditions::CreateVorGasStatus(rawData[0] & 7,
                                                      std::vector<std::uint8_t>(rawData.begin(), rawData.end()));
        case 2:
        case 3: return Create(ZelMobileStatusCreators(), rawData);
        case 10: return Create(ZelExtendedStatusCreators(), rawData);
        // Any other length, including an empty span, is refused before a byte is read.
        default: throw ArgumentException("rawData", "rawData");
    }
}

std::shared_ptr<Status> Status::Parse868(std::span<const std::uint8_t> rawData) {
    // This check also guarantees that byte 1 exists for the type lookup.
    if (rawData.size() != 10) throw ArgumentException("rawData", "rawData");
    return Create(InternationalExtendedStatusCreators(), rawData);
}

}  // namespace Varnok::Communication::Teskar
