/*
 * Moves endpoint settings between the device, the screen's JSON and a queue of models to be
 * programmed. Reading fetches a fixed set of models, checks the hardware and writes the items to
 * the response. Parsing picks a routine by the item's id, and that routine converts the value and
 * queues a model in ToBeProgrammed. Programming reads the device again, lets the queued models
 * append to one packet, sends it and checks the reply. Parsing must therefore come before
 * programming on the same model, and failures leave as exceptions instead of a response status.
 */
#include "programming/endpoint/TeskarProgrammer.hpp"

#include <algorithm>
#include <limits>
#include <map>
#include <memory>
#include <string>

#include <fmt/format.h>

#include <nlohmann/json.hpp>

#include "core/Exceptions.hpp"
#include "core/text/JsonText.hpp"
#include "core/text/StringExtensions.hpp"
#include "domain/vocabulary/ParameterIds.hpp"
#include "errors/CodedErrors.hpp"
#include "errors/ForwardErrorException.hpp"
#include "platform/model/FlowRateModel.hpp"
#include "platform/model/IdentityModels.hpp"
#include "platform/protocol/IntegrityStrategies.hpp"
#include "programming/IProgrammableItem.hpp"
#include "programming/MeterModeModel.hpp"
#include "programming/ModemModels.hpp"
#include "programming/endpoint/JsonWriter.hpp"
#include "programming/endpoint/Reader.hpp"
#include "programming/model/PulseInputConfigurationModel.hpp"

