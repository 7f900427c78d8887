/*
 * Turns one clear request into a write for the connected device. On a packet session the product
 * code picks the Kavlo G2 or the Teskar body, and other products are refused. On an LCD register
 * the requested flags byte replaces the one in the record just read, and the record is written
 * back. The request text is optional; a command built without it works on empty text.
 */
#include "commands/alarms/IrClearAlarmsCommand.hpp"

#include <nlohmann/json.hpp>

#include "commands/alarms/AlarmBodies.hpp"
#include "commands/base/ActionConfirmationCode.hpp"
#include "core/Exceptions.hpp"
#include "core/text/JsonText.hpp"
#include "errors/CodedErrors.hpp"
#include "platform/model/IdentityModels.hpp"

namespace Varnok::Ostrel::Commands {

namespace {

using Varnok::Communication::LCDRegister::Model::ProgramResponse;

// Called before the register is read, so a malformed request fails with nothing sent on the LCD
// path.
uint8_t RequestedAlarmFlags(const std::string& json) {
    const auto root = Varnok::Text::ParseJson<nlohmann::ordered_json>(json);
    const auto* flags = Varnok::Text::JsonPath(root, {"Drissellcd", "AlarmConfiguration", "clearAlarms"});
    const auto value = flags ? Varnok::Text::JsonInteger<uint8_t>(*flags) : std::nullopt;
    // The test is on presence, not on the number: a clearAlarms of 0 passes and is returned as 0,
    // while a missing path ends here.
    if (!value)
        throw InvalidOperationException(
            "The request must hold Drissellcd.AlarmConfiguration.clearAlarms as a number from 0 to 255.");
    return *value;
}

}  // namespace

void IrClearAlarmsCommand::ProcessPelagonDevice(Pelagon::IPacketSession& session, uint32_t productCode,
                                                ViewModel::IrCommandResponse&) {
    const Pelagon::Model::ProductCodeModel product(productCode);
    const std::string json = _json.value_or("");
    if (product.IsKavloG2()) {
        // Read first: a site without its code must fail before anything is sent.
        const auto request = Alarms::ParseRequest(
            [&] { return Domain::Model::Pelagon::Data::AlarmDriverStatusModel::FromJsonString(json); });
        const uint32_t code = ActionConfirmationCode::Read(*Environment().GetSettings());
        return Alarms::KavloClearAlarms(session, *request, code);
    }
    // The Teskar body gets the text unparsed and does its own reading of it, unlike the Kavlo
    // body, which takes a finished model.
    if (product.IsTeskar()) return Alarms::EndpointClearAlarms(session, json);
    ThrowActionNotSupported();
}

void IrClearAlarmsCommand::ProcessDrissellcdDevice(LCDRegisterCommunications& reg, ViewModel::IrCommandResponse&) {
    const uint8_t flags = RequestedAlarmFlags(_json.value_or(""));
    auto configuration = reg.GetAlarmConfiguration();
    configuration.Alarms = flags;
    // The register says whether it took the write; a refused one is no success.
    const auto outcome = reg.SetAlarmConfiguration(configuration);
    if (outcome == ProgramResponse::Success) return;
    // A locked register gets an error of its own; any outcome other than this and Success is
    // passed on inside the unknown error.
    if (outcome == ProgramResponse::CommandLocked)
        throw Domain::Communication::ForwardErrorException(
            Ostrel::Model::CodedErrors::DrisselLcdLocked("Clear Alarms"));
    throw Domain::Communication::ForwardErrorException(Ostrel::Model::CodedErrors::DrisselLcdUnknownError(outcome));
}

}  // namespace Varnok::Ostrel::Commands
