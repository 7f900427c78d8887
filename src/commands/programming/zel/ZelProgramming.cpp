/*
 * Reads and writes the current reading of an endpoint's first unit over ZelComms. Both directions
 * pass the same admission, firmware and then endpoint type, before a reading is fetched or the
 * JSON is parsed. A save then compares serial numbers and sends the readings one at a time.
 */
#include "commands/programming/zel/ZelProgramming.hpp"

#include "commands/base/IrCommand.hpp"
#include "commands/programming/ReadingItems.hpp"
#include "commands/programming/SerialNumberCheck.hpp"
#include "core/text/JsonText.hpp"
#include "endpoint/common/EndpointType.hpp"
#include "programming/view/ProgrammableParameters.hpp"
#include "viewmodel/view/Actions.hpp"

namespace Varnok::Ostrel::Commands {

namespace {

namespace Teskar = Varnok::Communication::Teskar;
using Teskar::Unit;

// The firmware first, so an endpoint it rules out is not asked for its status.
void Admit(ZelComms& comms, const Teskar::Zel::Model::FirmwareVersion& firmwareVersion) {
    if (!firmwareVersion.IsTeskarZel()) ThrowActionNotSupported();
    const auto type = comms.Zel().GetExtendedStatus(Unit::First)->EndpointType;
    // A dual endpoint is admitted too, although the code below addresses Unit::First alone.
    if (type != Teskar::EndpointType::QXN && type != Teskar::EndpointType::DualQXN) ThrowActionNotSupported();
}

}  // namespace

void GetZelProgrammableItems(ZelComms& comms, const Teskar::Zel::Model::FirmwareVersion& firmwareVersion,
                             ViewModel::GetProgramDataResponse& response) {
    Admit(comms, firmwareVersion);
    // Fetched before the response is touched, so an exception here leaves the response as the
    // caller passed it.
    const uint32_t reading = comms.Zel().GetCurrentReading(Unit::First);
    response.Device = "Teskar Endpoint";
    // Earlier items are dropped, so the screen holds exactly one.
    response.Data.clear();
    response.Data.push_back(Domain::View::ProgrammableParameters::EndpointCurrentReading(reading));
    response.Actions.Add(ViewModel::Actions::SetProgramData());
}

void SetZelProgrammableItems(ZelComms& comms, const Teskar::Zel::Model::FirmwareVersion& firmwareVersion,
                             std::string_view json, std::optional<uint32_t> serialNumber) {
    Admit(comms, firmwareVersion);
    const auto document = Varnok::Text::ParseJson<Domain::JsonExtensions::JsonElement>(json);
    CheckSerialNumber(document, serialNumber);
    for (const uint32_t reading : CurrentReadings(document)) {
        // Nothing is rolled back: if 100 is answered Ok and 200 is not, 100 stays written and the
        // caller gets the exception.
        if (comms.Zel().SetCurrentReading(Unit::First, reading) != Teskar::SetResponse::Ok)
            throw Domain::Communication::ForwardErrorException(Model::CodedErrors::ParametersNotProgrammed());
    }
}

}  // namespace Varnok::Ostrel::Commands
