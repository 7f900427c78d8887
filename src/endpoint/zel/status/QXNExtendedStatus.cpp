#include "endpoint/zel/status/QXNExtendedStatus.hpp"

#include <utility>

#include "core/ByteArrayExtensions.hpp"
#include "endpoint/common/StatusFields.hpp"

namespace Varnok::Communication::Teskar::Zel::Model {

using ByteArrayExtensions::ReadData;
using ByteArrayExtensions::SetData;
using StatusFields::FitBits;

QXNExtendedStatus::QXNExtendedStatus(Teskar::EndpointType endpointType, std::vector<std::uint8_t> rawData)
    : QXNStatus(endpointType, std::move(rawData)) {
    MeterSizeAndType = static_cast<Teskar::MeterSizeAndType>(ReadData(RawData, 2, 0, 6));
    UnitOfMeasure = static_cast<Teskar::UnitOfMeasure>(ReadData(RawData, 3, 0, 3));
}

void QXNExtendedStatus::Format() {
    const auto size = FitBits(MeterSizeAndType, 6, "MeterSizeAndType");
    const auto unit = FitBits(UnitOfMeasure, 3, "UnitOfMeasure");
    StatusFields::RequireLength(RawData, 4);
    QXNStatus::Format();
    SetData(RawData, 2, 0, 6, size);
    SetData(RawData, 3, 0, 3, unit);
}

}  // namespace Varnok::Communication::Teskar::Zel::Model
