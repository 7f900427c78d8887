/*
 * Adds meter size and unit from bytes 2 and 3 to the flags that QXNStatus decodes. There is no
 * collector here, so the indicators come from the base class alone.
 */
#include "endpoint/zel/status/QXNExtendedStatus.hpp"

#include <utility>

#include "endpoint/common/StatusFields.hpp"

namespace Varnok::Communication::Teskar::Zel::Model {

namespace {

using namespace StatusFields;

// Both are plain numbers without a codec; the size takes six bits, the unit three.
constexpr auto Layout = Fields(NumberAt(&QXNExtendedStatus::MeterSizeAndType, 2, 0, 6, "MeterSizeAndType"),
                               NumberAt(&QXNExtendedStatus::UnitOfMeasure, 3, 0, 3, "UnitOfMeasure"));

}  // namespace

QXNExtendedStatus::QXNExtendedStatus(Teskar::EndpointType endpointType, std::vector<std::uint8_t> rawData)
    : QXNStatus(endpointType, std::move(rawData)) {
    Layout.Decode(*this, RawData);
}

void QXNExtendedStatus::Format() {
    Layout.Format(*this, [this] { QXNStatus::Format(); });
}

}  // namespace Varnok::Communication::Teskar::Zel::Model
