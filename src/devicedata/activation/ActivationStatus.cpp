/*
 * Turns the raw parameter texts of one endpoint into short verdicts such as "Good", "Marginal" or
 * "Tamper". The constructor taking a DeviceEntry gathers the parameters and delegates to the long
 * one, which picks its rules by device type and calls the static Format functions. Pelagon
 * endpoints are judged from exceptions and signal figures alone; for other devices the endpoint
 * status comes from the JSON start message as well and stays unset without it. WriteCsvHeader and
 * WriteTo print the outcome and must agree on the column order.
 */
#include "devicedata/activation/ActivationStatus.hpp"

#include <string_view>
#include <utility>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "core/Exceptions.hpp"
#include "core/devices/ReadStatus.hpp"
#include "core/text/DateText.hpp"
#include "core/text/JsonText.hpp"
#include "core/text/StringExtensions.hpp"
#include "devicedata/identity/DeviceEntry.hpp"

namespace Varnok::Devices::Model {
namespace {

using Text = ActivationStatus::Text;

// Finds the status name anywhere in the text, so callers need not split it first. The dereference
// relies on EnumName knowing the status: pass named enumerators only.
bool Contains(std::string_view text, ReadStatus status) { return text.find(*EnumName(status)) != text.npos; }

// Problems found in order, written the last found first.
std::string Problems(const std::vector<std::string_view>& found) {
    if (found.empty()) return "Good";
    std::string text;
    // With "Tamper" found before "Encoder Error", the text becomes "Encoder Error Tamper".
    for (auto it = found.rbegin(); it != found.rend(); ++it) {
        if (!text.empty()) text += ' ';
        text += *it;
    }
    return text;
}

bool IsEmpty(const Text& text) { return !text || text->empty(); }

struct ActivationMessage {
    std::int32_t c0 = 0;
    std::int32_t pw = 0;
    std::int32_t p0 = 0;
};

// A member that yields no value counts as 0, which for c0 is the very value FormatEndpointStatus
// reports as a problem.
std::int32_t IntegerMember(const nlohmann::json& message, const char* name) {
    return ::Varnok::Text::JsonMemberAs<std::int32_t>(
               message, name,
               [](std::string_view member, const auto&) {
                   return FormatException(
                       fmt::format("The activation message member '{}' is not a 32-bit integer.", member));
               })
        .value_or(0);
}

ActivationMessage ReadMessage(const std::string& text) {
    nlohmann::json message;
    try {
        // Text is the optional-string alias here, so the namespace of the same name has to be
        // reached from the root.
        message = ::Varnok::Text::ParseJson<nlohmann::json>(text);
    } catch (const nlohmann::json::exception& e) {
        // Rethrown so that broken JSON fails with the same exception type as a wrong shape or a
        // wrong member.
        throw FormatException(e.what());
    }
    if (!message.is_object()) throw FormatException("The activation message is not a JSON object.");
    return {IntegerMember(message, "c0"), IntegerMember(message, "pw"), IntegerMember(message, "p0")};
}

std::string TextOrEmpty(const DeviceEntry& entry, const char* name) { return entry.Get(name, "").value_or(""); }

}  // namespace

// Exceptions take precedence: c0 counts only when their text is none or empty, and then 0 gives
// "Tamper or Encoder Error" while any other value gives "Good".
std::string ActivationStatus::FormatEndpointStatus(const Text& current_exceptions, std::int32_t c0) {
    std::vector<std::string_view> found;
    if (!IsEmpty(current_exceptions)) {
        if (Contains(*current_exceptions, ReadStatus::EndpointTamper)) found.push_back("Tamper");
        if (Contains(*current_exceptions, ReadStatus::EncoderError)) found.push_back("Encoder Error");
    } else if (c0 == 0) {
        found.push_back("Tamper or Encoder Error");
    }
    return Problems(found);
}

std::string ActivationStatus::FormatMeterStatus(const Text& current_exceptions, const Text& startup_exceptions,
                                                const Text& meter_tech) {
    if (meter_tech != "KAVLO") return "";
    // The fallback depends on presence, not content: a present but empty current text is used as
    // it is and yields "Good".
    const std::string exceptions = current_exceptions ? *current_exceptions : startup_exceptions.value_or("");
    std::vector<std::string_view> found;
    if (Contains(exceptions, ReadStatus::EncoderSensorError)) found.push_back("Sensor Error");
    if (Contains(exceptions, ReadStatus::EncoderEmptyPipe)) found.push_back("Empty Pipe");
    return Problems(found);
}

// The bound itself is out: -99 is "Good", -100 is "Marginal".
std::string ActivationStatus::FormatNetworkStatus(std::int32_t rssi) { return rssi > -100 ? "Good" : "Marginal"; }

std::string ActivationStatus::FormatLTEMNetworkStatus(std::int32_t power, std::int32_t quality) {
    // Either figure alone is enough for "Marginal". The bounds themselves still pass: -120 with
    // -14 is "Good", -121 or -15 is not.
    return power < -120 || quality < -14 ? "Marginal" : "Good";
}

ActivationStatus::ActivationStatus(Text serial_number, Text device_type, const Text& current_exceptions,
                                   const Text& startup_exceptions, Text meter_tech, Text last_read,
                                   const Text& start_message_value, const Text& activationDate,
                                   const Text& signal_strength, const Text& signal_power, const Text& signal_quality,
                                   Text encoder_serial_number)
    : DeviceType(std::move(device_type)),
      SerialNumber(std::move(serial_number)),
      LastRead(std::move(last_read)),
      MeterTech(std::move(meter_tech)),
      EncoderSerialNumber(std::move(encoder_serial_number)) {
    using namespace StringExtensions;
    ActivationTime = ToDateTime(activationDate).value_or(DateTime::MinValue());
    // Reads the member because the parameter meter_tech has already been moved from.
    MeterStatus = FormatMeterStatus(current_exceptions, startup_exceptions, MeterTech);
    if (DeviceType == "Pelagon.Endpoint") {
        const std::string_view serial = SerialNumber ? std::string_view(*SerialNumber) : std::string_view();
        // The serial prefix decides which signal figures apply. With another prefix, or a figure
        // that does not parse, NetworkStatus stays none and prints as an empty column.
        if (serial.starts_with("11")) {
            if (auto rssi = ToInt32(signal_strength)) NetworkStatus = FormatNetworkStatus(*rssi);
        } else if (serial.starts_with("12") || serial.starts_with("13") || serial.starts_with("14")) {
            auto power = ToInt16(signal_power);
            auto quality = ToInt16(signal_quality);
            if (power && quality) NetworkStatus = FormatLTEMNetworkStatus(*power, *quality);
        }
        // There is no start message on this path, so -1 stands in for c0: any value but 0 makes an
        // empty exception text read as "Good".
        EndpointStatus = FormatEndpointStatus(current_exceptions, -1);
        return;
    }
    if (!IsEmpty(signal_strength))
        if (auto rssi = ToInt32(signal_strength)) NetworkStatus = FormatNetworkStatus(*rssi);
    if (IsEmpty(start_message_value)) return;
    const auto message = ReadMessage(*start_message_value);
    EndpointStatus = FormatEndpointStatus(current_exceptions, message.c0);
    // The message's pw is used only when no signal strength was given. A strength that is present
    // but not a number leaves NetworkStatus none.
    if (IsEmpty(signal_strength)) NetworkStatus = FormatNetworkStatus(message.pw);
    // Must follow the EndpointStatus assignment above. The message's p0 fills in for a missing
    // read only on a "Good" endpoint, and a LastRead passed in is never replaced.
    if (IsEmpty(LastRead) && EndpointStatus == "Good") LastRead = std::to_string(message.p0);
}

// Absent parameters arrive as empty texts rather than none, which IsEmpty treats alike.
ActivationStatus::ActivationStatus(const DeviceEntry& entry)
    : ActivationStatus(entry.SerialNumber,
                       fmt::format("{}.{}", Varnok::ToString(entry.Technology), Varnok::ToString(entry.Type)),
                       TextOrEmpty(entry, "CurrentExceptions"), TextOrEmpty(entry, "StartupExceptions"),
                       TextOrEmpty(entry, "meter_tech"), TextOrEmpty(entry, "LastRead"),
                       TextOrEmpty(entry, "LatestActivationMessage"), TextOrEmpty(entry, "ActivationDate"),
                       TextOrEmpty(entry, "SignalStrength"), TextOrEmpty(entry, "signal_power"),
                       TextOrEmpty(entry, "signal_quality"), TextOrEmpty(entry, "EncoderSerialNumber")) {}

// Keep the seven names in step with the order of fields in WriteTo; nothing else ties them
// together.
void ActivationStatus::WriteCsvHeader(std::ostream& writer) {
    writer << "EndpointSerialNumber,EncoderSerialNumber,EndpointStatus,NetworkStatus,MeterStatus,ActivationTime,"
              "LastRegisterRead\n";
}

void ActivationStatus::WriteTo(std::ostream& writer) const {
    const auto field = [](const Text& text) -> std::string_view { return text ? std::string_view(*text) : ""; };
    writer << field(SerialNumber) << ',' << field(EncoderSerialNumber) << ',' << field(EndpointStatus) << ','
           << field(NetworkStatus) << ',' << field(MeterStatus) << ',' << Varnok::Text::GeneralDateText(ActivationTime)
           << ',' << field(LastRead) << '\n';
}

}  // namespace Varnok::Devices::Model
