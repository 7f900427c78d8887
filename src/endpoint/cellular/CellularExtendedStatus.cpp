/*
 * Maps the raw status bytes to fields through one table, Layout, which serves decoding in the
 * constructor, collecting indicators and writing the fields back. A bit position is therefore
 * changed in one place for all three.
 */
#include "endpoint/cellular/CellularExtendedStatus.hpp"

#include <utility>

#include "core/Exceptions.hpp"
#include "endpoint/common/Dials.hpp"
#include "endpoint/common/StatusFields.hpp"

namespace Varnok::Communication::Teskar::Cellular {

namespace {

using namespace StatusFields;

using C = CellularExtendedStatus;
// Indicators in table order.
constexpr auto Layout = Fields(NumberAt(&Status::EndpointType, 0, 0, 8, "EndpointType"),
                               CodedAt<DialCode<AbsentDials::ClearCode>>(&C::Dials, 1, 0, 3),
                               NumberAt(&C::EncoderProtocol, 1, 3, 3, "EncoderProtocol"),
                               FlagAt(&Status::Tamper, 2, 0, StatusIndicator::Tamper),
                               FlagAt(&C::EncoderError, 2, 1, StatusIndicator::EncoderError),
                               FlagAt(&C::Programmed, 2, 2, StatusIndicator::Programmed),
                               FlagAt(&C::ProfileDataError, 2, 3), FlagAt(&C::ReadingOutOfRange, 2, 4));

Teskar::EndpointType TypeByte(const std::vector<std::uint8_t>& rawData) {
    if (rawData.empty()) throw IndexOutOfRangeException();
    return static_cast<Teskar::EndpointType>(rawData[0]);
}

}  // namespace

// rawData is passed without a move because the order of arguments is unspecified: a move could
// empty it before TypeByte reads it.
CellularExtendedStatus::CellularExtendedStatus(std::vector<std::uint8_t> rawData) : Status(TypeByte(rawData), rawData) {
    // A byte 1 of 0x13 gives dial code 3 from the low three bits and protocol 2 from the next
    // three.
    Layout.Decode(*this, RawData);
}

void CellularExtendedStatus::CollectStatusIncators(std::vector<StatusIndicator>& indicators) const {
    // ProfileDataError and ReadingOutOfRange have no indicator in the table and add nothing.
    Layout.Collect(*this, indicators);
}

void CellularExtendedStatus::Format() {
    Layout.Format(*this, [] {});
}

}  // namespace Varnok::Communication::Teskar::Cellular
