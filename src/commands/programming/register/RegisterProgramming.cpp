/*
 * Takes a snapshot of the display register for the programming screen and writes an edited
 * configuration back. The write reads the register's identity, matches it with the serial number
 * in the text, builds a complete record and sends it in one call. Lookup problems go through
 * ThrowParsing, so a missing member is reported as a parsing error and stops the call before the
 * write.
 */
#include "commands/programming/register/RegisterProgramming.hpp"

#include <memory>
#include <string>

#include <fmt/format.h>

#include <nlohmann/json.hpp>

#include "commands/base/MeterConfigurationEx.hpp"
#include "core/Exceptions.hpp"
#include "core/text/JsonText.hpp"
#include "errors/CodedErrors.hpp"
#include "errors/ForwardErrorException.hpp"
#include "viewmodel/response/DrissellcdData.hpp"

namespace Varnok::Ostrel::Commands {

namespace {

namespace Register = Varnok::Communication::LCDRegister;
using Json = nlohmann::ordered_json;
using Domain::Communication::ForwardErrorException;
using Model::CodedErrors;

// The member's name becomes part of the message: "SerialNumber" gives "parsing .SerialNumber".
// Being marked as never returning, it can end a check without a return statement after it.
[[noreturn]] void ThrowParsing(std::string_view member) {
    throw ForwardErrorException(CodedErrors::DrisselLcdParsingError(fmt::format("parsing .{}", member)));
}

// Never yields null: an absent member throws. The reference points into the parent, so the parsed
// document must outlive it.
const Json& Member(const Json& parent, std::string_view name) {
    const Json* found = Varnok::Text::JsonMember(parent, name);
    if (found == nullptr) ThrowParsing(name);
    return *found;
}

template <class Field>
void Read(const Json& configuration, std::string_view name, Field& field) {
    // The field's own type sets the accepted width, and the message follows it: a two-byte field
    // is reported as not being a 16-bit count.
    const auto count = Varnok::Text::JsonMemberAs<Field>(configuration, name, [](std::string_view member, const Json&) {
        return FormatException(fmt::format("MeterConfiguration.{} is not a {}-bit count.", member, 8 * sizeof(Field)));
    });
    // A record short of a member would write that member's empty value over the register's.
    if (!count) ThrowParsing("MeterConfiguration");
    field = *count;
}

// Begins with the record MeterConfigurationEx supplies and replaces twelve fields from the text.
// All twelve are required, so one missing member rejects the whole configuration; a field not
// named here would keep its starting value.
Register::Model::MeterConfiguration MeterConfigurationOf(const Json& configuration) {
    if (!configuration.is_object()) ThrowParsing("MeterConfiguration");
    Register::Model::MeterConfiguration record = MeterConfigurationEx();
    Read(configuration, "Brackets", record.Brackets);
    Read(configuration, "Configuration", record.Configuration);
    Read(configuration, "DisplayModel", record.DisplayModel);
    Read(configuration, "ProgramWeek", record.ProgramWeek);
    Read(configuration, "ProgramYear", record.ProgramYear);
    Read(configuration, "RateDecimal", record.RateDecimal);
    Read(configuration, "RateIncrement", record.RateIncrement);
    Read(configuration, "RateInformation", record.RateInformation);
    Read(configuration, "RatePercentIncrement", record.RatePercentIncrement);
    Read(configuration, "TotalDecimal", record.TotalDecimal);
    Read(configuration, "TotalIncrement", record.TotalIncrement);
    Read(configuration, "StatusBytes", record.StatusBytes);
    return record;
}

}  // namespace

void GetRegisterProgrammableItems(Register::IR::LCDRegisterCommunications& reg,
                                  ViewModel::GetProgramDataResponse& response) {
    response.Drissellcd = std::make_shared<ViewModel::DrissellcdData>(reg, false);
    response.Device = "Drissel LCD";
}

void SetRegisterProgrammableItems(Register::IR::LCDRegisterCommunications& reg, std::string_view json) {
    using Register::Model::ProgramResponse;
    // Read from the connected register first, so the comparison below uses its present identity
    // and not one remembered from an earlier read.
    const auto information = reg.GetManufacturingInformation();
    const auto request = Varnok::Text::ParseJson<nlohmann::ordered_json>(json);
    const auto& drissellcd = Member(request, "Drissellcd");
    const auto& serialNumber = Member(Member(drissellcd, "ManufacturingInformation"), "SerialNumber");
    if (!serialNumber.is_string()) throw InvalidOperationException("SerialNumber is not a text.");
    // The numbers are compared as text, so "00123" and "123" count as different registers.
    if (serialNumber.get<std::string>() != information.SerialNumber.value_or(""))
        throw ForwardErrorException(CodedErrors::DrisselLcdSerialNumber());
    // The record is finished before anything is written, so a missing or unreadable member leaves
    // the register's configuration untouched.
    const auto record = MeterConfigurationOf(Member(drissellcd, "MeterConfiguration"));

    // Success is the only answer that returns normally. A locked register and a checksum failure
    // get their own errors, and any other answer is reported by its name.
    switch (const auto answer = reg.SetMeterConfiguration(record)) {
        case ProgramResponse::Success: return;
        case ProgramResponse::CommandLocked: throw ForwardErrorException(CodedErrors::DrisselLcdLocked("programming"));
        case ProgramResponse::ChecksumFailure:
            throw ForwardErrorException(CodedErrors::DrisselLcdProgrammingError("checksum error"));
        default:
            // Not the register's yes: reporting success would leave the old configuration unseen.
            throw ForwardErrorException(CodedErrors::DrisselLcdProgrammingError(Register::Model::ToString(answer)));
    }
}

}  // namespace Varnok::Ostrel::Commands
