/*
 * Reads and writes the programming screen of devices that speak the packet protocol. Both entry
 * points split on the product code: a Teskar endpoint goes to its programmer, any other device
 * through KavloProgrammingModel. A write first turns the text into a model and checks the serial
 * number, then reads the meter's present values, collects the changes in one packet and judges the
 * reply key by key. The order matters: nothing may be sent until the text is accepted, and the
 * packet is built against values read beforehand.
 */
#include "commands/programming/pelagon/PelagonProgramming.hpp"

#include <memory>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "commands/programming/SerialNumberCheck.hpp"
#include "core/Exceptions.hpp"
#include "core/text/JsonText.hpp"
#include "domain/json/JsonExtensions.hpp"
#include "errors/CodedErrors.hpp"
#include "errors/ForwardErrorException.hpp"
#include "platform/model/FlowRateModel.hpp"
#include "platform/model/FlowTotalizerModel.hpp"
#include "platform/model/IdentityModels.hpp"
#include "platform/model/MeterAttributesModel.hpp"
#include "platform/model/PelagonLocalKey.hpp"
#include "platform/model/QuorinFunctionalTypeModel.hpp"
#include "platform/model/QuorinProcessVariablesModel.hpp"
#include "platform/model/SecurityLockModels.hpp"
#include "platform/model/TemperaturePressureModels.hpp"
#include "platform/model/ThreeWireModels.hpp"
#include "platform/protocol/IntegrityStrategies.hpp"
#include "platform/protocol/PelagonKeys.hpp"
#include "platform/protocol/PelagonPacketBuilder.hpp"
#include "programming/AlarmDriverModels.hpp"
#include "programming/FirmwareModel.hpp"
#include "programming/OutputModels.hpp"
#include "programming/ProgrammingJsonParseException.hpp"
#include "programming/endpoint/TeskarProgrammer.hpp"
#include "programming/model/KavloProgrammingModel.hpp"
#include "programming/model/PulseOutputConfigurationModel.hpp"

