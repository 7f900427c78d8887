/*
 * Decides whether a cellular endpoint may be started. One read collects the identity, the firmware
 * and, on request, the operating mode, and the results are then judged in a fixed order: product,
 * model, device id, firmware, mode. The first check that fails throws, so a caller that gets a
 * return value may go on to write.
 */
#include "commands/async/CellularEndpointCheck.hpp"

#include <memory>
#include <string>

#include "core/Exceptions.hpp"
#include "core/collections/OfType.hpp"
#include "domain/endpoint/EndpointFirmware.hpp"
#include "domain/mapping/PelagonReader.hpp"
#include "errors/CodedErrors.hpp"
#include "errors/ForwardErrorException.hpp"
#include "platform/model/IdentityModels.hpp"

namespace Varnok::Ostrel::Commands {

namespace {

using Domain::Communication::ForwardErrorException;
using Ostrel::Model::CodedErrors;
using namespace Pelagon::Model;

using Collections::FirstOfType;

// Does not return, which is what lets the code after its calls dereference the value without
// another test.
[[noreturn]] void Missing(std::string_view what, std::string_view action) {
    const InvalidOperationException missing("The endpoint did not report its " + std::string(what) + ".");
    throw ForwardErrorException(CodedErrors::UnknownError(missing, std::string(action)));
}

// The version a model reports, the binary one first; none when neither has one.
std::optional<FirmwareVersion> CurrentFirmware(const FirmwareVersionModel* binary,
                                               const FirmwareVersionStringModel* text) {
    // Version() is tested as well as the field, so a binary version that yields none falls through
    // to the text form. If the text does not parse either, the result is empty.
    if (binary != nullptr && binary->ArmVersion && binary->ArmVersion->Version()) return binary->ArmVersion;
    if (text != nullptr) {
        if (auto parsed = text->FirmwareVersion()) return parsed;
    }
    return std::nullopt;
}

}  // namespace

std::optional<EndpointOperatingModes> CheckCellularEndpoint(Pelagon::IPacketSession& session, bool withOperatingMode,
                                                            std::string_view action) {
    Mapping::PelagonReader models;
    models.push_back(std::make_shared<ProductCodeModel>());
    models.push_back(std::make_shared<DeviceIdModel>());
    // Requested only when the caller needs it, so an endpoint that reports no mode can still pass
    // a check that does not ask for it.
    if (withOperatingMode) models.push_back(std::make_shared<OperatingModeModel>());
    models.push_back(std::make_shared<FirmwareVersionModel>());
    models.push_back(std::make_shared<FirmwareVersionStringModel>());
    models.Read(session);

    const auto productCode = FirstOfType<ProductCodeModel>(models);
    // A missing product code is refused like a foreign product. This stands first, so another
    // product is told the action is unsupported rather than that its device id is missing.
    if (!productCode || !productCode->IsTeskar()) throw ForwardErrorException(CodedErrors::ActionNotSupported());
    const auto deviceId = FirstOfType<DeviceIdModel>(models);
    // Tested before the missing serial number, so this model is refused as unsupported even when
    // it reports none.
    if (deviceId && deviceId->IsRandel()) throw ForwardErrorException(CodedErrors::ActionNotSupported());
    if (!deviceId || !deviceId->SerialNumber) Missing("device id", action);

    // Only a version below the minimum is refused; one equal to it, such as 1.11.1200, compares as
    // 0 and passes.
    const auto& minimum = Domain::Model::EndpointFirmware::MinimumFirmwareVersion();
    const auto current = CurrentFirmware(FirstOfType<FirmwareVersionModel>(models).get(),
                                         FirstOfType<FirmwareVersionStringModel>(models).get());
    // A device that reports no version is not taken to be new enough.
    if (!current || current->CompareTo(minimum) < 0)
        throw ForwardErrorException(
            CodedErrors::MinimumFirmwareVersion(Domain::Model::EndpointFirmware::MinimumFirmwareVersionText,
                                                current ? current->Version().value_or("Unknown") : "Unknown"));

    // Empty here means the mode was not asked for; a mode asked for but not reported throws below
    // instead.
    if (!withOperatingMode) return std::nullopt;
    const auto mode = FirstOfType<OperatingModeModel>(models);
    if (!mode || !mode->OperatingMode) Missing("operating mode", action);
    return mode->EndpointOperatingMode();
}

}  // namespace Varnok::Ostrel::Commands
