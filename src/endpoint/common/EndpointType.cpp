/*
 * Tells gas endpoint types from the rest by naming each gas value, so a bare Repeater or a number
 * outside the enumeration counts as not gas.
 */
#include "endpoint/common/EndpointType.hpp"

namespace Varnok::Communication::Teskar::EndpointTypeExtensions {

bool IsGas(EndpointType endpointType) {
    switch (endpointType) {
        case EndpointType::Gas:
        case EndpointType::GasIntegral:
        case EndpointType::GasRemote:
        case EndpointType::DualGasRemote:
        case EndpointType::RepeatedGas: return true;
        default: return false;
    }
}

}  // namespace Varnok::Communication::Teskar::EndpointTypeExtensions