namespace Varnok::Ostrel::Commands {

namespace {

using namespace Varnok::Ostrel::Domain::Model::Pelagon;
using namespace Varnok::Ostrel::Domain::Model::Pelagon::Data;
using namespace Varnok::Pelagon::Model;
using Domain::Communication::ForwardErrorException;
using Model::CodedErrors;
using Varnok::Pelagon::PelagonCoreKey;
using Varnok::Pelagon::PelagonExtendedKey;
using Varnok::Pelagon::PelagonKey;
using Varnok::Pelagon::PelagonPacketBuilder;
using Varnok::Pelagon::Model::PelagonLocalKey;
using Json = nlohmann::ordered_json;

ForwardErrorException JsonParsingException(std::exception_ptr failure, std::string reason) {
    auto error = CodedErrors::ProgrammingJsonParsingError(std::move(reason));
    return ForwardErrorException(std::move(error), std::move(failure));
}

// Starts a fresh packet with its own CRC32 strategy, so the read request and the program request
// share no parameters.
PelagonPacketBuilder NewPacket() {
    return PelagonPacketBuilder(std::make_shared<Varnok::Pelagon::CRC32IntegrityStrategy>());
}

// The text as a document, then as a model.
std::unique_ptr<KavloProgrammingModel> Intake(std::string_view json, Json& document) {
    // The text is parsed twice on purpose: the document is kept for the serial number check, the
    // model for programming.
    try {
        // Read here too: the intake reports text that is not JSON as any other refusal.
        document = Varnok::Text::ParseJson<Json>(json);
        return KavloProgrammingModel::FromJsonString(json);
    } catch (const std::exception&) {
        // Whatever standard exception either step throws leaves as one kind of error, with the
        // original kept inside it.
        throw ProgrammingIntakeFailure(std::current_exception());
    }
}

// The meter's legal state, which decides the screens the screen writer keeps.
void ReadProcessVariables(Varnok::Pelagon::IPacketSession& session, KavloProgrammingModel& model) {
    // All twelve keys go out in one request, but only the process-variables entry of the reply is
    // used below.
    static const PelagonKey keys[] = {PelagonExtendedKey::AlarmDriverConfiguration,
                                      PelagonCoreKey::FlowTotalizer,
                                      PelagonCoreKey::ThreeWireConfiguration,
                                      PelagonLocalKey::QuorinProcessVariables,
                                      PelagonExtendedKey::QuorinFunctionalType,
                                      PelagonCoreKey::MeterAttributes,
                                      PelagonCoreKey::LowTemperatureAlarmLimit,
                                      PelagonCoreKey::HighTemperatureAlarmLimit,
                                      PelagonCoreKey::Temperature,
                                      PelagonCoreKey::Pressure,
                                      PelagonCoreKey::FlowRate,
                                      PelagonExtendedKey::SecurityLockedTables};
    auto request = NewPacket();
    for (const auto& key : keys) request.Parameters.Add(key);
    session.Send(request);
    const auto reply = session.Receive();
    if (!reply) throw ReplyException("The meter did not answer the process-variables read.");
    const uint16_t processVariables = PelagonLocalKey::QuorinProcessVariables.Value();
    for (const auto& parameter : reply->Parameters) {
        if (parameter->KeyValue != processVariables) continue;
        // The mapper is looked up by the key's numeric value and writes into the model. The first
        // matching entry ends the search; a reply without one leaves the model as it was.
        KavloProgrammingModel::readingMeterMappers()[processVariables](parameter, model);
        return;
    }
}

// Compares the edited model with the meter's present state and sends the result. Each Program call
// may add entries to the same packet; a refusal or a missing reply leaves as an exception, so a
// normal return means everything sent was accepted or there was nothing to send.
void ProgramKavlo(Varnok::Pelagon::IPacketSession& session, KavloProgrammingModel& model) {
    auto previous = KavloProgrammingModel::PreviousValuesModel();
    // The values are read before the packet is built because every step below takes them as its
    // point of comparison. The raw reply is kept too, since the alarm and encoder steps need it as
    // well.
    const auto prereadPacket = previous.Read(session);
    // Must come before ProgramScreens, which relies on the legal state this puts into the model.
    ReadProcessVariables(session, model);

    auto packet = NewPacket();
    model.ProgramScreens(packet, previous);
    model.ProgramAlarmConfiguration(packet, previous, prereadPacket);
    model.ProgramEncoder(packet, previous, prereadPacket);
    model.ProgramTemperatureUnit(packet, previous);
    model.ProgramPressureUnit(packet, previous);
    model.ProgramMaxMeasurement(packet, previous);
    model.ProgramScaledPulseOutput(packet, previous);
    model.ProgramUnscaledPulseOutput(packet, previous);
    // With no entry added there is nothing to write, so the call ends normally without sending an
    // empty packet.
    if (packet.Parameters.size() == 0) return;

    session.Send(packet);
    const auto reply = session.Receive();
    if (!reply) throw ReplyException("The meter did not answer the program packet.");
    // Entries that share a key (one per alarm) are judged by its one acknowledgement.
    for (const auto& entry : packet.Parameters) {
        // A missing acknowledgement counts as a refusal, just like a status other than 0. This
        // runs before the response code is looked at, so a refused key is reported as some
        // parameters not programmed even if the reply as a whole also failed.
        const auto acknowledge = reply->Parameters.GetKeyAcknowledge(entry.KeyValue);
        if (!acknowledge || acknowledge->Status != 0)
            throw ForwardErrorException(CodedErrors::SomeParametersNotProgrammed());
    }
    // Reached only when every key was acknowledged with status 0; the reply as a whole can still
    // report a failure.
    if (reply->ResponseCode != Varnok::Pelagon::PelagonResponseCode::OK)
        throw ForwardErrorException(CodedErrors::ParametersNotProgrammed());
}

}  // namespace

// Rethrows the stored exception only to sort it by type; the default reason stands when neither
// named type matches. The pointer must hold an exception, since rethrowing a null one is undefined
// behaviour.
ForwardErrorException ProgrammingIntakeFailure(std::exception_ptr failure) {
    const char* reason = "Unexpected error";
    try {
        std::rethrow_exception(failure);
    } catch (const Json::parse_error&) {
        reason = "Invalid JSON Syntax";
    } catch (const ProgrammingJsonParseException&) {
        reason = "Error processing JSON";
    } catch (...) {
    }
    return JsonParsingException(std::move(failure), reason);
}

void GetPelagonProgrammableItems(Varnok::Pelagon::IPacketSession& session, uint32_t productCode,
                                 ViewModel::GetProgramDataResponse& response) {
    const auto code = std::make_shared<ProductCodeModel>(productCode);
    // The endpoint's programmer does its own reading and fills the response, so this branch
    // returns before the meter model and its validity check.
    if (code->IsTeskar()) {
        Domain::Programmers::TeskarProgrammer().Read(session, productCode, response);
        response.Device = "Teskar Endpoint";
        return;
    }
    const auto model = KavloProgrammingModel::FromSerial(session);
    model->ProductCode = code;
    // Only a G2 sets the device name here; for other meters the response keeps the name it already
    // had.
    if (code->IsKavloG2()) response.Device = "Kavlo G2";
    // Checked before ToResponse, so a partly read model never puts items on the screen.
    if (!model->IsValid()) throw ForwardErrorException(CodedErrors::FailedToReadProgrammableItems());
    model->ToResponse(response);
}

void SetPelagonProgrammableItems(Varnok::Pelagon::IPacketSession& session, uint32_t productCode, std::string_view json,
                                 ViewModel::IrCommandResponse& response) {
    Json document;
    const auto model = Intake(json, document);
    // Has to stay ahead of both programming paths: a screen saved from another device is turned
    // away before this function sends anything.
    CheckSerialNumber(document, response.SerialNumber);
    model->ProductCode = std::make_shared<ProductCodeModel>(productCode);
    // By now the model carries the connected device's product code, taken from the argument and
    // not from the text.
    if (model->ProductCode->IsTeskar()) {
        Domain::Programmers::TeskarProgrammer().Program(*model, session, response);
        return;
    }
    ProgramKavlo(session, *model);
}

}  // namespace Varnok::Ostrel::Commands
