#include "endpoint/common/StatusEditions.hpp"

#include "core/Exceptions.hpp"

// The layouts of these editions are not part of the library yet; each body
// becomes a make_shared of its layout when that layout is added.
namespace Varnok::Communication::Teskar::StatusEditions {

std::shared_ptr<Status> CreateVorStatus(std::int32_t, std::vector<std::uint8_t>) {
    throw NotSupportedException("Vor status layouts are not supported");
}

std::shared_ptr<Status> CreateVorGasStatus(std::int32_t, std::vector<std::uint8_t>) {
    throw NotSupportedException("Vor gas status layouts are not supported");
}

std::shared_ptr<Status> CreateQRVInternationalExtendedStatus(EndpointType, std::vector<std::uint8_t>) {
    throw NotSupportedException("International encoder extended status layouts are not supported");
}

std::shared_ptr<Status> CreateXLCDInternationalExtendedStatus(EndpointType, std::vector<std::uint8_t>) {
    throw NotSupportedException("International display register extended status layouts are not supported");
}

}  // namespace Varnok::Communication::Teskar::StatusEditions