namespace Varnok::Ostrel::Domain::Programmers {

using Model::Pelagon::KavloProgrammingModel;
using Model::Pelagon::Data::IProgrammableItem;
using Model::Pelagon::Data::MeterModeModel;
using Model::Pelagon::Data::ModemAccessPointName;
using Model::Pelagon::Data::PulseInputConfigurationModel;
using Varnok::Ostrel::Domain::Communication::ForwardErrorException;
using Varnok::Ostrel::Model::CodedErrors;
using Varnok::Pelagon::Model::HardwareVersionModel;
using Varnok::Pelagon::Model::HardwareVersionStringModel;

namespace {

// The text of the item's "Value"."Value"; none when either is missing or null.
std::optional<std::string> ValueText(const IProgrammer::JsonElement& element) {
    const auto* inner = Varnok::Text::JsonPath(element, {"Value", "Value"});
    if (inner == nullptr || inner->is_null()) return std::nullopt;
    if (inner->is_string()) return inner->get<std::string>();
    // A JSON number is turned back into text, so 12 and "12" take the same path through the
    // parsers. Booleans, arrays and objects fall through to the exception.
    if (inner->is_number()) return inner->dump();
    throw FormatException(fmt::format("The value {} is no text.", inner->dump()));
}

// For an 8-bit T, "300" throws and the message names the limits 0 and 255, so a value is never cut
// down to fit the device field.
template <class T>
T NumberOf(const std::string& text) {
    const auto number = StringExtensions::ToInt64(text);
    if (!number || !std::in_range<T>(*number))
        throw FormatException(fmt::format("'{}' is not a number between {} and {}.", text,
                                          std::numeric_limits<T>::min(), std::numeric_limits<T>::max()));
    return static_cast<T>(*number);
}

// The reading and the dial count are one entry on the device, so both items
// go into one queued pulse input, whichever comes first.
PulseInputConfigurationModel& QueuedPulseInput(KavloProgrammingModel& model) {
    for (const auto& queued : model.ToBeProgrammed)
        if (auto* input = dynamic_cast<PulseInputConfigurationModel*>(queued.get())) return *input;
    auto input = std::make_shared<PulseInputConfigurationModel>();
    // Refers to the model itself, not to the pointer, so it survives the move and stays valid as
    // long as the queue owns the model.
    auto& added = *input;
    model.ToBeProgrammed.push_back(std::move(input));
    return added;
}

void ParseAccessPointName(const IProgrammer::JsonElement& element, KavloProgrammingModel& model) {
    const auto text = ValueText(element);
    if (!text) return;
    auto apn = std::make_shared<ModemAccessPointName>();
    // The word Automatic is replaced here and never stored as a name; the flag below is set in
    // both cases.
    apn->ApnRaw = *text == "Automatic" ? std::string() : *text;
    apn->ApnHasValue = true;
    model.ToBeProgrammed.push_back(std::move(apn));
}

void ParseCurrentReading(const IProgrammer::JsonElement& element, KavloProgrammingModel& model) {
    const auto text = ValueText(element);
    if (!text) return;
    // Converted before the pulse input is looked up, because a bad number throws and would
    // otherwise leave a new, unfilled pulse input in the queue.
    const auto reading = NumberOf<std::uint32_t>(*text);
    QueuedPulseInput(model).MeterReading = reading;
}

void ParseMeterMode(const IProgrammer::JsonElement& element, KavloProgrammingModel& model) {
    const auto text = ValueText(element);
    if (!text) return;
    // Each meter mode item queues a model of its own, unlike the reading and the dial count, which
    // share one.
    model.ToBeProgrammed.push_back(std::make_shared<MeterModeModel>(NumberOf<std::uint8_t>(*text)));
}

void ParseDialCount(const IProgrammer::JsonElement& element, KavloProgrammingModel& model) {
    const auto text = ValueText(element);
    if (!text) return;
    // Converted first for the same reason as the reading: a failure must not queue an unfilled
    // pulse input.
    const auto dials = NumberOf<std::uint8_t>(*text);
    QueuedPulseInput(model).DialCount = dials;
}

// Refused: hardware 31846-004, and an endpoint that reports no hardware at all.
void CheckHardware(const Reader& current) {
    const auto version = current.Get<HardwareVersionModel>();
    const auto text = current.Get<HardwareVersionStringModel>();
    // Starts as refused, so hardware that neither model can tell is turned away. A valid numeric
    // version decides alone, and the text is consulted only when the numeric one is missing or
    // invalid. Major 31846 with minor 4 is refused, while minor 5 passes.
    bool refused = true;
    if (version && version->IsValid())
        refused = version->Major == 31846 && version->Minor == 4;
    else if (text && text->FullVersionString)
        refused = text->MajorMinor() == "31846-004";
    if (refused) throw ForwardErrorException(CodedErrors::ActionNotSupported());
}

}  // namespace

const ParserMappings& TeskarProgrammer::ParserMapper() {
    // Built once on first use and shared by later calls, so the references handed out stay valid.
    static const ParserMappings mappings{
        {std::string(ParameterIds::EndpointApn), ParseAccessPointName},
        {std::string(ParameterIds::EndpointCurrentReading), ParseCurrentReading},
        {std::string(ParameterIds::EndpointMeterMode), ParseMeterMode},
        {std::string(ParameterIds::EndpointDialCount), ParseDialCount},
    };
    return mappings;
}

void TeskarProgrammer::Read(Varnok::Pelagon::IPacketSession& session, std::uint32_t,
                            ViewModel::GetProgramDataResponse& response) {
    // The two hardware models are here for the check below. The order of this list is also the
    // order in which the writer visits the models.
    Reader reader{
        std::make_shared<ModemAccessPointName>(), std::make_shared<Varnok::Pelagon::Model::CurrentMeterReadingModel>(),
        std::make_shared<HardwareVersionModel>(), std::make_shared<HardwareVersionStringModel>(),
        std::make_shared<MeterModeModel>(),       std::make_shared<PulseInputConfigurationModel>()};
    reader.Read(session);
    // Checked before anything is written, so a refused device leaves the response as it was.
    CheckHardware(reader);
    JsonWriter(std::move(reader)).Write(response);
}

void TeskarProgrammer::Parse(const JsonElement& element, ProgrammingModel& model) {
    const auto id = Varnok::Text::JsonStringMember(element, "Id");
    if (!id || id->empty()) return;
    // An unknown id reaches the parser that does nothing, so it is ignored without an error.
    ParserMapper()[*id](element, model);
}

void TeskarProgrammer::Parse(std::span<const JsonElement> elements, ProgrammingModel& model) {
    for (const auto& element : elements) {
        // An item without a ParameterType compares unequal and is skipped. An exception from one
        // item ends the loop, with the models of earlier items still queued.
        if (Varnok::Text::JsonStringMember(element, "ParameterType") == "Endpoint") Parse(element, model);
    }
}

void TeskarProgrammer::Program(ProgrammingModel& model, Varnok::Pelagon::IPacketSession& session,
                               ViewModel::IrCommandResponse& response) {
    // Read afresh from the device, because the hardware must pass the check before anything is
    // sent and the queued models receive these current values when they append.
    Reader current{std::make_shared<ModemAccessPointName>(), std::make_shared<HardwareVersionModel>(),
                   std::make_shared<HardwareVersionStringModel>(), std::make_shared<MeterModeModel>(),
                   std::make_shared<PulseInputConfigurationModel>()};
    current.Read(session);
    CheckHardware(current);

    Varnok::Pelagon::PelagonPacketBuilder packet(std::make_shared<Varnok::Pelagon::CRC32IntegrityStrategy>());
    // Queued models that are not programmable items are passed over and add nothing to the packet.
    for (const auto& queued : model.ToBeProgrammed)
        if (auto* item = dynamic_cast<IProgrammableItem*>(queued.get())) item->AppendToProgram(packet, current, {});
    if (packet.Parameters.size() == 0) {
        response.Status = ViewModel::ResponseStatus::Success;
        return;
    }

    session.Send(packet);
    const auto reply = session.Receive();
    if (!reply) throw ReplyException("The device did not answer.");
    // Every record counts: a device may acknowledge several keys in one entry.
    for (const auto& value : packet.Parameters) {
        const auto acknowledge = reply->Parameters.GetKeyAcknowledge(value.KeyValue);
        if (!acknowledge || acknowledge->Status != 0)
            throw ForwardErrorException(CodedErrors::SomeParametersNotProgrammed());
    }
    if (reply->ResponseCode != Varnok::Pelagon::PelagonResponseCode::OK)
        throw ForwardErrorException(CodedErrors::ParametersNotProgrammed());
    response.Status = ViewModel::ResponseStatus::Success;
}

}  // namespace Varnok::Ostrel::Domain::Programmers
