/*
 * Fetches the status, serial number and reading of one endpoint on first use and keeps them as
 * long as the object lives. The type checks and the reading go through the status, so whichever is
 * called first also fetches the status and serial number. Nothing clears the kept values, so
 * another endpoint needs a new object.
 */
#include "domain/endpoint/VorEndpointModel.hpp"

#include <initializer_list>
#include <utility>

#include "core/Exceptions.hpp"

namespace Varnok::Ostrel::Domain::Model {

using ET = Communication::Teskar::EndpointType;

namespace {

bool IsOneOf(ET type, std::initializer_list<ET> types) {
    for (const auto t : types)
        if (t == type) return true;
    return false;
}

}  // namespace

VorEndpointModel::VorEndpointModel(std::shared_ptr<Communication::ISuspendedCommunications> coms,
                                   std::shared_ptr<Communication::Teskar::ITeskarVorIRCommunications> vorComs)
    : RawComs(std::move(coms)), VorComs(std::move(vorComs)) {
    // Tests the member, because the parameter has already been moved from. RawComs is not checked.
    if (!VorComs) throw ArgumentNullException("vorComs");
}

const Communication::Teskar::Vor::VorStatus& VorEndpointModel::Status() {
    if (!_status) {
        auto status = VorComs->GetStatus();
        if (!status) throw InvalidOperationException("The endpoint returned no status.");
        // The status needs the serial number to correct its flags; the number is kept too.
        if (!_serialNumber) _serialNumber = VorComs->GetSerialNumber(status->EndpointType);
        status->UpdateFromSerialNumber(*_serialNumber);
        // Kept only once corrected. If a step above throws, _status stays empty and the next call
        // asks the endpoint again.
        _status = std::move(status);
    }
    return *_status;
}

std::uint32_t VorEndpointModel::SerialNumber() {
    Status();  // reads the number with the status
    return *_serialNumber;
}

std::uint32_t VorEndpointModel::Reading() {
    // EndpointType() loads the status first, so the reading is requested with the corrected type.
    if (!_reading) _reading = VorComs->GetReading(EndpointType());
    return *_reading;
}

ET VorEndpointModel::EndpointType() { return Status().EndpointType; }

bool VorEndpointModel::EndpointTypeIsGas() {
    return Communication::Teskar::EndpointTypeExtensions::IsGas(EndpointType());
}

bool VorEndpointModel::EndpointTypeIsQXN() { return IsOneOf(EndpointType(), {ET::QXN, ET::DualQXN}); }

bool VorEndpointModel::RequiresForceRead() {
    return IsOneOf(EndpointType(), {ET::KPX, ET::DualKPX, ET::XLCD, ET::DualXLCD, ET::Permalog, ET::DualPermalog,
                                    ET::MagMeter, ET::DualMagMeter});
}

bool VorEndpointModel::CanEditReading() {
    return IsOneOf(EndpointType(),
                   {ET::QXN, ET::DualQXN, ET::GasIntegral, ET::GasRemote, ET::DualGasRemote, ET::Gas, ET::YKT});
}

}  // namespace Varnok::Ostrel::Domain::Model
